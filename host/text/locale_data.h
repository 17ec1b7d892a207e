// The locales the device knows: their names, calendars' names and the
// number, date and time conventions GetLocaleInfoW reports and the date
// and time formats use.
#pragma once

#include <windows.h>

#include <string_view>

namespace hosttext {

struct LocaleData {
    LCID id;
    std::u16string_view language_id;       // LOCALE_ILANGUAGE (hex)
    std::u16string_view language;          // LOCALE_SLANGUAGE
    std::u16string_view english_language;  // LOCALE_SENGLANGUAGE
    std::u16string_view native_language;   // LOCALE_SNATIVELANGNAME
    std::u16string_view language_abbrev;   // LOCALE_SABBREVLANGNAME
    std::u16string_view country;           // LOCALE_SCOUNTRY
    std::u16string_view english_country;   // LOCALE_SENGCOUNTRY
    std::u16string_view native_country;    // LOCALE_SNATIVECTRYNAME
    std::u16string_view country_abbrev;    // LOCALE_SABBREVCTRYNAME
    std::u16string_view country_code;      // LOCALE_ICOUNTRY
    std::u16string_view oem_code_page;     // LOCALE_IDEFAULTCODEPAGE
    std::u16string_view ansi_code_page;    // LOCALE_IDEFAULTANSICODEPAGE
    std::u16string_view short_date;        // LOCALE_SSHORTDATE
    std::u16string_view long_date;         // LOCALE_SLONGDATE
    std::u16string_view time_format;       // LOCALE_STIMEFORMAT
    std::u16string_view date_separator;    // LOCALE_SDATE
    std::u16string_view time_separator;    // LOCALE_STIME
    std::u16string_view date_order;        // LOCALE_IDATE: 0 M-D-Y, 1 D-M-Y, 2 Y-M-D
    std::u16string_view long_date_order;   // LOCALE_ILDATE
    std::u16string_view clock;             // LOCALE_ITIME: 0 12-hour, 1 24-hour
    std::u16string_view am;                // LOCALE_S1159
    std::u16string_view pm;                // LOCALE_S2359
    std::u16string_view first_day;         // LOCALE_IFIRSTDAYOFWEEK: 0 Monday ... 6 Sunday
    std::u16string_view measure;           // LOCALE_IMEASURE: 0 metric, 1 US
    std::u16string_view list_separator;    // LOCALE_SLIST
    std::u16string_view decimal;           // LOCALE_SDECIMAL
    std::u16string_view thousand;          // LOCALE_STHOUSAND
    std::u16string_view currency;          // LOCALE_SCURRENCY
    std::u16string_view intl_currency;     // LOCALE_SINTLSYMBOL
    std::u16string_view era;               // the "g" of a date picture
    std::u16string_view day_names[7];      // Sunday first (SYSTEMTIME's wDayOfWeek)
    std::u16string_view day_abbrevs[7];
    std::u16string_view month_names[12];
    std::u16string_view month_abbrevs[12];
};

// The locale with this exact id, or null.
const LocaleData* FindLocale(LCID id);

// The text of one LCTYPE (without LOCALE_NOUSEROVERRIDE and
// LOCALE_USE_CP_ACP), or false when the type is not one the device answers.
bool LocaleValue(const LocaleData& locale, LCTYPE type, std::u16string_view* value);

}  // namespace hosttext
