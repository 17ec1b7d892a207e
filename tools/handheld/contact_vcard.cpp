/*
 * Turns vCard text into contact records and contact records into vCard text, using the vObject
 * tree as the middle form. Reading parses the text, walks each card's properties by name and hands
 * each to a reader that fills one ContactRecord; writing builds one card tree from a record,
 * serializes it and frees it. Tables pairing vCard names and parameters with record texts drive
 * both directions, so a changed row alters import and export together. Plain properties are the
 * exception: kPlain serves reading only, and CardFromRecord spells them out itself.
 */
#include "contact_vcard.h"

#include <oleauto.h>
#include <vobject.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace handheld {
namespace {

using host::pim::ContactRecord;
using host::pim::ContactText;

// A structured property's fields and the texts they fill.
struct Field {
    const WCHAR* name;
    ContactText text;
};

constexpr Field kNameFields[] = {
    {VCFamilyNameProp, ContactText::LastName},        {VCGivenNameProp, ContactText::FirstName},
    {VCAdditionalNamesProp, ContactText::MiddleName}, {VCNamePrefixesProp, ContactText::Title},
    {VCNameSuffixesProp, ContactText::Suffix},
};

constexpr Field kOrgFields[] = {{VCOrgNameProp, ContactText::CompanyName}, {VCOrgUnitProp, ContactText::Department}};

// Plain properties: the value is the text.
constexpr Field kPlain[] = {
    {VCFullNameProp, ContactText::FileAs},
    {VCTitleProp, ContactText::JobTitle},
    {VCURLProp, ContactText::WebPage},
    {VCNoteProp, ContactText::Body},
};

// An address kind: its type parameter (none for "other") and its fields.
struct AddressKind {
    const WCHAR* parameter;
    Field fields[5];
};

// ReadAddress picks rows by index, 0 for work, 1 for home and 2 for other, so the order must
// change together with that method.
constexpr AddressKind kAddresses[] = {
    {VCWorkProp,
     {{VCStreetAddressProp, ContactText::BusinessAddressStreet},
      {VCCityProp, ContactText::BusinessAddressCity},
      {VCRegionProp, ContactText::BusinessAddressState},
      {VCPostalCodeProp, ContactText::BusinessAddressPostalCode},
      {VCCountryNameProp, ContactText::BusinessAddressCountry}}},
    {VCHomeProp,
     {{VCStreetAddressProp, ContactText::HomeAddressStreet},
      {VCCityProp, ContactText::HomeAddressCity},
      {VCRegionProp, ContactText::HomeAddressState},
      {VCPostalCodeProp, ContactText::HomeAddressPostalCode},
      {VCCountryNameProp, ContactText::HomeAddressCountry}}},
    {nullptr,
     {{VCStreetAddressProp, ContactText::OtherAddressStreet},
      {VCCityProp, ContactText::OtherAddressCity},
      {VCRegionProp, ContactText::OtherAddressState},
      {VCPostalCodeProp, ContactText::OtherAddressPostalCode},
      {VCCountryNameProp, ContactText::OtherAddressCountry}}},
};

// Telephone kinds, tried in order: the first whose parameters the TEL
// carries takes the number, into its first empty slot (the last slot is
// overwritten when all are set).
struct PhoneKind {
    // The null row at the end of kPhones matches any TEL, so it has to stay last, and FAX with
    // HOME has to precede both plain FAX and plain HOME. A TEL with FAX and HOME would otherwise
    // be stored as a business fax or a home telephone.
    const WCHAR* parameters[2];  // all must be present (null ends the list)
    ContactText slots[2];
    // Rows with one slot leave the second array element at its zero value, which still converts to
    // a ContactText; this count keeps both directions from touching it.
    int slot_count;
    bool work;  // written with WORK
};

constexpr PhoneKind kPhones[] = {
    {{u"CELL", nullptr}, {ContactText::MobileTelephoneNumber}, 1, false},
    {{u"PAGER", nullptr}, {ContactText::PagerNumber}, 1, false},
    {{u"CAR", nullptr}, {ContactText::CarTelephoneNumber}, 1, false},
    {{u"FAX", VCHomeProp}, {ContactText::HomeFaxNumber}, 1, false},
    {{u"FAX", nullptr}, {ContactText::BusinessFaxNumber}, 1, true},
    {{VCHomeProp, nullptr}, {ContactText::HomeTelephoneNumber, ContactText::Home2TelephoneNumber}, 2, false},
    {{nullptr, nullptr}, {ContactText::BusinessTelephoneNumber, ContactText::Business2TelephoneNumber}, 2, true},
};

constexpr ContactText kEmails[] = {ContactText::Email1Address, ContactText::Email2Address, ContactText::Email3Address};

std::u16string_view NameOf(VObject* node) {
    const WCHAR* name = vObjectName(node);
    return name != nullptr ? std::u16string_view(name) : std::u16string_view();
}

// Gives empty text for a value of any other type than a string, so callers need no null check.
std::u16string ValueOf(VObject* node) {
    const WCHAR* value = vObjectValueType(node) == VOBJ_STRINGZ ? vObjectStringZValue(node) : nullptr;
    return value != nullptr ? std::u16string(value) : std::u16string();
}

bool Has(VObject* property, const WCHAR* parameter) { return isAPropertyOf(property, parameter) != nullptr; }

void ReadFields(VObject* property, const Field* fields, size_t count, ContactRecord& record) {
    for (size_t i = 0; i < count; ++i) {
        // A field the property lacks leaves the record's text as it was, while one that is present
        // overwrites it, even with empty text. With a repeated property the later fields therefore
        // win one by one.
        if (VObject* field = isAPropertyOf(property, fields[i].name)) record[fields[i].text] = ValueOf(field);
    }
}

void ReadPhone(VObject* tel, ContactRecord& record) {
    std::u16string number = ValueOf(tel);
    // Leaving early keeps an empty TEL from replacing a number already held in the last slot.
    if (number.empty()) return;
    for (const PhoneKind& kind : kPhones) {
        bool matches = true;
        for (const WCHAR* parameter : kind.parameters)
            matches = matches && (parameter == nullptr || Has(tel, parameter));
        if (!matches) continue;
        // Stops at the last slot whether or not it is free. Three HOME numbers A, B and C go to
        // slot 0, slot 1 and slot 1 again, leaving A and C.
        int slot = 0;
        while (slot + 1 < kind.slot_count && !record[kind.slots[slot]].empty()) ++slot;
        record[kind.slots[slot]] = number;
        return;
    }
}

// WORK is tested first, so an address marked both WORK and HOME is taken as the business one; one
// with neither mark is the other address.
void ReadAddress(VObject* adr, ContactRecord& record) {
    const AddressKind* kind = &kAddresses[2];
    if (Has(adr, VCWorkProp))
        kind = &kAddresses[0];
    else if (Has(adr, VCHomeProp))
        kind = &kAddresses[1];
    ReadFields(adr, kind->fields, std::size(kind->fields), record);
    // The record has a single office text, so the extended address is read from a work address
    // only.
    if (kind == &kAddresses[0]) {
        if (VObject* office = isAPropertyOf(adr, VCExtAddressProp))
            record[ContactText::OfficeLocation] = ValueOf(office);
    }
}

// Accepts a date with or without hyphens and drops a time after it: "1970-05-03T00:00:00" gathers
// 19700503 and stops at the T. A value that yields no valid date leaves the birthday unset.
void ReadBirthday(VObject* bday, ContactRecord& record) {
    std::u16string digits;
    for (char16_t c : ValueOf(bday)) {
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if (c != u'-')
            break;
    }
    // A date without its day, such as "1970-05", gives only six digits and is ignored. Digits
    // beyond the eighth are not used.
    if (digits.size() < 8) return;
    auto number = [&](size_t at, size_t n) {
        WORD value = 0;
        for (size_t i = at; i < at + n; ++i) value = static_cast<WORD>(value * 10 + (digits[i] - u'0'));
        return value;
    };
    // The third member of SYSTEMTIME is the day of the week, which is why a zero stands between
    // month and day. For 19700503 the calls give 1970, 5 and 3.
    SYSTEMTIME date{number(0, 4), number(4, 2), 0, number(6, 2), 0, 0, 0, 0};
    double ole = 0;
    if (SystemTimeToVariantTime(&date, &ole)) record.birthday = ole;
}

// Properties are taken in card order, which decides which telephone or e-mail slot each repeated
// one gets. Names that match no branch and no kPlain row are passed over.
ContactRecord RecordFromCard(VObject* card) {
    ContactRecord record;
    VObjectIterator it;
    initPropIterator(&it, card);
    while (moreIteration(&it)) {
        VObject* property = nextVObject(&it);
        std::u16string_view name = NameOf(property);
        if (name == VCNameProp)
            ReadFields(property, kNameFields, std::size(kNameFields), record);
        else if (name == VCOrgProp)
            ReadFields(property, kOrgFields, std::size(kOrgFields), record);
        else if (name == VCTelephoneProp)
            ReadPhone(property, record);
        else if (name == VCAdrProp)
            ReadAddress(property, record);
        else if (name == VCBirthDateProp)
            ReadBirthday(property, record);
        else if (name == VCEmailAddressProp) {
            // An empty value leaves its slot free for the next address. A fourth address finds no
            // empty slot and is dropped, unlike a surplus telephone number, which replaces the
            // last one.
            for (ContactText slot : kEmails) {
                if (record[slot].empty()) {
                    record[slot] = ValueOf(property);
                    break;
                }
            }
        } else {
            // A repeated plain property overwrites the earlier one, so the last NOTE of a card is
            // the one kept.
            for (const Field& plain : kPlain) {
                if (name == plain.name) record[plain.text] = ValueOf(property);
            }
        }
    }
    return record;
}

// ---- writing ----

bool NeedsQuotedPrintable(const std::u16string& text) {
    // Line breaks count as well as accented letters: a note with CR LF holds 0x0D, below 0x20, and
    // must be encoded to stay within one property.
    for (char16_t c : text) {
        if (c < 0x20 || c > 0x7E) return true;
    }
    return false;
}

void MarkQuotedPrintable(VObject* property) { addPropValue(property, VCEncodingProp, VCQuotedPrintableProp); }

// Returns null when nothing was added, which callers use to skip the parameters that would belong
// to the property.
VObject* AddText(VObject* card, const WCHAR* name, const std::u16string& value) {
    if (value.empty()) return nullptr;
    VObject* property = addPropValue(card, name, value.c_str());
    if (NeedsQuotedPrintable(value)) MarkQuotedPrintable(property);
    return property;
}

// A structured property with its non-empty fields; `always` adds it even
// when all are empty.
VObject* AddFields(VObject* card, const WCHAR* name, const Field* fields, size_t count, const ContactRecord& record,
                   bool always) {
    bool any = false, quoted = false;
    for (size_t i = 0; i < count; ++i) {
        any = any || !record[fields[i].text].empty();
        // The encoding applies to the whole property, so a single field that needs it marks all of
        // them.
        quoted = quoted || NeedsQuotedPrintable(record[fields[i].text]);
    }
    if (!any && !always) return nullptr;
    VObject* property = addProp(card, name);
    for (size_t i = 0; i < count; ++i) {
        if (!record[fields[i].text].empty()) addPropValue(property, fields[i].name, record[fields[i].text].c_str());
    }
    if (quoted) MarkQuotedPrintable(property);
    return property;
}

// Prefers FileAs, the text that FN fills on reading. Without it the non-empty parts are joined by
// single spaces: "Ann", no middle name and "Lee" give "Ann Lee".
std::u16string FullName(const ContactRecord& record) {
    if (!record[ContactText::FileAs].empty()) return record[ContactText::FileAs];
    std::u16string name;
    for (ContactText part : {ContactText::FirstName, ContactText::MiddleName, ContactText::LastName}) {
        if (record[part].empty()) continue;
        if (!name.empty()) name += u' ';
        name += record[part];
    }
    return name;
}

void AddAddress(VObject* card, const AddressKind& kind, const ContactRecord& record) {
    // The null test comes first because a string view cannot be built from the null parameter of
    // the "other" kind.
    bool work = kind.parameter != nullptr && std::u16string_view(kind.parameter) == VCWorkProp;
    const std::u16string& office = record[ContactText::OfficeLocation];
    bool any = work && !office.empty();
    for (const Field& field : kind.fields) any = any || !record[field.text].empty();
    if (!any) return;
    // Passes true because a work address may consist of the office alone, when all five table
    // fields are empty but the property is still needed to carry it.
    VObject* adr = AddFields(card, VCAdrProp, kind.fields, std::size(kind.fields), record, true);
    if (kind.parameter != nullptr) addProp(adr, kind.parameter);
    if (work && !office.empty()) {
        addPropValue(adr, VCExtAddressProp, office.c_str());
        // AddFields may already have marked the address for one of its own fields; the check
        // avoids a second encoding parameter.
        if (NeedsQuotedPrintable(office) && !isAPropertyOf(adr, VCEncodingProp)) MarkQuotedPrintable(adr);
    }
}

// The returned tree belongs to the caller, who has to release it with cleanVObject.
VObject* CardFromRecord(const ContactRecord& record) {
    VObject* card = newVObject(VCCardProp);
    addPropValue(card, VCVersionProp, u"2.1");
    // The name is added even when all its parts are empty, whereas an empty organization is left
    // out.
    AddFields(card, VCNameProp, kNameFields, std::size(kNameFields), record, true);
    AddText(card, VCFullNameProp, FullName(record));
    AddText(card, VCTitleProp, record[ContactText::JobTitle]);
    AddFields(card, VCOrgProp, kOrgFields, std::size(kOrgFields), record, false);
    for (size_t i = 0; i < std::size(kEmails); ++i) {
        if (VObject* email = AddText(card, VCEmailAddressProp, record[kEmails[i]])) {
            addProp(email, u"INTERNET");
            // The preferred mark belongs to the first slot, not to the first address written: with
            // only Email2Address set, no address carries it.
            if (i == 0) addProp(email, VCPreferredProp);
        }
    }
    for (const PhoneKind& kind : kPhones) {
        for (int slot = 0; slot < kind.slot_count; ++slot) {
            VObject* tel = AddText(card, VCTelephoneProp, record[kind.slots[slot]]);
            if (tel == nullptr) continue;
            if (kind.work) addProp(tel, VCWorkProp);
            // A business fax goes out with WORK and FAX, a home fax with FAX and HOME. ReadPhone
            // tests the FAX rows before the HOME row, so each returns to its own text.
            for (const WCHAR* parameter : kind.parameters) {
                if (parameter != nullptr) addProp(tel, parameter);
            }
        }
    }
    for (const AddressKind& kind : kAddresses) AddAddress(card, kind, record);
    AddText(card, VCURLProp, record[ContactText::WebPage]);
    AddText(card, VCNoteProp, record[ContactText::Body]);
    SYSTEMTIME date{};
    if (record.birthday && VariantTimeToSystemTime(*record.birthday, &date)) {
        // Three WORD values take at most five digits each, so 15 characters and the terminator fit
        // exactly. A usual date takes eight, such as 19700503.
        char digits[16];
        std::snprintf(digits, sizeof(digits), "%04u%02u%02u", unsigned{date.wYear}, unsigned{date.wMonth},
                      unsigned{date.wDay});
        std::u16string text(digits, digits + std::strlen(digits));
        addPropValue(card, VCBirthDateProp, text.c_str());
    }
    return card;
}

}  // namespace

std::vector<ContactRecord> ContactsFromVCards(const std::string& text, size_t* skipped) {
    std::vector<ContactRecord> records;
    *skipped = 0;
    VObject* list = Parse_MIME(text.data(), static_cast<ULONG>(text.size()));
    // Walks only the top-level objects of the parsed list, so something nested inside a card is
    // not counted as skipped.
    for (VObject* object = list; object != nullptr; object = nextVObjectInList(object)) {
        if (NameOf(object) == VCCardProp)
            records.push_back(RecordFromCard(object));
        else
            ++*skipped;
    }
    // The records hold their own copies of the strings, so the whole list can be released before
    // they are returned.
    cleanVObjects(list);
    return records;
}

std::string VCardsFromContacts(const std::vector<ContactRecord>& records) {
    std::string out;
    for (const ContactRecord& record : records) {
        VObject* card = CardFromRecord(record);
        int length = 0;
        // With a null buffer the library allocates the text and sets its length; the text is
        // appended by that length and then released with free.
        char* text = writeMemVObject(nullptr, &length, card);
        if (text != nullptr) out.append(text, static_cast<size_t>(length));
        std::free(text);
        cleanVObject(card);
    }
    return out;
}

}  // namespace handheld
