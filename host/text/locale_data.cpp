// English (United States) and German (Germany) as Windows CE ships them.
#include "text/locale_data.h"

namespace hosttext {
namespace {

// The rows are filled by position, in the order LocaleData declares its members. Nearly all of
// them are string views, so a missing or swapped entry can still compile and shift every later
// value. The pictures, separators and order codes are separate entries that must agree:
// "dd.MM.yyyy" goes with "." and order 1. The name lists need their full 7 and 12 entries,
// weekdays starting on Sunday, since a shorter list would leave empty names at its end.
constexpr LocaleData kLocales[] = {
    {
        0x0409,
        u"0409",
        u"English (United States)",
        u"English",
        u"English",
        u"ENU",
        u"United States",
        u"United States",
        u"United States",
        u"USA",
        u"1",
        u"437",
        u"1252",
        u"M/d/yyyy",
        u"dddd, MMMM d, yyyy",
        u"h:mm:ss tt",
        u"/",
        u":",
        u"0",
        u"0",
        u"0",
        u"AM",
        u"PM",
        u"6",
        u"1",
        u",",
        u".",
        u",",
        u"$",
        u"USD",
        u"A.D.",
        {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"},
        {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"},
        {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September", u"October",
         u"November", u"December"},
        {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"},
    },
    {
        0x0407,
        u"0407",
        u"German (Germany)",
        u"German",
        u"Deutsch",
        u"DEU",
        u"Germany",
        u"Germany",
        u"Deutschland",
        u"DEU",
        u"49",
        u"850",
        u"1252",
        u"dd.MM.yyyy",
        u"dddd, d. MMMM yyyy",
        u"HH:mm:ss",
        u".",
        u":",
        u"1",
        u"1",
        u"1",
        u"",
        u"",
        u"0",
        u"0",
        u";",
        u",",
        u".",
        u"\u20AC",
        u"EUR",
        u"n. Chr.",
        {u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag"},
        {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"},
        {u"Januar", u"Februar", u"M\u00E4rz", u"April", u"Mai", u"Juni", u"Juli", u"August", u"September", u"Oktober",
         u"November", u"Dezember"},
        {u"Jan", u"Feb", u"Mrz", u"Apr", u"Mai", u"Jun", u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"},
    },
};

// Ties an LCTYPE to the member that holds its text, so that a lookup needs no case per type. The
// pointer type admits only single string views, which is why the id and the name arrays cannot be
// listed.
struct Field {
    LCTYPE type;
    std::u16string_view LocaleData::*member;
};

// Some members answer two types: the decimal and thousand marks serve both plain numbers and
// money, and country_code serves both country types. The era has no entry, so it reaches a caller
// only through the "g" of a date picture. A new single-text type needs just a row here.
constexpr Field kFields[] = {
    {LOCALE_ILANGUAGE, &LocaleData::language_id},
    {LOCALE_SLANGUAGE, &LocaleData::language},
    {LOCALE_SENGLANGUAGE, &LocaleData::english_language},
    {LOCALE_SNATIVELANGNAME, &LocaleData::native_language},
    {LOCALE_SABBREVLANGNAME, &LocaleData::language_abbrev},
    {LOCALE_SCOUNTRY, &LocaleData::country},
    {LOCALE_SENGCOUNTRY, &LocaleData::english_country},
    {LOCALE_SNATIVECTRYNAME, &LocaleData::native_country},
    {LOCALE_SABBREVCTRYNAME, &LocaleData::country_abbrev},
    {LOCALE_ICOUNTRY, &LocaleData::country_code},
    {LOCALE_IDEFAULTCOUNTRY, &LocaleData::country_code},
    {LOCALE_IDEFAULTCODEPAGE, &LocaleData::oem_code_page},
    {LOCALE_IDEFAULTANSICODEPAGE, &LocaleData::ansi_code_page},
    {LOCALE_SSHORTDATE, &LocaleData::short_date},
    {LOCALE_SLONGDATE, &LocaleData::long_date},
    {LOCALE_STIMEFORMAT, &LocaleData::time_format},
    {LOCALE_SDATE, &LocaleData::date_separator},
    {LOCALE_STIME, &LocaleData::time_separator},
    {LOCALE_IDATE, &LocaleData::date_order},
    {LOCALE_ILDATE, &LocaleData::long_date_order},
    {LOCALE_ITIME, &LocaleData::clock},
    {LOCALE_S1159, &LocaleData::am},
    {LOCALE_S2359, &LocaleData::pm},
    {LOCALE_IFIRSTDAYOFWEEK, &LocaleData::first_day},
    {LOCALE_IMEASURE, &LocaleData::measure},
    {LOCALE_SLIST, &LocaleData::list_separator},
    {LOCALE_SDECIMAL, &LocaleData::decimal},
    {LOCALE_SMONDECIMALSEP, &LocaleData::decimal},
    {LOCALE_STHOUSAND, &LocaleData::thousand},
    {LOCALE_SMONTHOUSANDSEP, &LocaleData::thousand},
    {LOCALE_SCURRENCY, &LocaleData::currency},
    {LOCALE_SINTLSYMBOL, &LocaleData::intl_currency},
};

}  // namespace

// The whole id must match, sort order included, so callers with a full LCID strip it first, as
// IsValidLocale does. The pointer leads into the constant table: it stays valid for the life of
// the program and must not be freed.
const LocaleData* FindLocale(LCID id) {
    for (const auto& l : kLocales) {
        if (l.id == id) return &l;
    }
    return nullptr;
}

// Tries the single-text table first, then the four ranges of day and month names, which rely on
// the LCTYPEs in each range being consecutive. For days, LOCALE_SDAYNAME1 gives (0 + 1) % 7 = 1,
// Monday, and LOCALE_SDAYNAME7 gives (6 + 1) % 7 = 0, Sunday. Months need no shift, as both sides
// start with January. The view set here points at the table's own text, not at a copy.
bool LocaleValue(const LocaleData& locale, LCTYPE type, std::u16string_view* value) {
    for (const auto& f : kFields) {
        if (f.type == type) {
            *value = locale.*f.member;
            return true;
        }
    }
    // Day names run Monday first in the LCTYPEs, Sunday first in SYSTEMTIME.
    if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7) {
        *value = locale.day_names[(type - LOCALE_SDAYNAME1 + 1) % 7];
    } else if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7) {
        *value = locale.day_abbrevs[(type - LOCALE_SABBREVDAYNAME1 + 1) % 7];
    } else if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12) {
        *value = locale.month_names[type - LOCALE_SMONTHNAME1];
    } else if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12) {
        *value = locale.month_abbrevs[type - LOCALE_SABBREVMONTHNAME1];
    } else {
        // The caller's value is left unset here, so it may be read only after a true result.
        // GetLocaleInfoW turns this into ERROR_INVALID_FLAGS.
        return false;
    }
    return true;
}

}  // namespace hosttext
