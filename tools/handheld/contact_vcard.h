// Contacts to and from vCard 2.1 for the handheld tool, through the
// project's vObject library. Only what the contact store holds travels:
// names, FN as FileAs, TITLE, ORG, three e-mail addresses, the telephone and
// fax numbers, three addresses, URL, NOTE and BDAY.
#pragma once

#include <string>
#include <vector>

#include "pim/contact_record.h"

namespace handheld {

// Every VCARD in `text` as a record (oid 0); other objects are counted in
// `skipped`. Nothing when the text does not parse.
std::vector<host::pim::ContactRecord> ContactsFromVCards(const std::string& text, size_t* skipped);

// The records as vCard 2.1 text (CR LF lines, code page 1252, non-ASCII
// values quoted-printable).
std::string VCardsFromContacts(const std::vector<host::pim::ContactRecord>& records);

}  // namespace handheld
