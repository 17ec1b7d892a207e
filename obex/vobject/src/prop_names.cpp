// The table of known property names: canonical spellings, aliases, the
// fields of structured properties and the object types (vCard 2.1,
// vCalendar 1.0).
#include <array>

#include "vobject_node.h"

namespace vobject {

PropFieldList lastPropFields = nullptr;

namespace {

// Field lists, in the order their values stand in a structured value.
const WCHAR* const kAdrFields[] = {TEXT("BOX"), TEXT("EXT ADD"), TEXT("STREET"), TEXT("L"),
                                   TEXT("R"),   TEXT("PC"),      TEXT("C"),      nullptr};
const WCHAR* const kNameFields[] = {TEXT("F"), TEXT("G"), TEXT("ADDN"), TEXT("NPRE"), TEXT("NSUF"), nullptr};
const WCHAR* const kOrgFields[] = {TEXT("ORGNAME"), TEXT("OUN"), TEXT("OUN2"), TEXT("OUN3"), TEXT("OUN4"), nullptr};
const WCHAR* const kAAlarmFields[] = {TEXT("RUNTIME"), TEXT("SNOOZETIME"), TEXT("REPEATCOUNT"), TEXT("AUDIOCONTENT"),
                                      nullptr};
const WCHAR* const kDAlarmFields[] = {TEXT("RUNTIME"), TEXT("SNOOZETIME"), TEXT("REPEATCOUNT"), TEXT("DISPLAYSTRING"),
                                      nullptr};
const WCHAR* const kMAlarmFields[] = {TEXT("RUNTIME"), TEXT("SNOOZETIME"), TEXT("REPEATCOUNT"),
                                      TEXT("EMAIL"),   TEXT("NOTE"),       nullptr};
const WCHAR* const kPAlarmFields[] = {TEXT("RUNTIME"), TEXT("SNOOZETIME"), TEXT("REPEATCOUNT"), TEXT("PROCEDURENAME"),
                                      nullptr};

#define ROW(n) \
    { TEXT(n), nullptr, nullptr, 0 }
#define ROW_FIELDS(n, f) \
    { TEXT(n), nullptr, f, 0 }
#define ROW_ALIAS(n, a) \
    { TEXT(n), TEXT(a), nullptr, 0 }
#define ROW_FLAGS(n, fl) \
    { TEXT(n), nullptr, nullptr, fl }

// NOTE, GEO and ROLE stand twice; lookups stop at the first.
const PropNameRow kPropNames[] = {
    ROW("7BIT"),
    ROW("8BIT"),
    ROW_FIELDS("AALARM", kAAlarmFields),
    ROW("ADDN"),
    ROW_FIELDS("ADR", kAdrFields),
    ROW("AGENT"),
    ROW("AIFF"),
    ROW("AOL"),
    ROW("APPLELINK"),
    ROW("ATTACH"),
    ROW("ATTENDEE"),
    ROW("ATTMAIL"),
    ROW("AUDIOCONTENT"),
    ROW("AVI"),
    ROW("BASE64"),
    ROW("BBS"),
    ROW("BDAY"),
    ROW("BMP"),
    ROW("BODY"),
    ROW("ROLE"),
    ROW_FLAGS("VCALENDAR", kPropObject),
    ROW("CAP"),
    ROW_FLAGS("VCARD", kPropObject),
    ROW("CAR"),
    ROW("CATEGORIES"),
    ROW("CELL"),
    ROW("CGM"),
    ROW("CS"),
    ROW_ALIAS("CID", "CONTENT-ID"),
    ROW("CIS"),
    ROW("L"),
    ROW("CLASS"),
    ROW("NOTE"),
    ROW("COMPLETED"),
    ROW("CONTENT-ID"),
    ROW("C"),
    ROW_FIELDS("DALARM", kDAlarmFields),
    ROW_FLAGS("DATASIZE", kPropHidden),
    ROW("DAYLIGHT"),
    ROW("DCREATED"),
    ROW("LABEL"),
    ROW("DESCRIPTION"),
    ROW("DIB"),
    ROW("DISPLAYSTRING"),
    ROW("DOM"),
    ROW("DTEND"),
    ROW("DTSTART"),
    ROW("DUE"),
    ROW("EMAIL"),
    ROW("ENCODING"),
    ROW("END"),
    ROW_FLAGS("VEVENT", kPropObject),
    ROW("EWORLD"),
    ROW("EXNUM"),
    ROW("EXDATE"),
    ROW("EXPECT"),
    ROW("EXT ADD"),
    ROW("F"),
    ROW("FAX"),
    ROW("FN"),
    ROW("GEO"),
    ROW("GEO"),
    ROW("GIF"),
    ROW("G"),
    ROW("Grouping"),
    ROW("HOME"),
    ROW("IBMMail"),
    ROW("INLINE"),
    ROW("INTL"),
    ROW("INTERNET"),
    ROW("ISDN"),
    ROW("JPEG"),
    ROW("LANG"),
    ROW("LAST-MODIFIED"),
    ROW("REV"),
    ROW("LOCATION"),
    ROW("LOGO"),
    ROW("MAILER"),
    ROW_FIELDS("MALARM", kMAlarmFields),
    ROW("MCIMAIL"),
    ROW("MSG"),
    ROW("MET"),
    ROW("MODEM"),
    ROW("MPEG2"),
    ROW("MPEG"),
    ROW("MSN"),
    ROW("NPRE"),
    ROW_FIELDS("N", kNameFields),
    ROW("NSUF"),
    ROW("NOTE"),
    ROW("ORGNAME"),
    ROW_FIELDS("ORG", kOrgFields),
    ROW("OUN2"),
    ROW("OUN3"),
    ROW("OUN4"),
    ROW("OUN"),
    ROW("PAGER"),
    ROW_FIELDS("PALARM", kPAlarmFields),
    ROW("PARCEL"),
    ROW("PART"),
    ROW("PCM"),
    ROW("PDF"),
    ROW("PGP"),
    ROW("PHOTO"),
    ROW("PICT"),
    ROW("PMB"),
    ROW("BOX"),
    ROW("PC"),
    ROW("POSTAL"),
    ROW("POWERSHARE"),
    ROW("PREF"),
    ROW("PRIORITY"),
    ROW("PROCEDURENAME"),
    ROW("PRODID"),
    ROW("PRODIGY"),
    ROW("SOUND"),
    ROW("PS"),
    ROW("KEY"),
    ROW_ALIAS("QP", "QUOTED-PRINTABLE"),
    ROW("QTIME"),
    ROW("QUOTED-PRINTABLE"),
    ROW("RDATE"),
    ROW("R"),
    ROW("RELATED-TO"),
    ROW("REPEATCOUNT"),
    ROW("RESOURCES"),
    ROW("RNUM"),
    ROW("ROLE"),
    ROW("RRULE"),
    ROW("RSVP"),
    ROW("RUNTIME"),
    ROW("SEQUENCE"),
    ROW("SNOOZETIME"),
    ROW("START"),
    ROW("STATUS"),
    ROW("STREET"),
    ROW("SUBTYPE"),
    ROW("SUMMARY"),
    ROW("TEL"),
    ROW("TIFF"),
    ROW("TZ"),
    ROW("TITLE"),
    ROW("TLX"),
    ROW_FLAGS("VTODO", kPropObject),
    ROW("TRANSP"),
    ROW("UID"),
    ROW("URL"),
    ROW("URLVAL"),
    ROW("VALUE"),
    ROW("VERSION"),
    ROW("VIDEO"),
    ROW("VOICE"),
    ROW("WAVE"),
    ROW("WMF"),
    ROW("WORK"),
    ROW("X400"),
    ROW("X509"),
    ROW("XRULE"),
    {nullptr, nullptr, nullptr, 0},
};

#undef ROW
#undef ROW_FIELDS
#undef ROW_ALIAS
#undef ROW_FLAGS

WCHAR FoldAscii(WCHAR u) { return (u >= u'a' && u <= u'z') ? static_cast<WCHAR>(u - (u'a' - u'A')) : u; }
}  // namespace

// ASCII is folded here (names are nearly always ASCII); from the first
// other unit on the platform's comparison decides.
bool SameName(const WCHAR* a, const WCHAR* b) {
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        if (*a == *b) {
            if (!*a) return true;
        } else if (*a < 0x80 && *b < 0x80) {
            if (FoldAscii(*a) != FoldAscii(*b)) return false;
        } else {
            return lstrcmpiW(a, b) == 0;
        }
    }
}

// Case folding maps unit to unit, so only names of the same length can
// match. An ASCII name is found through a hash of its folded units (rows
// in table order, so the first of two equal names still wins); a name with
// other units is compared with every row, as the platform folds them.
namespace {

constexpr size_t kHashSlots = 512;  // a power of two, over twice the rows
constexpr BYTE kNoRow = 0xFF;
static_assert(ARRAYSIZE(kPropNames) < kNoRow, "row numbers are bytes");

// The hash and length of an ASCII name; false for any other. Setting bit
// 0x20 gives a letter's two cases one value (and some other pairs, which
// the comparison after it tells apart), without a branch per unit.
bool AsciiKey(const WCHAR* name, size_t* hash, size_t* length) {
    size_t h = 0;
    size_t n = 0;
    WCHAR all = 0;
    for (; name[n]; ++n) {
        all |= name[n];
        h = h * 31 + (name[n] | 0x20);
    }
    *hash = h;
    *length = n;
    return all < 0x80;
}

struct RowIndex {
    std::array<BYTE, kHashSlots> slots;
    std::array<size_t, ARRAYSIZE(kPropNames)> length{};
    RowIndex() {
        slots.fill(kNoRow);
        for (size_t i = 0; kPropNames[i].name; ++i) {
            size_t hash = 0;
            AsciiKey(kPropNames[i].name, &hash, &length[i]);
            size_t at = hash % kHashSlots;
            bool known = false;
            for (; slots[at] != kNoRow; at = (at + 1) % kHashSlots)
                known = known ||
                        (length[slots[at]] == length[i] && SameName(kPropNames[slots[at]].name, kPropNames[i].name));
            if (!known) slots[at] = static_cast<BYTE>(i);  // a repeated name keeps its first row
        }
    }
};

const RowIndex& Index() {
    static const RowIndex kIndex;
    return kIndex;
}

}  // namespace

const PropNameRow* FindPropRow(const WCHAR* name) {
    if (!name) return nullptr;
    const RowIndex& index = Index();
    size_t hash = 0;
    size_t length = 0;
    if (AsciiKey(name, &hash, &length)) {
        for (size_t at = hash % kHashSlots; index.slots[at] != kNoRow; at = (at + 1) % kHashSlots) {
            const BYTE i = index.slots[at];
            if (index.length[i] == length && SameName(kPropNames[i].name, name)) return &kPropNames[i];
        }
        return nullptr;
    }
    length = wcslen(name);
    for (size_t i = 0; kPropNames[i].name; ++i)
        if (index.length[i] == length && SameName(kPropNames[i].name, name)) return &kPropNames[i];
    return nullptr;
}

size_t PropNameRowCount() { return ARRAYSIZE(kPropNames) - 1; }
const PropNameRow* PropNameRowAt(size_t index) { return index < PropNameRowCount() ? &kPropNames[index] : nullptr; }

}  // namespace vobject

using namespace vobject;

namespace {
const WCHAR* Canonical(const PropNameRow* row, const WCHAR* name) {
    if (!row) return lookupStr(name);
    return LookupConstStr(row->alias ? row->alias : row->name);
}
}  // namespace

const WCHAR* vobject::CanonicalSpelling(const WCHAR* name) {
    const PropNameRow* row = FindPropRow(name);
    return InternedSpelling(row ? (row->alias ? row->alias : row->name) : name);
}

VOBJECT_API const WCHAR* lookupProp_(const WCHAR* name) { return Canonical(FindPropRow(name), name); }

VOBJECT_API const WCHAR* lookupProp(const WCHAR* name) {
    const PropNameRow* row = FindPropRow(name);
    lastPropFields = row ? row->fields : nullptr;
    return Canonical(row, name);
}
