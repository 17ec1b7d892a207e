// The vCard 2.1 / vCalendar 1.0 parser: an LALR(1) driver with yacc's error
// recovery over generated tables, and the actions that build the tree.
#include <cstdlib>
#include <string>

#include "field_escape.h"
#include "lexer.h"
#include "parse_file.h"
#include "parse_report.h"
#include "vobject_node.h"

namespace vobject {

namespace {

enum class RuleAction {
    kNone,
    kPassOn,          // $$ = $1
    kObjectDone,      // an object is complete (A)
    kBeginVCard,      // B
    kBeginVCalendar,  // F
    kBeginVEvent,
    kBeginVTodo,
    kBeginAgent,          // the card that is an AGENT property's value
    kEndObject,           // END: of any object
    kBeginValues,         // C
    kEndItem,             // end of a property line
    kItemError,           // a bad line was skipped
    kStartProperty,       // D, name in $1
    kStartPropertyBelow,  // D as a mid-rule action, name on the stack top
    kParameter,
    kParameterWithValue,
    kStoreValue,       // E, value in $1
    kStoreValueBelow,  // E as a mid-rule action, value below the SEMICOLON
};

struct RuleInfo {
    int16_t lhs;
    int16_t length;
    RuleAction action;
};

#include "parse_tables.inc"

constexpr size_t kMaxParserStack = 4096;
constexpr size_t kMaxObjectStack = 10;
constexpr int kRecoveryShifts = 3;

// Builds the tree from the parser's actions.
class Builder final : public LexerClient {
public:
    Builder() = default;
    ~Builder() {
        if (open_count_) cleanVObject(open_[0].object);
        cleanVObjects(results_);
    }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    void Attach(Lexer* lexer) { lexer_ = lexer; }

    // Hands the complete objects over; what is still open is freed later.
    VObject* TakeResults() {
        VObject* list = results_;
        results_ = results_tail_ = nullptr;
        return list;
    }
    void DropResults() { cleanVObjects(TakeResults()); }

    bool PushObject(const WCHAR* name, LexContext context);
    bool PushAgentCard();
    void PopObject();
    void StartProperty(const WCHAR* name);
    void AddParameter(const WCHAR* name, const WCHAR* value);
    void StoreValue(WCHAR* text);
    void JoinValue(WCHAR* wide);
    void EndItem(bool complete);

    void OnBinaryValue(const BYTE* data, UINT size) override {
        if (property_) setValueWithSize(property_, data, size);
    }
    void OnError(const char* message) override { ReportParseError(message, lexer_->line()); }

private:
    struct OpenObject {
        VObject* object;
        size_t depth_before;  // lexical depth before the object's own context
        size_t item_depth;    // lexical depth of the object's property lines
    };

    VObject* current() const { return open_count_ ? open_[open_count_ - 1].object : nullptr; }
    bool Open(VObject* object, LexContext context);

    Lexer* lexer_ = nullptr;
    VObject* results_ = nullptr;
    VObject* results_tail_ = nullptr;
    OpenObject open_[kMaxObjectStack];
    size_t open_count_ = 0;
    VObject* property_ = nullptr;
    VObject* agent_ = nullptr;  // an AGENT line without a value: its card may follow
    size_t joined_values_ = 0;  // values of property_ stored outside its fields
    size_t item_depth_ = 1;
};

bool Builder::PushObject(const WCHAR* name, LexContext context) {
    if (open_count_ == kMaxObjectStack) return false;
    VObject* outer = current();
    VObject* object = outer ? AddConstProp(outer, name) : NewConstVObject(name);
    return object && Open(object, context);
}

// The card becomes the AGENT's value at once, so that it is freed with the
// tree whatever happens later.
bool Builder::PushAgentCard() {
    VObject* agent = agent_;
    agent_ = nullptr;
    if (!agent || open_count_ == kMaxObjectStack) return false;
    VObject* card = NewConstVObject(VCCardProp);
    if (!card) return false;
    setVObjectVObjectValue(agent, card);
    return Open(card, LexContext::kVCard);
}

bool Builder::Open(VObject* object, LexContext context) {
    const size_t depth_before = lexer_->ContextDepth();
    if (context != LexContext::kNormal) lexer_->PushContext(context);
    open_[open_count_++] = {object, depth_before, lexer_->ContextDepth()};
    item_depth_ = lexer_->ContextDepth();
    return true;
}

// A property line is done: the contexts its parameters pushed are dropped.
// An AGENT line without a value announces the agent's card on the next lines.
void Builder::EndItem(bool complete) {
    lexer_->RestoreContextDepth(item_depth_);
    agent_ = nullptr;
    if (complete && property_ && SameName(property_->name, VCAgentProp) &&
        vObjectValueType(property_) == VOBJ_NO_VALUE) {
        agent_ = property_;
        lexer_->ExpectAgentCard();
    }
}

void Builder::PopObject() {
    if (!open_count_) {
        OnError("pop on empty Object Stack\n");
        return;
    }
    const OpenObject done = open_[--open_count_];
    lexer_->RestoreContextDepth(done.depth_before);
    item_depth_ = open_count_ ? open_[open_count_ - 1].item_depth : lexer_->ContextDepth();
    property_ = nullptr;
    if (open_count_) return;  // nested: already a property of its owner
    if (results_tail_)
        results_tail_->next = done.object;
    else
        results_ = done.object;
    results_tail_ = done.object;
    done.object->next = nullptr;
}

void Builder::StartProperty(const WCHAR* name) {
    joined_values_ = 0;
    property_ = name && current() ? addGroup(current(), name) : nullptr;
    lexer_->SetCompoundValue(property_ && lastPropFields);
}

void Builder::AddParameter(const WCHAR* wide_name, const WCHAR* wide_value) {
    const WCHAR* canonical_name = wide_name ? lookupProp_(wide_name) : nullptr;
    // The value is the table's spelling when the table knows it.
    const PropNameRow* row = wide_value ? FindPropRow(wide_value) : nullptr;
    const WCHAR* canonical_value = row ? (row->alias ? row->alias : row->name) : wide_value;

    if (property_ && canonical_name) {
        VObject* param = addProp_(property_, canonical_name);  // the node takes the name's use
        if (canonical_value) setVObjectStringZValue(param, canonical_value);
    } else {
        unUseStr(canonical_name);
    }
    auto names = [&](const WCHAR* word) { return SameName(canonical_name, word) || SameName(canonical_value, word); };
    LexContext context = LexContext::kNormal;
    if (names(VCBase64Prop))
        context = LexContext::kBase64;
    else if (names(VCQuotedPrintableProp))
        context = LexContext::kQuotedPrintable;
    else if (names(TEXT("UTF-8")))
        context = LexContext::kUtf8;
    else if (SameName(canonical_name, VCCharSetProp))
        context = LexContext::kCodePage;  // an 8-bit charset, read through the code page
    // A repeated encoding changes nothing, so it must not fill the stack.
    if (context != LexContext::kNormal && !lexer_->PushedSince(item_depth_, context)) lexer_->PushContext(context);
}

// A value beyond the last field keeps the escapes it was written with, as
// the fields between the joined values are kept as raw ";": so the writer
// puts it back as it came, and it reads back the same.
WCHAR* Escaped(WCHAR* wide) {
    if (!wide) return wide;
    const size_t length = wcslen(wide);
    auto escapes = [&](size_t i) { return EscapedInField(wide, i, length); };
    size_t added = 0;
    for (size_t i = 0; i < length; ++i) added += escapes(i) ? 1 : 0;
    if (added == 0) return wide;
    WCHAR* escaped = static_cast<WCHAR*>(malloc((length + added + 1) * sizeof(WCHAR)));
    if (escaped) {
        WCHAR* out = escaped;
        for (size_t i = 0; i < length; ++i) {
            if (escapes(i)) *out++ = u'\\';
            *out++ = wide[i];
        }
        *out = 0;
    }
    deleteStr(wide);
    return escaped;
}

void Builder::StoreValue(WCHAR* wide) {
    if (lastPropFields && *lastPropFields) {
        // An empty field is none, however it was written (a soft break may
        // stand before its ";").
        VObject* field = wide && wide[0] != 0 && property_ ? AddConstProp(property_, *lastPropFields) : nullptr;
        if (field)
            setVObjectStringZValue_(field, wide);  // the field takes the text
        else
            deleteStr(wide);
        ++lastPropFields;
    } else if (property_ && joined_values_++ > 0 && vObjectValueType(property_) != VOBJ_ANY) {
        // Values beyond the last field are joined again with ";".
        JoinValue(lastPropFields ? Escaped(wide) : wide);
    } else if (wide && property_) {
        setVObjectStringZValue_(property_, lastPropFields ? Escaped(wide) : wide);
    } else {
        deleteStr(wide);
    }
}

// Appends ";" and the text (none: the ";" alone) to the property's value.
void Builder::JoinValue(WCHAR* wide) {
    const WCHAR* before = vObjectValueType(property_) == VOBJ_STRINGZ ? vObjectStringZValue(property_) : nullptr;
    const size_t before_length = before ? wcslen(before) : 0;
    const size_t added = wide ? wcslen(wide) : 0;
    WCHAR* joined = static_cast<WCHAR*>(malloc((before_length + added + 2) * sizeof(WCHAR)));
    if (joined) {
        if (before_length) wmemcpy(joined, before, before_length);
        joined[before_length] = u';';
        if (added) wmemcpy(joined + before_length + 1, wide, added);
        joined[before_length + 1 + added] = 0;
        setVObjectStringZValue_(property_, joined);
    }
    deleteStr(wide);
}

// The LALR(1) driver. A stack entry owns the text it holds when that came
// from a TEXT token; a WORD's text belongs to the lexer.
class Parser {
public:
    Parser(Builder& builder, Lexer& lexer) : builder_(builder), lexer_(lexer) {}
    ~Parser() {
        while (top_ > 0) Pop();
        DropToken();
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    enum class Outcome { kAccepted, kFailed, kOverflow };
    Outcome Run();

private:
    bool Push(int state, WCHAR* text, bool owned);
    void Pop() {
        if (owned_[top_]) free(texts_[top_]);
        owned_[top_] = false;
        texts_[top_--] = nullptr;
    }
    WCHAR* Take(size_t index) {
        WCHAR* text = texts_[index];
        texts_[index] = nullptr;
        owned_[index] = false;
        return text;
    }
    void DropToken() {
        if (token_ == kTokText) free(token_text_);
        token_text_ = nullptr;
        token_ = -1;
    }
    // Runs a rule's action; false asks for error recovery. A text passed on
    // keeps its owner.
    bool Act(const RuleInfo& rule, WCHAR** result, bool* owned);

    Builder& builder_;
    Lexer& lexer_;
    int16_t states_[kMaxParserStack];
    WCHAR* texts_[kMaxParserStack] = {};
    bool owned_[kMaxParserStack] = {};
    size_t top_ = 0;
    int token_ = -1;  // none read
    WCHAR* token_text_ = nullptr;
    bool overflow_ = false;
};

bool Parser::Push(int state, WCHAR* text, bool owned) {
    if (top_ + 1 >= kMaxParserStack) {
        if (owned) free(text);
        ReportParseError("yacc stack overflow", lexer_.line());
        overflow_ = true;
        return false;
    }
    states_[++top_] = static_cast<int16_t>(state);
    texts_[top_] = text;
    owned_[top_] = owned;
    return true;
}

bool Parser::Act(const RuleInfo& rule, WCHAR** result, bool* owned) {
    const size_t first = top_ + 1 - rule.length;  // $1
    switch (rule.action) {
        case RuleAction::kPassOn:
            *owned = owned_[first];
            *result = Take(first);
            break;
        case RuleAction::kBeginVCard:
            return builder_.PushObject(VCCardProp, LexContext::kVCard);
        case RuleAction::kBeginVCalendar:
            return builder_.PushObject(VCCalProp, LexContext::kNormal);
        case RuleAction::kBeginVEvent:
            return builder_.PushObject(VCEventProp, LexContext::kVEvent);
        case RuleAction::kBeginVTodo:
            return builder_.PushObject(VCTodoProp, LexContext::kVTodo);
        case RuleAction::kBeginAgent:
            return builder_.PushAgentCard();
        case RuleAction::kEndObject:
            builder_.PopObject();
            break;
        case RuleAction::kBeginValues:
            lexer_.PushContext(LexContext::kValues);
            break;
        case RuleAction::kEndItem:
            builder_.EndItem(true);
            break;
        case RuleAction::kItemError:
            builder_.EndItem(false);
            break;
        case RuleAction::kStartProperty:
            builder_.StartProperty(Take(first));
            break;
        case RuleAction::kStartPropertyBelow:
            builder_.StartProperty(Take(top_));
            break;
        case RuleAction::kParameter:
            builder_.AddParameter(Take(first), nullptr);
            break;
        case RuleAction::kParameterWithValue:
            builder_.AddParameter(Take(first), Take(first + 2));
            break;
        case RuleAction::kStoreValue:
            builder_.StoreValue(Take(first));
            break;
        case RuleAction::kStoreValueBelow:
            builder_.StoreValue(Take(top_ - 1));
            break;
        case RuleAction::kObjectDone:
        case RuleAction::kNone:
            break;
    }
    return true;
}

Parser::Outcome Parser::Run() {
    states_[0] = 0;
    int recovering = 0;  // tokens still to shift before errors count again
    for (;;) {
        const int state = states_[top_];
        int action;
        if (kDefaultReduction[state]) {
            action = -kDefaultReduction[state];
        } else {
            if (token_ < 0) token_ = lexer_.Next(&token_text_);
            action = kAction[state][token_];
        }

        if (action > 0) {
            if (token_ == kTokEnd) return Outcome::kAccepted;
            WCHAR* text = token_text_;
            const bool owned = token_ == kTokText;
            token_text_ = nullptr;
            token_ = -1;
            if (!Push(action - 1, text, owned)) return Outcome::kOverflow;
            if (recovering > 0) --recovering;
            continue;
        }

        if (action < 0) {
            const RuleInfo& rule = kRules[-action];
            WCHAR* result = nullptr;
            bool owned = false;
            // Many reductions do nothing; testing for them first spares the
            // jump through the table of actions.
            if (rule.action == RuleAction::kNone || Act(rule, &result, &owned)) {
                for (int i = 0; i < rule.length; ++i) Pop();
                if (!Push(kGoto[states_[top_]][rule.lhs], result, owned)) return Outcome::kOverflow;
                continue;
            }
            // The action refused: recover as from a syntax error.
        }

        // Syntax error. Unwind to a state inside an object that takes the
        // error token (a bad line), then drop tokens until one fits.
        if (recovering < kRecoveryShifts) {
            recovering = kRecoveryShifts;
            for (;;) {
                const int error_action = kAction[states_[top_]][kTokError];
                if (error_action > 0) {
                    if (!Push(error_action - 1, nullptr, false)) return Outcome::kOverflow;
                    break;
                }
                if (top_ == 0) return Outcome::kFailed;
                Pop();
            }
        } else {
            if (token_ < 0) token_ = lexer_.Next(&token_text_);  // always drop something
            if (token_ == kTokEnd) return Outcome::kFailed;
            DropToken();
        }
    }
}

VObject* RunParse(Builder& builder, Lexer& lexer) {
    builder.Attach(&lexer);
    Parser::Outcome outcome;
    {
        Parser parser(builder, lexer);
        outcome = parser.Run();
    }
    if (outcome == Parser::Outcome::kOverflow) {
        builder.DropResults();
        ShowTooManyObjectsNotice();
        return nullptr;
    }
    // A failed parse still yields the objects completed before the failure.
    return builder.TakeResults();
}

}  // namespace

// Parses a file from its current position; on no result the position is
// restored. The file is read whole first: cards come in files of a few
// hundred kilobytes, and the lexer reads memory fastest.
VObject* ParseFile(FILE* file) {
    const long position = ftell(file);
    std::string text;
    char chunk[16384];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
    Builder builder;
    Lexer lexer(builder, text.data(), text.size());
    VObject* result = RunParse(builder, lexer);
    if (!result && position >= 0) fseek(file, position, SEEK_SET);
    return result;
}

}  // namespace vobject

VOBJECT_API VObject* Parse_MIME(const char* input, ULONG length) {
    if (!input) return nullptr;
    vobject::Builder builder;
    vobject::Lexer lexer(builder, input, length);
    return vobject::RunParse(builder, lexer);
}

VOBJECT_API VObject* Parse_MIME_FromFileName(const WCHAR* path) {
    FILE* file = path ? _wfopen(path, TEXT("r")) : nullptr;
    if (!file) {
        WCHAR text[1024];
        wsprintfW(text, TEXT("can't open file '%s' for reading\n"), path ? path : TEXT(""));
        vobject::ReportParseText(text);
        return nullptr;
    }
    VObject* result = vobject::ParseFile(file);
    fclose(file);
    return result;
}
