#!/usr/bin/python3
"""Reads the properties of one vCard 2.1 file with python3-vobject, an
independent reader, and prints each on a line of UTF-8: its name, "=", and
its text; the fields of a compound value (N, ADR, ORG) are split at each ";"
that no backslash escapes ("\\;" and "\\\\" unescaped) and joined by "|",
empty fields at the end left out. CR and LF in a text print as \\r and \\n.

    read_back.py CARD.vcf OUT.txt
"""
import io
import sys

import vobject

COMPOUND = {'N', 'ADR', 'ORG'}


def fields(value):
    out, field, i = [], '', 0
    while i < len(value):
        if value.startswith('\\;', i) or value.startswith('\\\\', i):
            field, i = field + value[i + 1], i + 2
        elif value[i] == ';':
            out, field, i = out + [field], '', i + 1
        else:
            field, i = field + value[i], i + 1
    out.append(field)
    while out and not out[-1]:
        out.pop()
    return out


def main():
    with open(sys.argv[1], 'rb') as f:
        text = f.read().decode('ascii')
    # The reader's own lines: unfolded, soft line breaks joined, parameters
    # parsed, quoted-printable and CHARSET decoded.
    lines = [vobject.base.textLineToContentLine(line, n)
             for line, n in vobject.base.getLogicalLines(io.StringIO(text), allowQP=True)]
    out = []
    for line in lines[1:-1]:
        value = '|'.join(fields(line.value)) if line.name in COMPOUND else line.value
        out.append('%s=%s' % (line.name, value.replace('\r', '\\r').replace('\n', '\\n')))
    with open(sys.argv[2], 'w', encoding='utf-8', newline='') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
