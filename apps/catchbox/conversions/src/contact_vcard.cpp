// A contact as a vCard 2.1 card. The properties come in a fixed order that
// peers' address books expect; texts that are not printable ASCII mark their
// property quoted-printable, and texts beyond ASCII travel as UTF-8 under
// CHARSET=UTF-8.
#include "contact_vcard.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "contact_text.h"
#include "ole_dates.h"

namespace {

// One parameter name that the writer takes as the quoted-printable mark.
constexpr WCHAR kQuotedPrintable[] = TEXT("ENCODING=QUOTED-PRINTABLE");
// The date the store reads back for a contact without a birthday.
constexpr int kNoBirthdayYear = 4501;

// The longest property line that readers take back unchanged when written
// plain. A longer plain line would be folded before a blank, and common
// readers unfold it without that blank; quoted-printable soft line breaks
// come back as nothing, as they should.
constexpr size_t kMaxPlainLine = 76;

// When a property is marked quoted-printable: only when its plain line would
// be too long, also when a text is not printable ASCII, or always.
enum class Quoting { kLongLine, kWhenNeeded, kAlways };

// A text of the contact and the field it fills; no getter: an empty field.
struct FieldSource {
    const WCHAR* field;
    TextGetter get;
};

// The separators a structured property's line holds before its last field:
// that field's place in the property's vCard field order.
constexpr size_t kAddressSeparators = 6;  // BOX;EXT ADD;STREET;L;R;PC;C

enum class RowKind { kText, kOrganisation, kAddress };

struct Row {
    RowKind kind;
    const WCHAR* name;
    const WCHAR* parameters[3];
    TextGetter get;             // kText
    bool blank_controls;        // kText
    Quoting quoting;            // kText
    const FieldSource* fields;  // kAddress
    size_t field_count;         // kAddress
};

constexpr FieldSource kBusinessAddress[] = {
    {VCPostalBoxProp, nullptr},
    {VCExtAddressProp, &IContact::get_OfficeLocation},
    {VCStreetAddressProp, &IContact::get_BusinessAddressStreet},
    {VCCityProp, &IContact::get_BusinessAddressCity},
    {VCRegionProp, &IContact::get_BusinessAddressState},
    {VCPostalCodeProp, &IContact::get_BusinessAddressPostalCode},
    {VCCountryNameProp, &IContact::get_BusinessAddressCountry},
};
constexpr FieldSource kHomeAddress[] = {
    {VCStreetAddressProp, &IContact::get_HomeAddressStreet}, {VCCityProp, &IContact::get_HomeAddressCity},
    {VCRegionProp, &IContact::get_HomeAddressState},         {VCPostalCodeProp, &IContact::get_HomeAddressPostalCode},
    {VCCountryNameProp, &IContact::get_HomeAddressCountry},
};
constexpr FieldSource kOtherAddress[] = {
    {VCStreetAddressProp, &IContact::get_OtherAddressStreet}, {VCCityProp, &IContact::get_OtherAddressCity},
    {VCRegionProp, &IContact::get_OtherAddressState},         {VCPostalCodeProp, &IContact::get_OtherAddressPostalCode},
    {VCCountryNameProp, &IContact::get_OtherAddressCountry},
};

constexpr Row Text(const WCHAR* name, const WCHAR* p1, const WCHAR* p2, const WCHAR* p3, TextGetter get,
                   Quoting quoting = Quoting::kLongLine, bool blank = true) {
    return Row{RowKind::kText, name, {p1, p2, p3}, get, blank, quoting, nullptr, 0};
}

template <size_t N>
constexpr Row Address(const WCHAR* parameter, const FieldSource (&fields)[N]) {
    return Row{
        RowKind::kAddress, VCAdrProp, {parameter, nullptr, nullptr}, nullptr, true, Quoting::kWhenNeeded, fields, N};
}

// What follows the names and the birthday, in the order written.
constexpr Row kRows[] = {
    Text(VCTelephoneProp, VCWorkProp, TEXT("FAX"), nullptr, &IContact::get_BusinessFaxNumber),
    Row{RowKind::kOrganisation, VCOrgProp, {}, nullptr, true, Quoting::kWhenNeeded, nullptr, 0},
    Text(VCEmailAddressProp, VCPreferredProp, TEXT("INTERNET"), nullptr, &IContact::get_Email1Address),
    Text(VCEmailAddressProp, TEXT("INTERNET"), nullptr, nullptr, &IContact::get_Email2Address),
    Text(VCEmailAddressProp, TEXT("INTERNET"), nullptr, nullptr, &IContact::get_Email3Address),
    Text(VCTelephoneProp, TEXT("CELL"), TEXT("VOICE"), nullptr, &IContact::get_MobileTelephoneNumber),
    Address(VCWorkProp, kBusinessAddress),
    Text(VCTelephoneProp, TEXT("PAGER"), TEXT("VOICE"), nullptr, &IContact::get_PagerNumber),
    Text(VCTelephoneProp, VCWorkProp, TEXT("VOICE"), nullptr, &IContact::get_BusinessTelephoneNumber),
    Text(VCTitleProp, nullptr, nullptr, nullptr, &IContact::get_JobTitle, Quoting::kWhenNeeded),
    Text(VCTelephoneProp, VCHomeProp, TEXT("VOICE"), nullptr, &IContact::get_HomeTelephoneNumber),
    Text(VCTelephoneProp, VCHomeProp, nullptr, nullptr, &IContact::get_Home2TelephoneNumber),
    Text(VCTelephoneProp, VCHomeProp, TEXT("FAX"), nullptr, &IContact::get_HomeFaxNumber),
    Text(VCTelephoneProp, TEXT("CAR"), TEXT("VOICE"), nullptr, &IContact::get_CarTelephoneNumber),
    Text(VCURLProp, nullptr, nullptr, nullptr, &IContact::get_WebPage),
    Text(VCTelephoneProp, VCWorkProp, TEXT("VOICE"), nullptr, &IContact::get_Business2TelephoneNumber),
    Address(VCHomeProp, kHomeAddress),
    Address(nullptr, kOtherAddress),
    Text(VCNoteProp, nullptr, nullptr, nullptr, &IContact::get_Body, Quoting::kAlways, false),
};

// Reads the contact's texts, freeing them through its application.
class CardBuilder {
public:
    CardBuilder(IContact* contact, VObject* card) : contact_(contact), card_(card) {
        if (FAILED(contact->get_Application(&app_))) app_ = nullptr;
    }
    ~CardBuilder() {
        if (app_ != nullptr) app_->Release();
    }
    CardBuilder(const CardBuilder&) = delete;
    CardBuilder& operator=(const CardBuilder&) = delete;

    void AddNames();
    void AddBirthday();
    void AddRow(const Row& row);

private:
    void AddTextRow(const Row& row);
    void AddOrganisation();
    void AddAddress(const Row& row);

    IContact* contact_;
    VObject* card_;
    IPOutlookApp* app_ = nullptr;
};

// What the texts of one property ask of its line.
class TextMarks {
public:
    void Add(const WCHAR* text) {
        quoted_ = quoted_ || NeedsQuotedPrintable(text);
        utf8_ = utf8_ || BeyondAscii(text);
        value_length_ += wcslen(text);
    }
    // The ";" between the fields of a structured property.
    void AddSeparators(size_t count) { value_length_ += count; }

    // The quoted-printable mark when `quoting` asks for it or the plain line
    // would be too long; CHARSET=UTF-8 when a text goes beyond ASCII, so
    // that every receiver reads the bytes alike (code page 1252 would lose
    // the characters it lacks, and 8-bit bytes without a character set
    // mean nothing certain to a receiver). The property's parameters are
    // added before.
    void Apply(VObject* property, Quoting quoting) const {
        const bool long_line = PlainLineLength(property) > kMaxPlainLine;
        if (quoting == Quoting::kAlways || (quoting == Quoting::kWhenNeeded && quoted_) || long_line)
            addProp(property, kQuotedPrintable);
        if (utf8_) addPropValue(property, VCCharSetProp, TEXT("UTF-8"));
    }

private:
    static bool BeyondAscii(const WCHAR* text) {
        for (const WCHAR* unit = text; *unit != 0; ++unit) {
            if (*unit > 0x7F) return true;
        }
        return false;
    }
    // Name, ";" and each parameter, ":" and the values.
    size_t PlainLineLength(VObject* property) const {
        size_t length = wcslen(vObjectName(property)) + 1 + value_length_;
        VObjectIterator it;
        initPropIterator(&it, property);
        while (moreIteration(&it)) {
            VObject* child = nextVObject(&it);
            if (vObjectValueType(child) == VOBJ_NO_VALUE) length += 1 + wcslen(vObjectName(child));
        }
        return length;
    }
    bool quoted_ = false;
    bool utf8_ = false;
    size_t value_length_ = 0;
};

// A text as one field of N, ORG or ADR: a ";" of its own would end the field
// there, so it goes as "\;", which vCard 2.1 readers take back as ";".
std::u16string FieldText(const WCHAR* text) {
    std::u16string field;
    for (const WCHAR* unit = text; *unit != 0; ++unit) {
        if (*unit == TEXT(';')) field += TEXT('\\');
        field += *unit;
    }
    return field;
}

void AddParameters(VObject* property, const Row& row) {
    for (const WCHAR* parameter : row.parameters) {
        if (parameter != nullptr) addProp(property, parameter);
    }
}

// N always, with the parts that are set; FN from the given, middle and last
// names that are set, joined by one blank.
void CardBuilder::AddNames() {
    ContactText first(contact_, &IContact::get_FirstName, app_);
    ContactText middle(contact_, &IContact::get_MiddleName, app_);
    ContactText last(contact_, &IContact::get_LastName, app_);
    ContactText suffix(contact_, &IContact::get_Suffix, app_);
    ContactText title(contact_, &IContact::get_Title, app_);
    if (!title.empty()) BlankControlChars(title.writable());

    VObject* name = addProp(card_, VCNameProp);
    // `place`: the field's place in N's vCard order F;G;ADDN;NPRE;NSUF.
    const struct {
        const WCHAR* field;
        const ContactText& text;
        size_t place;
    } parts[] = {{VCGivenNameProp, first, 1},
                 {VCAdditionalNamesProp, middle, 2},
                 {VCFamilyNameProp, last, 0},
                 {VCNameSuffixesProp, suffix, 4},
                 {VCNamePrefixesProp, title, 3}};
    TextMarks marks;
    size_t separators = 0;
    for (const auto& part : parts) {
        if (part.text.empty()) continue;
        const std::u16string field = FieldText(part.text.text());
        addPropValue(name, part.field, field.c_str());
        marks.Add(field.c_str());
        separators = std::max(separators, part.place);
    }
    marks.AddSeparators(separators);
    marks.Apply(name, Quoting::kWhenNeeded);

    std::u16string full;
    TextMarks full_marks;
    for (const ContactText* part : {&first, &middle, &last}) {
        if (part->empty()) continue;
        if (!full.empty()) full += TEXT(' ');
        full += part->text();
        full_marks.Add(part->text());
    }
    if (full.empty()) return;
    full_marks.Apply(addPropValue(card_, VCFullNameProp, full.c_str()), Quoting::kWhenNeeded);
}

void CardBuilder::AddBirthday() {
    DATE date = 0;
    if (FAILED(contact_->get_Birthday(&date)) || date == 0.0) return;
    int year = 0, month = 0, day = 0;
    if (!OleDateToYmd(date, &year, &month, &day)) return;
    if (year == kNoBirthdayYear && month == 1 && day == 1) return;
    WCHAR text[16];
    wsprintfW(text, TEXT("%04d%02d%02d"), year, month, day);
    addPropValue(card_, VCBirthDateProp, text);
}

void CardBuilder::AddTextRow(const Row& row) {
    ContactText value(contact_, row.get, app_);
    if (value.empty()) return;
    if (row.blank_controls) BlankControlChars(value.writable());
    VObject* property = addPropValue(card_, row.name, value.text());
    AddParameters(property, row);
    TextMarks marks;
    marks.Add(value.text());
    marks.Apply(property, row.quoting);
}

void CardBuilder::AddOrganisation() {
    ContactText company(contact_, &IContact::get_CompanyName, app_);
    if (company.empty()) return;
    BlankControlChars(company.writable());
    VObject* org = addProp(card_, VCOrgProp);
    TextMarks marks;
    const std::u16string name = FieldText(company.text());
    addPropValue(org, VCOrgNameProp, name.c_str());
    marks.Add(name.c_str());
    ContactText department(contact_, &IContact::get_Department, app_);
    if (!department.empty()) {
        BlankControlChars(department.writable());
        const std::u16string unit = FieldText(department.text());
        addPropValue(org, VCOrgUnitProp, unit.c_str());
        marks.Add(unit.c_str());
        marks.AddSeparators(1);
    }
    marks.Apply(org, Quoting::kWhenNeeded);
}

// Written when one of its own texts is set; its other fields are empty.
void CardBuilder::AddAddress(const Row& row) {
    std::optional<ContactText> texts[std::size(kBusinessAddress)];
    bool any = false;
    for (size_t i = 0; i < row.field_count; ++i) {
        if (row.fields[i].get == nullptr) continue;
        ContactText& text = texts[i].emplace(contact_, row.fields[i].get, app_);
        if (!text.empty()) BlankControlChars(text.writable());
        any = any || !text.empty();
    }
    if (!any) return;
    VObject* address = addProp(card_, VCAdrProp);
    AddParameters(address, row);
    TextMarks marks;
    for (size_t i = 0; i < row.field_count; ++i) {
        const std::u16string text = FieldText(texts[i] ? texts[i]->text() : TEXT(""));
        addPropValue(address, row.fields[i].field, text.c_str());
        marks.Add(text.c_str());
    }
    marks.AddSeparators(kAddressSeparators);
    marks.Apply(address, Quoting::kWhenNeeded);
}

void CardBuilder::AddRow(const Row& row) {
    switch (row.kind) {
        case RowKind::kText:
            AddTextRow(row);
            break;
        case RowKind::kOrganisation:
            AddOrganisation();
            break;
        case RowKind::kAddress:
            AddAddress(row);
            break;
    }
}

}  // namespace

WCHAR* BlankControlChars(WCHAR* text) {
    if (text == nullptr) return text;
    for (WCHAR* unit = text; *unit != 0; ++unit) {
        if (*unit == 0x09 || *unit == 0x0A || *unit == 0x0D) *unit = TEXT(' ');
    }
    return text;
}

int NeedsQuotedPrintable(const WCHAR* text) {
    if (text == nullptr) return 0;
    for (const WCHAR* unit = text; *unit != 0; ++unit) {
        if (*unit < 0x20 || *unit > 0x7E) return 1;
    }
    return 0;
}

VObject* BuildContactVCard(IContact* contact) {
    if (contact == nullptr) return nullptr;
    VObject* card = newVObject(VCCardProp);
    if (card == nullptr) return nullptr;
    addPropValue(card, VCVersionProp, TEXT("2.1"));
    CardBuilder builder(contact, card);
    builder.AddNames();
    builder.AddBirthday();
    for (const Row& row : kRows) builder.AddRow(row);
    return card;
}

int WriteOwnerVCard(IContact* contact, const WCHAR* path) {
    VObject* card = BuildContactVCard(contact);
    if (card == nullptr) return 1;
    writeVObjectToFile(path, card);
    cleanVObject(card);
    return 1;
}
