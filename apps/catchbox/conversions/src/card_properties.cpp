// The mapping of vCard properties onto Pocket Outlook contact properties.
// Field names and bare parameter names arrive in their canonical spelling, so
// they are compared exactly. vCard 2.1 lets a parameter be written X or
// TYPE=X; both count as X.
#include "card_properties.h"

#include <iterator>
#include <string>

#include "contact_text.h"
#include "ole_dates.h"

namespace {

constexpr WCHAR kTypeParameter[] = TEXT("TYPE");

// A field of a structured property and the contact property it fills.
struct FieldTarget {
    const WCHAR* field;
    ContactField slot;
};

constexpr FieldTarget kNameFields[] = {
    {VCFamilyNameProp, CONTACT_FIELD(LastName)},        {VCGivenNameProp, CONTACT_FIELD(FirstName)},
    {VCAdditionalNamesProp, CONTACT_FIELD(MiddleName)}, {VCNamePrefixesProp, CONTACT_FIELD(Title)},
    {VCNameSuffixesProp, CONTACT_FIELD(Suffix)},
};

// Further organisational units have no place in a contact.
constexpr FieldTarget kOrgFields[] = {
    {VCOrgNameProp, CONTACT_FIELD(CompanyName)},
    {VCOrgUnitProp, CONTACT_FIELD(Department)},
};

// The contact's three addresses. The post office box has no place; the
// extended address only in the business address, as its office.
constexpr FieldTarget kHomeAddressFields[] = {
    {VCStreetAddressProp, CONTACT_FIELD(HomeAddressStreet)}, {VCCityProp, CONTACT_FIELD(HomeAddressCity)},
    {VCRegionProp, CONTACT_FIELD(HomeAddressState)},         {VCPostalCodeProp, CONTACT_FIELD(HomeAddressPostalCode)},
    {VCCountryNameProp, CONTACT_FIELD(HomeAddressCountry)},
};
constexpr FieldTarget kBusinessAddressFields[] = {
    {VCStreetAddressProp, CONTACT_FIELD(BusinessAddressStreet)},
    {VCCityProp, CONTACT_FIELD(BusinessAddressCity)},
    {VCRegionProp, CONTACT_FIELD(BusinessAddressState)},
    {VCPostalCodeProp, CONTACT_FIELD(BusinessAddressPostalCode)},
    {VCCountryNameProp, CONTACT_FIELD(BusinessAddressCountry)},
    {VCExtAddressProp, CONTACT_FIELD(OfficeLocation)},
};
constexpr FieldTarget kOtherAddressFields[] = {
    {VCStreetAddressProp, CONTACT_FIELD(OtherAddressStreet)}, {VCCityProp, CONTACT_FIELD(OtherAddressCity)},
    {VCRegionProp, CONTACT_FIELD(OtherAddressState)},         {VCPostalCodeProp, CONTACT_FIELD(OtherAddressPostalCode)},
    {VCCountryNameProp, CONTACT_FIELD(OtherAddressCountry)},
};

struct AddressSlot {
    const FieldTarget* fields;
    size_t count;
};

constexpr AddressSlot kHomeAddress = {kHomeAddressFields, std::size(kHomeAddressFields)};
constexpr AddressSlot kBusinessAddress = {kBusinessAddressFields, std::size(kBusinessAddressFields)};
constexpr AddressSlot kOtherAddress = {kOtherAddressFields, std::size(kOtherAddressFields)};

constexpr ContactField kEmails[] = {CONTACT_FIELD(Email1Address), CONTACT_FIELD(Email2Address),
                                    CONTACT_FIELD(Email3Address)};
constexpr ContactField kHomeNumbers[] = {CONTACT_FIELD(HomeTelephoneNumber), CONTACT_FIELD(Home2TelephoneNumber)};
constexpr ContactField kBusinessNumbers[] = {CONTACT_FIELD(BusinessTelephoneNumber),
                                             CONTACT_FIELD(Business2TelephoneNumber)};

bool Named(VObject* node, const WCHAR* name) {
    const WCHAR* own = vObjectName(node);
    return own != nullptr && wcscmp(own, name) == 0;
}

// The word a parameter gives: X for both ";X" and ";TYPE=X". TYPE is not a
// name the parser knows, so it keeps the card's spelling.
bool Says(VObject* parameter, const WCHAR* word) {
    const WCHAR* own = vObjectName(parameter);
    if (own != nullptr && _wcsicmp(own, kTypeParameter) == 0 && vObjectValueType(parameter) == VOBJ_STRINGZ)
        own = vObjectStringZValue(parameter);
    return own != nullptr && wcscmp(own, word) == 0;
}

bool HasParameter(VObject* property, const WCHAR* word) {
    VObjectIterator it;
    initPropIterator(&it, property);
    while (moreIteration(&it)) {
        if (Says(nextVObject(&it), word)) return true;
    }
    return false;
}

void Report(const CardTarget& target, const WCHAR* text) {
    if (target.report != nullptr) target.report(text);
}

// A node's text; null when it has none. An empty text sets nothing either:
// it would only clear what an earlier line of the card set, or take a slot
// of a list.
const WCHAR* TextOf(VObject* node) {
    if (vObjectValueType(node) != VOBJ_STRINGZ) return nullptr;
    const WCHAR* text = vObjectStringZValue(node);
    return text != nullptr && text[0] != 0 ? text : nullptr;
}

// True when the node has a text for the contact, whether or not the store
// takes it: a card whose texts the store refuses is not an empty card.
bool PutIfText(IContact* contact, TextPutter put, VObject* node) {
    const WCHAR* text = TextOf(node);
    if (text == nullptr) return false;
    PutContactText(contact, put, text);
    return true;
}

const FieldTarget* TargetOf(VObject* field, const FieldTarget* targets, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (Named(field, targets[i].field)) return &targets[i];
    }
    return nullptr;
}

// Each field of the property that has a target, in the card's order.
bool ApplyFields(IContact* contact, VObject* property, const FieldTarget* targets, size_t count) {
    bool gave = false;
    VObjectIterator it;
    initPropIterator(&it, property);
    while (moreIteration(&it)) {
        VObject* field = nextVObject(&it);
        if (const FieldTarget* target = TargetOf(field, targets, count))
            gave = PutIfText(contact, target->slot.put, field) || gave;
    }
    return gave;
}

// The new text goes first; each old text that was set moves one place on
// and the last one falls off. Stops at an empty old text or a failed read
// or write.
void PushFront(IContact* contact, const ContactField* slots, size_t count, const WCHAR* text) {
    if (count == 0) return;
    ContactText old(contact, slots[0].get);
    if (!PutContactText(contact, slots[0].put, text)) return;
    if (old.read() && !old.empty()) PushFront(contact, slots + 1, count - 1, old.text());
}

// The first slot that reads back empty (or cannot be read) takes the text;
// `or_last` gives it to the last slot when all are set, else it is dropped.
template <size_t N>
void PutInFirstFree(IContact* contact, const ContactField (&slots)[N], const WCHAR* text, bool or_last) {
    for (size_t i = 0; i < N; ++i) {
        ContactText old(contact, slots[i].get);
        if (!old.read() || old.empty() || (or_last && i + 1 == N)) {
            PutContactText(contact, slots[i].put, text);
            return;
        }
    }
}

bool ApplyName(const CardTarget& target, VObject* property) {
    return ApplyFields(target.contact, property, kNameFields, std::size(kNameFields));
}
bool ApplyOrg(const CardTarget& target, VObject* property) {
    return ApplyFields(target.contact, property, kOrgFields, std::size(kOrgFields));
}
bool ApplyTitle(const CardTarget& target, VObject* property) {
    return PutIfText(target.contact, &IContact::put_JobTitle, property);
}
bool ApplyUrl(const CardTarget& target, VObject* property) {
    return PutIfText(target.contact, &IContact::put_WebPage, property);
}
bool ApplyFullName(const CardTarget& target, VObject* property) {
    return PutIfText(target.contact, &IContact::put_FileAs, property);
}
bool ApplyNote(const CardTarget& target, VObject* property) {
    return PutIfText(target.contact, &IContact::put_Body, property);
}

bool ApplyEmail(const CardTarget& target, VObject* property) {
    const WCHAR* address = TextOf(property);
    if (address == nullptr) return false;
    if (HasParameter(property, VCPreferredProp))
        PushFront(target.contact, kEmails, std::size(kEmails), address);
    else
        PutInFirstFree(target.contact, kEmails, address, false);
    return true;
}

// Calls `use` with each text of the property that `slot` has a place for.
template <typename Use>
void ForEachTextFor(VObject* property, const AddressSlot& slot, Use use) {
    VObjectIterator it;
    initPropIterator(&it, property);
    while (moreIteration(&it)) {
        VObject* field = nextVObject(&it);
        const WCHAR* text = TextOf(field);
        if (text != nullptr && TargetOf(field, slot.fields, slot.count) != nullptr) use(field, text);
    }
}

// The property has a text that `in` has a place for and `not_in` (when
// given) has not.
bool HasTextFor(VObject* property, const AddressSlot& in, const AddressSlot* not_in = nullptr) {
    bool found = false;
    ForEachTextFor(property, in, [&](VObject* field, const WCHAR*) {
        found = found || not_in == nullptr || TargetOf(field, not_in->fields, not_in->count) == nullptr;
    });
    return found;
}

// Every text of the slot reads back empty. A text that cannot be read
// counts as set, so that two addresses are never mixed.
bool IsFree(IContact* contact, const AddressSlot& slot) {
    for (size_t i = 0; i < slot.count; ++i) {
        ContactText old(contact, slot.fields[i].slot.get);
        if (!old.read() || !old.empty()) return false;
    }
    return true;
}

// The address's texts that its slot takes, for the log.
std::u16string AddressLine(VObject* property, const AddressSlot& slot) {
    std::u16string line;
    ForEachTextFor(property, slot, [&](VObject*, const WCHAR* text) {
        if (!line.empty()) line += TEXT(", ");
        line += text;
    });
    return line;
}

// Home when HOME is given, business when WORK is (the later of the two
// wins), else other. An address goes whole into the contact's address of
// its kind, or into the other address when that one is taken; it is never
// mixed into an address that holds another.
bool ApplyAddress(const CardTarget& target, VObject* property) {
    const AddressSlot* own = &kOtherAddress;
    VObjectIterator it;
    initPropIterator(&it, property);
    while (moreIteration(&it)) {
        VObject* parameter = nextVObject(&it);
        if (Says(parameter, VCHomeProp)) own = &kHomeAddress;
        if (Says(parameter, VCWorkProp)) own = &kBusinessAddress;
    }
    if (!HasTextFor(property, *own)) return false;
    const AddressSlot* slot = nullptr;
    for (const AddressSlot* candidate : {own, &kOtherAddress}) {
        if (IsFree(target.contact, *candidate)) {
            slot = candidate;
            break;
        }
    }
    if (slot == nullptr) {
        Report(target, (u"Address not added, its place is taken: " + AddressLine(property, *own)).c_str());
        return false;
    }
    if (HasTextFor(property, *own, slot))
        Report(target, TEXT("Office location not added: the other address has no place for it"));
    return ApplyFields(target.contact, property, slot->fields, slot->count);
}

// The forms of a date at the start of a BDAY value, "#" a digit: basic and
// extended ISO 8601. A time may follow.
struct DateForm {
    const char* pattern;
    int year, month, day;  // where each number starts
};
constexpr DateForm kDateForms[] = {{"########", 0, 4, 6}, {"####-##-##", 0, 5, 8}};

bool Matches(const WCHAR* text, const char* pattern) {
    for (size_t i = 0; pattern[i] != 0; ++i) {
        const bool digit = text[i] >= u'0' && text[i] <= u'9';
        if (pattern[i] == '#' ? !digit : text[i] != static_cast<WCHAR>(pattern[i])) return false;
    }
    return true;
}

int Number(const WCHAR* digits, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) value = value * 10 + (digits[i] - u'0');
    return value;
}

bool ApplyBirthday(const CardTarget& target, VObject* property) {
    const WCHAR* text = TextOf(property);
    if (text == nullptr) return false;
    for (const DateForm& form : kDateForms) {
        if (!Matches(text, form.pattern)) continue;
        DATE date = 0;
        if (!YmdToOleDate(Number(text + form.year, 4), Number(text + form.month, 2), Number(text + form.day, 2), &date))
            return false;
        target.contact->put_Birthday(date);
        return true;
    }
    return false;
}

// CAR, CELL and PAGER decide at once, in the order the parameters come;
// otherwise the number is home or business, fax or voice, preferred or not.
bool ApplyTelephone(const CardTarget& target, VObject* property) {
    IContact* contact = target.contact;
    const WCHAR* number = TextOf(property);
    if (number == nullptr) return false;
    static constexpr struct {
        const WCHAR* word;
        TextPutter put;
    } kAtOnce[] = {
        {TEXT("CAR"), &IContact::put_CarTelephoneNumber},
        {TEXT("CELL"), &IContact::put_MobileTelephoneNumber},
        {TEXT("PAGER"), &IContact::put_PagerNumber},
    };
    bool preferred = false, home = false, fax = false;
    VObjectIterator it;
    initPropIterator(&it, property);
    while (moreIteration(&it)) {
        VObject* parameter = nextVObject(&it);
        for (const auto& at_once : kAtOnce) {
            if (Says(parameter, at_once.word)) {
                PutContactText(contact, at_once.put, number);
                return true;
            }
        }
        preferred = preferred || Says(parameter, VCPreferredProp);
        home = home || Says(parameter, VCHomeProp);
        fax = fax || Says(parameter, TEXT("FAX"));
    }
    const auto& numbers = home ? kHomeNumbers : kBusinessNumbers;
    if (fax)
        PutContactText(contact, home ? &IContact::put_HomeFaxNumber : &IContact::put_BusinessFaxNumber, number);
    else if (preferred)
        PushFront(contact, numbers, std::size(numbers), number);
    else
        PutInFirstFree(contact, numbers, number, true);
    return true;
}

constexpr CardPropertyHandler kHandlers[] = {
    {VCNameProp, TEXT("Processing VCNameProp..."), ApplyName},
    {VCEmailAddressProp, TEXT("Processing VCEmailAddressProp..."), ApplyEmail},
    {VCAdrProp, TEXT("Processing VCAdrProp..."), ApplyAddress},
    {VCBirthDateProp, TEXT("Processing VCBirthDateProp..."), ApplyBirthday},
    {VCTelephoneProp, TEXT("Processing VCTelephoneProp..."), ApplyTelephone},
    {VCOrgProp, TEXT("Processing VCOrgProp..."), ApplyOrg},
    {VCTitleProp, TEXT("Processing VCTitleProp..."), ApplyTitle},
    {VCURLProp, TEXT("Processing VCURLProp..."), ApplyUrl},
    {VCFullNameProp, TEXT("Processing VCFullNameProp..."), ApplyFullName},
    {VCNoteProp, TEXT("Processing VCNoteProp..."), ApplyNote},
};

}  // namespace

const CardPropertyHandler* FindCardPropertyHandler(const WCHAR* name) {
    if (name == nullptr) return nullptr;
    for (const CardPropertyHandler& handler : kHandlers) {
        if (wcscmp(handler.name, name) == 0) return &handler;
    }
    return nullptr;
}
