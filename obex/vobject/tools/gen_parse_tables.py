#!/usr/bin/env python3
"""Builds the LALR(1) tables of the vCard/vCalendar grammar.

Writes src/parse_tables.inc. Run it after changing the grammar below:
    python3 tools/gen_parse_tables.py > src/parse_tables.inc

Conflicts are settled as yacc does (shift over reduce, the earlier rule in a
reduce/reduce conflict) and listed in the output. A state whose only action
is one reduction is marked as a default reduction: the driver takes it
without reading a lookahead, so that actions which switch the lexer's
context run before the next token is read.
"""
import sys

TERMINALS = ["$end", "error", "WORD", "TEXT", "COLON", "SEMICOLON", "EQUALS", "LINE_END",
             "BEGIN_VCARD", "END_VCARD", "BEGIN_VCALENDAR", "END_VCALENDAR",
             "BEGIN_VEVENT", "END_VEVENT", "BEGIN_VTODO", "END_VTODO", "BEGIN_AGENT"]

# (left side, right side, action name). Markers ($A, $B1, ...) are the empty
# rules of mid-rule actions; each gets its own marker as yacc gives it.
RULES = [
    ("$accept", ["mime", "$end"], "None"),
    ("mime", ["objects"], "None"),
    ("objects", ["object", "$A", "objects"], "None"),
    ("$A", [], "ObjectDone"),
    ("objects", ["object"], "ObjectDone"),
    ("object", ["vcard"], "PassOn"),
    ("object", ["vcalendar"], "PassOn"),
    ("vcard", ["BEGIN_VCARD", "$B1", "items", "END_VCARD"], "EndObject"),
    ("$B1", [], "BeginVCard"),
    ("vcard", ["BEGIN_VCARD", "$B2", "END_VCARD"], "EndObject"),
    ("$B2", [], "BeginVCard"),
    ("items", ["items", "item"], "None"),
    ("items", ["item"], "None"),
    ("item", ["line"], "None"),
    ("item", ["line", "agent"], "None"),
    ("line", ["property", "COLON", "$C", "values", "LINE_END"], "EndItem"),
    ("$C", [], "BeginValues"),
    ("item", ["error"], "ItemError"),
    # An AGENT's card on the lines after the AGENT line is that property's value.
    ("agent", ["BEGIN_AGENT", "$K1", "items", "END_VCARD"], "EndObject"),
    ("$K1", [], "BeginAgent"),
    ("agent", ["BEGIN_AGENT", "$K2", "END_VCARD"], "EndObject"),
    ("$K2", [], "BeginAgent"),
    ("property", ["name", "$D", "parameters"], "None"),
    ("$D", [], "StartPropertyBelow"),
    ("property", ["name"], "StartProperty"),
    ("parameters", ["parameters", "parameter"], "None"),
    ("parameters", ["parameter"], "None"),
    ("parameter", ["SEMICOLON", "attribute"], "None"),
    ("attribute", ["name"], "Parameter"),
    ("attribute", ["name", "EQUALS", "name"], "ParameterWithValue"),
    ("name", ["WORD"], "PassOn"),
    ("values", ["value", "SEMICOLON", "$E", "values"], "None"),
    ("$E", [], "StoreValueBelow"),
    ("values", ["value"], "StoreValue"),
    ("value", ["TEXT"], "PassOn"),
    ("value", [], "None"),
    ("vcalendar", ["BEGIN_VCALENDAR", "$F1", "calendar_items", "END_VCALENDAR"], "EndObject"),
    ("$F1", [], "BeginVCalendar"),
    ("vcalendar", ["BEGIN_VCALENDAR", "$F2", "END_VCALENDAR"], "EndObject"),
    ("$F2", [], "BeginVCalendar"),
    ("calendar_items", ["calendar_items", "calendar_item"], "None"),
    ("calendar_items", ["calendar_item"], "None"),
    ("calendar_item", ["event"], "None"),
    ("calendar_item", ["task"], "None"),
    ("calendar_item", ["items"], "None"),
    ("event", ["BEGIN_VEVENT", "$G1", "items", "END_VEVENT"], "EndObject"),
    ("$G1", [], "BeginVEvent"),
    ("event", ["BEGIN_VEVENT", "$G2", "END_VEVENT"], "EndObject"),
    ("$G2", [], "BeginVEvent"),
    ("task", ["BEGIN_VTODO", "$H1", "items", "END_VTODO"], "EndObject"),
    ("$H1", [], "BeginVTodo"),
    ("task", ["BEGIN_VTODO", "$H2", "END_VTODO"], "EndObject"),
    ("$H2", [], "BeginVTodo"),
]

NONTERMINALS = []
for lhs, _, _ in RULES:
    if lhs not in NONTERMINALS:
        NONTERMINALS.append(lhs)


def first_sets():
    first = {t: {t} for t in TERMINALS}
    for n in NONTERMINALS:
        first[n] = set()
    nullable = set()
    changed = True
    while changed:
        changed = False
        for lhs, rhs, _ in RULES:
            before = (len(first[lhs]), lhs in nullable)
            all_null = True
            for sym in rhs:
                first[lhs] |= first[sym] - {"$eps"}
                if sym not in nullable:
                    all_null = False
                    break
            if all_null:
                nullable.add(lhs)
            if (len(first[lhs]), lhs in nullable) != before:
                changed = True
    return first, nullable


FIRST, NULLABLE = first_sets()


def first_of(seq, lookahead):
    out = set()
    for sym in seq:
        out |= FIRST[sym]
        if sym not in NULLABLE:
            return out
    out.add(lookahead)
    return out


def closure(items):
    items = set(items)
    work = list(items)
    while work:
        rule, dot, la = work.pop()
        rhs = RULES[rule][1]
        if dot < len(rhs) and rhs[dot] in NONTERMINALS:
            for la2 in first_of(rhs[dot + 1:], la):
                for r, (lhs, _, _) in enumerate(RULES):
                    if lhs == rhs[dot]:
                        item = (r, 0, la2)
                        if item not in items:
                            items.add(item)
                            work.append(item)
    return frozenset(items)


def goto(items, sym):
    moved = [(r, d + 1, la) for (r, d, la) in items
             if d < len(RULES[r][1]) and RULES[r][1][d] == sym]
    return closure(moved) if moved else None


def build_lalr():
    # Canonical LR(1) collection, then states with the same core merged.
    start = closure([(0, 0, "$end")])
    states = [start]
    index = {start: 0}
    edges = {}
    i = 0
    while i < len(states):
        for sym in TERMINALS + NONTERMINALS:
            nxt = goto(states[i], sym)
            if nxt is None:
                continue
            if nxt not in index:
                index[nxt] = len(states)
                states.append(nxt)
            edges[(i, sym)] = index[nxt]
        i += 1
    core_of = lambda st: frozenset((r, d) for (r, d, _) in st)
    cores = []
    merged = {}
    for n, st in enumerate(states):
        c = core_of(st)
        if c not in merged:
            merged[c] = len(cores)
            cores.append(set())
        cores[merged[c]] |= st
    remap = {n: merged[core_of(st)] for n, st in enumerate(states)}
    lalr_edges = {}
    for (s, sym), t in edges.items():
        lalr_edges[(remap[s], sym)] = remap[t]
    return cores, lalr_edges


def main():
    states, edges = build_lalr()
    nt = len(TERMINALS)
    action = [[0] * nt for _ in states]     # 0 error, >0 shift to n-1, <0 reduce by -n
    gotos = [[0] * len(NONTERMINALS) for _ in states]
    default = [0] * len(states)
    conflicts = []
    accept_state = None
    for s, items in enumerate(states):
        for t, name in enumerate(TERMINALS):
            if (s, name) in edges:
                action[s][t] = edges[(s, name)] + 1
        for n, name in enumerate(NONTERMINALS):
            if (s, name) in edges:
                gotos[s][n] = edges[(s, name)]
        for (r, d, la) in sorted(items):
            if d != len(RULES[r][1]):
                continue
            t = TERMINALS.index(la)
            if r == 0:
                continue
            cur = action[s][t]
            if cur > 0:
                conflicts.append("state %d: shift/reduce on %s (rule %d), shift taken" % (s, la, r))
            elif cur < 0 and -cur != r:
                conflicts.append("state %d: reduce/reduce on %s (rules %d, %d), rule %d taken"
                                 % (s, la, -cur, r, min(-cur, r)))
                action[s][t] = -min(-cur, r)
            else:
                action[s][t] = -r
        if any((r == 0 and d == 1) for (r, d, _) in items):
            accept_state = s
        shifts = [a for a in action[s] if a > 0]
        reduces = {-a for a in action[s] if a < 0}
        if not shifts and len(reduces) == 1:
            default[s] = reduces.pop()
    # The $end shift out of the accepting state is the accept action.
    end_t = TERMINALS.index("$end")
    assert accept_state is not None and action[accept_state][end_t] > 0

    out = sys.stdout
    out.write("// Generated by tools/gen_parse_tables.py from the grammar there; do not edit.\n")
    out.write("// LALR(1) tables of the vCard 2.1 / vCalendar 1.0 grammar.\n")
    for c in conflicts:
        out.write("// conflict: %s\n" % c)
    out.write("\nconstexpr int kTerminalCount = %d;\n" % nt)
    out.write("constexpr int kNonterminalCount = %d;\n" % len(NONTERMINALS))
    out.write("constexpr int kStateCount = %d;\n" % len(states))
    out.write("constexpr int kAcceptState = %d;\n\n" % accept_state)
    out.write("// Rules: left side (nonterminal index), length of the right side, action.\n")
    out.write("constexpr RuleInfo kRules[] = {\n")
    for r, (lhs, rhs, act) in enumerate(RULES):
        out.write("    {%d, %d, RuleAction::k%s},  // %d %s: %s\n"
                  % (NONTERMINALS.index(lhs), len(rhs), act, r, lhs, " ".join(rhs) or "(empty)"))
    out.write("};\n\n")
    out.write("// Per state and terminal (%s):\n" % ", ".join(TERMINALS))
    out.write("// 0 error, n > 0 shift to state n - 1, n < 0 reduce by rule -n.\n")
    out.write("constexpr int16_t kAction[kStateCount][kTerminalCount] = {\n")
    for s in range(len(states)):
        out.write("    {%s},  // %d\n" % (", ".join("%d" % a for a in action[s]), s))
    out.write("};\n\n")
    out.write("// Per state and nonterminal (%s): the state to go to.\n" % ", ".join(NONTERMINALS))
    out.write("constexpr int16_t kGoto[kStateCount][kNonterminalCount] = {\n")
    for s in range(len(states)):
        out.write("    {%s},  // %d\n" % (", ".join("%d" % g for g in gotos[s]), s))
    out.write("};\n\n")
    out.write("// Rule reduced without reading a lookahead (0: none).\n")
    out.write("constexpr int16_t kDefaultReduction[kStateCount] = {\n   ")
    for s in range(len(states)):
        out.write(" %d," % default[s])
        if s % 16 == 15:
            out.write("\n   ")
    out.write("\n};\n")


if __name__ == "__main__":
    main()
