#!/usr/bin/python3
"""Reads one vCard 2.1 file with python3-vobject, an independent reader, and
prints the contact it describes on one line of UTF-8, as the conversions'
tests print a contact: "key=text" joined by "|" in key order, with "\\", "|",
CR and LF escaped. Keys are the contact's property names; FN is FileAs, as
the device's import takes it; the birthday is its OLE day number.

    read_card.py CARD.vcf OUT.txt
"""
import datetime
import io
import sys

import vobject

NAME_FIELDS = ['LastName', 'FirstName', 'MiddleName', 'Title', 'Suffix']
ADDRESS_FIELDS = ['Box', 'Extended', 'Street', 'City', 'State', 'PostalCode', 'Country']
# A telephone line's type parameters to the numbers it fills, in turn.
PHONES = {
    frozenset(['WORK', 'FAX']): ['BusinessFaxNumber'],
    frozenset(['CELL', 'VOICE']): ['MobileTelephoneNumber'],
    frozenset(['PAGER', 'VOICE']): ['PagerNumber'],
    frozenset(['WORK', 'VOICE']): ['BusinessTelephoneNumber', 'Business2TelephoneNumber'],
    frozenset(['HOME', 'VOICE']): ['HomeTelephoneNumber'],
    frozenset(['HOME']): ['Home2TelephoneNumber'],
    frozenset(['HOME', 'FAX']): ['HomeFaxNumber'],
    frozenset(['CAR', 'VOICE']): ['CarTelephoneNumber'],
}
PLAIN = {'fn': 'FileAs', 'title': 'JobTitle', 'url': 'WebPage', 'note': 'Body'}


def fields(value):
    """A compound value's fields: split at each ";" that no backslash escapes."""
    out, field, i = [], '', 0
    while i < len(value):
        if value.startswith('\\;', i):
            field, i = field + ';', i + 2
        elif value[i] == ';':
            out, field, i = out + [field], '', i + 1
        else:
            field, i = field + value[i], i + 1
    return out + [field]


def read(lines):
    contact = {}
    for line in lines:
        name = line.name.lower()
        if name == 'n':
            contact.update(zip(NAME_FIELDS, fields(line.value)))
        elif name in PLAIN:
            contact[PLAIN[name]] = line.value
        elif name == 'org':
            contact.update(zip(['CompanyName', 'Department'], fields(line.value)))
        elif name == 'email':
            keys = ['Email1Address'] if 'PREF' in line.singletonparams else ['Email2Address', 'Email3Address']
            contact[next(k for k in keys if k not in contact)] = line.value
        elif name == 'tel':
            keys = PHONES[frozenset(line.singletonparams)]
            contact[next(k for k in keys if k not in contact)] = line.value
        elif name == 'adr':
            kind = 'Business' if 'WORK' in line.singletonparams else 'Home' if 'HOME' in line.singletonparams else 'Other'
            for key, value in zip(ADDRESS_FIELDS, fields(line.value)):
                if key == 'Extended' and kind == 'Business':
                    contact['OfficeLocation'] = value
                elif key not in ('Box', 'Extended'):
                    contact[kind + 'Address' + key] = value
        elif name == 'bday':
            day = datetime.date(int(line.value[:4]), int(line.value[4:6]), int(line.value[6:8]))
            contact['Birthday'] = str((day - datetime.date(1899, 12, 30)).days)
    return contact


def line_of(contact):
    def escaped(text):
        return text.replace('\\', '\\\\').replace('|', '\\|').replace('\r', '\\r').replace('\n', '\\n')
    return '|'.join('%s=%s' % (key, escaped(contact[key])) for key in sorted(contact) if contact[key])


def main():
    with open(sys.argv[1], 'rb') as f:
        text = f.read().decode('ascii')
    # The reader's own lines: unfolded, soft line breaks joined, parameters
    # parsed, quoted-printable and CHARSET decoded. Its vCard 3.0 behaviours
    # are left out: they split text values at commas, which vCard 2.1 does not.
    lines = [vobject.base.textLineToContentLine(line, n)
             for line, n in vobject.base.getLogicalLines(io.StringIO(text), allowQP=True)]
    names = [line.name for line in lines]
    assert names[0] == 'BEGIN' and names[-1] == 'END' and names.count('BEGIN') == 1, names
    with open(sys.argv[2], 'w', encoding='utf-8', newline='') as out:
        out.write(line_of(read(lines[1:-1])))


if __name__ == '__main__':
    main()
