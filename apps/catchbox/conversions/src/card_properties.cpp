// The mapping of vCard properties onto Pocket Outlook contact properties.
// Parameters and field names arrive in their canonical spelling, so they are
// compared exactly; a TYPE=HOME parameter is not HOME.
#include "card_properties.h"

#include <iterator>

#include "contact_text.h"
#include "ole_dates.h"

namespace {

// A field of a structured property and the contact property it sets.
struct FieldTarget {
    const WCHAR* field;
    TextPutter put;
};

constexpr FieldTarget kNameFields[] = {
    {VCFamilyNameProp, &IContact::put_LastName},        {VCGivenNameProp, &IContact::put_FirstName},
    {VCAdditionalNamesProp, &IContact::put_MiddleName}, {VCNamePrefixesProp, &IContact::put_Title},
    {VCNameSuffixesProp, &IContact::put_Suffix},
};

// Further organisational units have no place in a contact.
constexpr FieldTarget kOrgFields[] = {
    {VCOrgNameProp, &IContact::put_CompanyName},
    {VCOrgUnitProp, &IContact::put_Department},
};

// The fields of one kind of address; the post office box has no place.
struct AddressKind {
    FieldTarget fields[6];
};

constexpr AddressKind kHomeAddress = {{
    {VCStreetAddressProp, &IContact::put_HomeAddressStreet},
    {VCCityProp, &IContact::put_HomeAddressCity},
    {VCRegionProp, &IContact::put_HomeAddressState},
    {VCPostalCodeProp, &IContact::put_HomeAddressPostalCode},
    {VCCountryNameProp, &IContact::put_HomeAddressCountry},
    {nullptr, nullptr},
}};
constexpr AddressKind kBusinessAddress = {{
    {VCStreetAddressProp, &IContact::put_BusinessAddressStreet},
    {VCCityProp, &IContact::put_BusinessAddressCity},
    {VCRegionProp, &IContact::put_BusinessAddressState},
    {VCPostalCodeProp, &IContact::put_BusinessAddressPostalCode},
    {VCCountryNameProp, &IContact::put_BusinessAddressCountry},
    {VCExtAddressProp, &IContact::put_OfficeLocation},
}};
constexpr AddressKind kOtherAddress = {{
    {VCStreetAddressProp, &IContact::put_OtherAddressStreet},
    {VCCityProp, &IContact::put_OtherAddressCity},
    {VCRegionProp, &IContact::put_OtherAddressState},
    {VCPostalCodeProp, &IContact::put_OtherAddressPostalCode},
    {VCCountryNameProp, &IContact::put_OtherAddressCountry},
    {nullptr, nullptr},
}};

constexpr ContactField kEmails[] = {CONTACT_FIELD(Email1Address), CONTACT_FIELD(Email2Address),
                                    CONTACT_FIELD(Email3Address)};
constexpr ContactField kHomeNumbers[] = {CONTACT_FIELD(HomeTelephoneNumber), CONTACT_FIELD(Home2TelephoneNumber)};
constexpr ContactField kBusinessNumbers[] = {CONTACT_FIELD(BusinessTelephoneNumber),
                                             CONTACT_FIELD(Business2TelephoneNumber)};

bool Named(VObject* node, const WCHAR* name) {
    const WCHAR* own = vObjectName(node);
    return own != nullptr && wcscmp(own, name) == 0;
}

// A node's text; null when it has none. An empty text sets nothing either:
// it would only clear what an earlier line of the card set, or take a slot
// of a list.
const WCHAR* TextOf(VObject* node) {
    if (vObjectValueType(node) != VOBJ_STRINGZ) return nullptr;
    const WCHAR* text = vObjectStringZValue(node);
    return text != nullptr && text[0] != 0 ? text : nullptr;
}

void PutIfText(IContact* contact, TextPutter put, VObject* node) {
    if (const WCHAR* text = TextOf(node)) PutContactText(contact, put, text);
}

// Each field of the property that has a target, in the card's order.
template <size_t N>
void ApplyFields(IContact* contact, VObject* property, const FieldTarget (&targets)[N]) {
    VObjectIterator it;
    initPropIterator(&it, property);
    while (moreIteration(&it)) {
        VObject* field = nextVObject(&it);
        for (const FieldTarget& target : targets) {
            if (target.field != nullptr && Named(field, target.field)) PutIfText(contact, target.put, field);
        }
    }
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

void ApplyName(IContact* contact, VObject* property) { ApplyFields(contact, property, kNameFields); }
void ApplyOrg(IContact* contact, VObject* property) { ApplyFields(contact, property, kOrgFields); }
void ApplyTitle(IContact* contact, VObject* property) { PutIfText(contact, &IContact::put_JobTitle, property); }
void ApplyUrl(IContact* contact, VObject* property) { PutIfText(contact, &IContact::put_WebPage, property); }
void ApplyFullName(IContact* contact, VObject* property) { PutIfText(contact, &IContact::put_FileAs, property); }
void ApplyNote(IContact* contact, VObject* property) { PutIfText(contact, &IContact::put_Body, property); }

void ApplyEmail(IContact* contact, VObject* property) {
    const WCHAR* address = TextOf(property);
    if (address == nullptr) return;
    if (isAPropertyOf(property, VCPreferredProp) != nullptr)
        PushFront(contact, kEmails, std::size(kEmails), address);
    else
        PutInFirstFree(contact, kEmails, address, false);
}

void ApplyAddress(IContact* contact, VObject* property) {
    const AddressKind* kind = &kOtherAddress;
    VObjectIterator it;
    initPropIterator(&it, property);
    while (moreIteration(&it)) {
        VObject* parameter = nextVObject(&it);
        if (Named(parameter, VCHomeProp)) kind = &kHomeAddress;
        if (Named(parameter, VCWorkProp)) kind = &kBusinessAddress;
    }
    ApplyFields(contact, property, kind->fields);
}

// YYYYMMDD at the start of the text; other forms (1970-03-15) set nothing.
void ApplyBirthday(IContact* contact, VObject* property) {
    const WCHAR* text = TextOf(property);
    if (text == nullptr) return;
    int digits[8];
    for (int i = 0; i < 8; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return;
        digits[i] = text[i] - u'0';
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    DATE date = 0;
    if (YmdToOleDate(year, month, day, &date)) contact->put_Birthday(date);
}

// CAR, CELL and PAGER decide at once, in the order the parameters come;
// otherwise the number is home or business, fax or voice, preferred or not.
void ApplyTelephone(IContact* contact, VObject* property) {
    const WCHAR* number = TextOf(property);
    if (number == nullptr) return;
    static constexpr FieldTarget kAtOnce[] = {
        {TEXT("CAR"), &IContact::put_CarTelephoneNumber},
        {TEXT("CELL"), &IContact::put_MobileTelephoneNumber},
        {TEXT("PAGER"), &IContact::put_PagerNumber},
    };
    bool preferred = false, home = false, fax = false;
    VObjectIterator it;
    initPropIterator(&it, property);
    while (moreIteration(&it)) {
        VObject* parameter = nextVObject(&it);
        for (const FieldTarget& target : kAtOnce) {
            if (Named(parameter, target.field)) {
                PutContactText(contact, target.put, number);
                return;
            }
        }
        preferred = preferred || Named(parameter, VCPreferredProp);
        home = home || Named(parameter, VCHomeProp);
        fax = fax || Named(parameter, TEXT("FAX"));
    }
    if (fax) {
        PutContactText(contact, home ? &IContact::put_HomeFaxNumber : &IContact::put_BusinessFaxNumber, number);
        return;
    }
    const auto& numbers = home ? kHomeNumbers : kBusinessNumbers;
    if (preferred)
        PushFront(contact, numbers, std::size(numbers), number);
    else
        PutInFirstFree(contact, numbers, number, true);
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
