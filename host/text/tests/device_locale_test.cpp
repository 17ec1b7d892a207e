// The device's locales and time zones: date and time texts per locale,
// locale information, the settable device locale, and local time in two
// zones across their daylight saving changes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "host_testing/device.h"
#include "host_testing/locale_driver.h"
#include "text_test_util.h"

namespace {

using host_testing::ScopedLocale;
using host_testing::ScopedSystemTime;
using host_testing::ScopedTimeZone;

// The two locales these tests expect the device to have; 0x0411 serves below as one it lacks.
constexpr LCID kEnglish = 0x0409;
constexpr LCID kGerman = 0x0407;

using hosttext_test::At;

// A null picture leaves the format to the locale and the flags, while a given picture sets it. A
// failure comes back as a text no date could equal, so a comparison reports it.
std::u16string Date(LCID lcid, DWORD flags, const SYSTEMTIME& t, const WCHAR* picture = nullptr) {
    WCHAR buf[80];
    return GetDateFormatW(lcid, flags, &t, picture, buf, 80) > 0 ? std::u16string(buf) : u"<failed>";
}

std::u16string Time(LCID lcid, DWORD flags, const SYSTEMTIME& t, const WCHAR* picture = nullptr) {
    WCHAR buf[80];
    return GetTimeFormatW(lcid, flags, &t, picture, buf, 80) > 0 ? std::u16string(buf) : u"<failed>";
}

// The buffer is larger than every text expected here, so the short-buffer case is tested with a
// direct call instead.
std::u16string Info(LCID lcid, LCTYPE type) {
    WCHAR buf[80];
    return GetLocaleInfoW(lcid, type, buf, 80) > 0 ? std::u16string(buf) : u"<failed>";
}

class HostLocale : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so each one gets its own root_,
    // created before the test body and destroyed after it.
    host_testing::TempDeviceRoot root_;
};

struct FormatRow {
    LCID lcid;
    // Filled while the table is built, so every formatting call has run before the first
    // comparison.
    std::u16string actual;
    const char16_t* expected;
};

TEST_F(HostLocale, DateAndTimeTextsOfBothLocales) {
    const SYSTEMTIME t = At(2024, 3, 7, 21, 5, 3);  // a Thursday evening
    // Half past midnight separates the clocks: 12:30:09 AM on the 12-hour one, 00:30:09 on the
    // 24-hour one.
    const SYSTEMTIME morning = At(2024, 12, 24, 0, 30, 9);
    // Some rows are less obvious. Forcing 24 hours on the English format keeps its marker, giving
    // "21:05:03 PM". Slashes in an explicit picture stay slashes in German. A picture with tt
    // leaves a trailing blank where the marker is empty.
    const FormatRow rows[] = {
        {kEnglish, Date(kEnglish, DATE_SHORTDATE, t), u"3/7/2024"},
        {kEnglish, Date(kEnglish, DATE_LONGDATE, t), u"Thursday, March 7, 2024"},
        {kEnglish, Date(kEnglish, DATE_LONGDATE | LOCALE_NOUSEROVERRIDE, t), u"Thursday, March 7, 2024"},
        {kEnglish, Date(kEnglish, 0, t, u"dd/MM/yyyy"), u"07/03/2024"},
        {kEnglish, Date(kEnglish, 0, t, u"ddd, MMM d"), u"Thu, Mar 7"},
        {kEnglish, Time(kEnglish, 0, t), u"9:05:03 PM"},
        {kEnglish, Time(kEnglish, TIME_NOSECONDS, t), u"9:05 PM"},
        {kEnglish, Time(kEnglish, TIME_FORCE24HOURFORMAT, t), u"21:05:03 PM"},
        {kEnglish, Time(kEnglish, 0, morning), u"12:30:09 AM"},
        {kEnglish, Time(kEnglish, 0, t, u"hh:mm tt"), u"09:05 PM"},
        {kGerman, Date(kGerman, DATE_SHORTDATE, t), u"07.03.2024"},
        {kGerman, Date(kGerman, DATE_LONGDATE, t), u"Donnerstag, 7. M\u00E4rz 2024"},
        {kGerman, Date(kGerman, 0, morning, u"ddd, d. MMM yy"), u"Di, 24. Dez 24"},
        {kGerman, Date(kGerman, 0, t, u"dd/MM/yyyy"), u"07/03/2024"},
        {kGerman, Time(kGerman, 0, t), u"21:05:03"},
        {kGerman, Time(kGerman, TIME_NOSECONDS, t), u"21:05"},
        {kGerman, Time(kGerman, LOCALE_NOUSEROVERRIDE, morning), u"00:30:09"},
        {kGerman, Time(kGerman, 0, t, u"hh:mm tt"), u"09:05 "},  // German has no AM/PM marker
    };
    for (const auto& row : rows) {
        // Names the row by its expected text, as the comparison alone would not say which call
        // failed.
        SCOPED_TRACE(hosttext_test::Show(row.expected));
        EXPECT_EQ(std::u16string(row.expected), row.actual);
    }
}

TEST_F(HostLocale, DefaultsFollowTheDeviceLocale) {
    const SYSTEMTIME t = At(2024, 3, 7, 21, 5, 3);
    EXPECT_EQ(kEnglish, GetUserDefaultLCID());
    EXPECT_EQ(u"3/7/2024", Date(LOCALE_USER_DEFAULT, DATE_SHORTDATE, t));
    {
        // Lives to the end of this block; the check after the block relies on its destructor to
        // bring English back.
        ScopedLocale german(kGerman);
        EXPECT_EQ(kGerman, GetUserDefaultLCID());
        EXPECT_EQ(kGerman, GetSystemDefaultLCID());
        EXPECT_EQ(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), GetUserDefaultLangID());
        EXPECT_EQ(u"07.03.2024", Date(LOCALE_USER_DEFAULT, DATE_SHORTDATE, t));
        EXPECT_EQ(u"21:05:03", Time(LOCALE_SYSTEM_DEFAULT, 0, t));
        // Only the default identifiers follow the device setting.
        EXPECT_EQ(u"3/7/2024", Date(kEnglish, DATE_SHORTDATE, t)) << "an explicit locale is not the device's";
        // The choice is the device's registry's.
        HKEY key = nullptr;
        // Fatal on failure, because the key is used and closed below.
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"nls", 0, 0, &key));
        DWORD value = 0, size = sizeof(value);
        EXPECT_EQ(ERROR_SUCCESS,
                  RegQueryValueExW(key, u"DefaultLCID", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
        EXPECT_EQ(kGerman, value);
        RegCloseKey(key);
    }
    EXPECT_EQ(kEnglish, GetUserDefaultLCID());

    // Cleared so that the error read below can only come from the rejected call.
    SetLastError(0);
    EXPECT_FALSE(SetUserDefaultLCID(0x0411)) << "a locale the device does not have";
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    // A refused locale must leave the earlier choice in force.
    EXPECT_EQ(kEnglish, GetUserDefaultLCID());
    EXPECT_TRUE(IsValidLocale(kGerman, LCID_INSTALLED));
    EXPECT_FALSE(IsValidLocale(0x0411, LCID_INSTALLED));
}

TEST_F(HostLocale, LocaleInformation) {
    struct Row {
        LCTYPE type;
        const char16_t* english;
        const char16_t* german;
    };
    // The numeric entries are codes. For LOCALE_ITIME 0 is the 12-hour and 1 the 24-hour clock;
    // for LOCALE_IFIRSTDAYOFWEEK 0 is Monday and 6 is Sunday; for LOCALE_IMEASURE 0 is metric and
    // 1 is U.S. units.
    const Row rows[] = {
        {LOCALE_ILANGUAGE, u"0409", u"0407"},
        {LOCALE_SABBREVLANGNAME, u"ENU", u"DEU"},
        {LOCALE_SNATIVELANGNAME, u"English", u"Deutsch"},
        {LOCALE_SSHORTDATE, u"M/d/yyyy", u"dd.MM.yyyy"},
        {LOCALE_SLONGDATE, u"dddd, MMMM d, yyyy", u"dddd, d. MMMM yyyy"},
        {LOCALE_STIMEFORMAT, u"h:mm:ss tt", u"HH:mm:ss"},
        {LOCALE_SDATE, u"/", u"."},
        {LOCALE_ITIME, u"0", u"1"},
        {LOCALE_S1159, u"AM", u""},
        {LOCALE_SDAYNAME1, u"Monday", u"Montag"},
        {LOCALE_SDAYNAME7, u"Sunday", u"Sonntag"},
        {LOCALE_SABBREVDAYNAME3, u"Wed", u"Mi"},
        {LOCALE_SMONTHNAME3, u"March", u"M\u00E4rz"},
        {LOCALE_SABBREVMONTHNAME12, u"Dec", u"Dez"},
        {LOCALE_SDECIMAL, u".", u","},
        {LOCALE_STHOUSAND, u",", u"."},
        {LOCALE_IFIRSTDAYOFWEEK, u"6", u"0"},
        {LOCALE_IMEASURE | LOCALE_NOUSEROVERRIDE, u"1", u"0"},
    };
    for (const auto& row : rows) {
        // The type number identifies the row, since several rows share short texts such as "." and
        // ",".
        SCOPED_TRACE(row.type);
        EXPECT_EQ(std::u16string(row.english), Info(kEnglish, row.type));
        EXPECT_EQ(std::u16string(row.german), Info(kGerman, row.type));
    }
    EXPECT_EQ(u"M/d/yyyy", Info(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE));

    // "M/d/yyyy" has eight units and the NUL makes nine.
    EXPECT_EQ(9, GetLocaleInfoW(kEnglish, LOCALE_SSHORTDATE, nullptr, 0)) << "the size with the NUL";
    // Four units are too few for those nine. The fill shows that a failed call writes nothing, not
    // even the first part of the text.
    WCHAR small[4] = {u'#', u'#', u'#', u'#'};
    SetLastError(0);
    EXPECT_EQ(0, GetLocaleInfoW(kEnglish, LOCALE_SSHORTDATE, small, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(u'#', small[0]);
    SetLastError(0);
    // The same small buffer is used with an unknown locale, and the error must name the locale
    // problem, not the size.
    EXPECT_EQ(0, GetLocaleInfoW(0x0411, LOCALE_SSHORTDATE, small, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    SetLastError(0);
    // A known locale with an unknown type gives a different error from an unknown locale with a
    // known type.
    EXPECT_EQ(0, GetLocaleInfoW(kEnglish, 0x7777, small, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FLAGS), GetLastError());
    SetLastError(0);
    // The helper only reports the failure as text; the reason is still in the last error for the
    // next line.
    EXPECT_EQ(u"<failed>", Date(0x0411, DATE_SHORTDATE, At(2024, 1, 1)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

// ---- Time zones ---------------------------------------------------------------------

struct ZoneRow {
    // A name that ZoneNamed turns into zone rules; it also labels the row in failure messages.
    const char* zone;
    SYSTEMTIME utc;
    SYSTEMTIME local;
    DWORD id;  // in force at that time
};

// Every name other than "Pacific" yields the Central European zone, so a misspelled row would be
// tested against that one.
TIME_ZONE_INFORMATION ZoneNamed(const char* name) {
    return std::string(name) == "Pacific" ? host_testing::PacificTimeZone() : host_testing::CentralEuropeTimeZone();
}

// Each daylight saving change of 2024 from its last second before to its
// first second after, and a plain winter and summer day.
const ZoneRow kZoneRows[] = {
    {"Pacific", At(2024, 1, 15, 12), At(2024, 1, 15, 4), TIME_ZONE_ID_STANDARD},
    {"Pacific", At(2024, 7, 15, 12), At(2024, 7, 15, 5), TIME_ZONE_ID_DAYLIGHT},
    {"Pacific", At(2024, 3, 10, 9, 59, 59), At(2024, 3, 10, 1, 59, 59), TIME_ZONE_ID_STANDARD},
    {"Pacific", At(2024, 3, 10, 10, 0, 0), At(2024, 3, 10, 3, 0, 0), TIME_ZONE_ID_DAYLIGHT},
    {"Pacific", At(2024, 11, 3, 8, 59, 59), At(2024, 11, 3, 1, 59, 59), TIME_ZONE_ID_DAYLIGHT},
    {"Pacific", At(2024, 11, 3, 9, 0, 0), At(2024, 11, 3, 1, 0, 0), TIME_ZONE_ID_STANDARD},
    {"Pacific", At(2025, 1, 1, 7, 59, 59), At(2024, 12, 31, 23, 59, 59), TIME_ZONE_ID_STANDARD},
    {"CentralEurope", At(2024, 1, 15, 12), At(2024, 1, 15, 13), TIME_ZONE_ID_STANDARD},
    {"CentralEurope", At(2024, 7, 15, 12), At(2024, 7, 15, 14), TIME_ZONE_ID_DAYLIGHT},
    {"CentralEurope", At(2024, 3, 31, 0, 59, 59), At(2024, 3, 31, 1, 59, 59), TIME_ZONE_ID_STANDARD},
    {"CentralEurope", At(2024, 3, 31, 1, 0, 0), At(2024, 3, 31, 3, 0, 0), TIME_ZONE_ID_DAYLIGHT},
    {"CentralEurope", At(2024, 10, 27, 0, 59, 59), At(2024, 10, 27, 2, 59, 59), TIME_ZONE_ID_DAYLIGHT},
    {"CentralEurope", At(2024, 10, 27, 1, 0, 0), At(2024, 10, 27, 2, 0, 0), TIME_ZONE_ID_STANDARD},
    {"CentralEurope", At(2023, 12, 31, 23, 0, 0), At(2024, 1, 1, 0, 0, 0), TIME_ZONE_ID_STANDARD},
};

// Covers year to second only. The weekday and milliseconds are left out, so two times that differ
// just there show the same text.
std::string Show(const SYSTEMTIME& t) {
    char buf[40];
    std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return buf;
}

// Equality to the second, through the text form, with the same fields left out.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) { return Show(a) == Show(b); }

TEST_F(HostLocale, LocalTimeOfADateFollowsItsZonesRules) {
    for (const auto& row : kZoneRows) {
        SCOPED_TRACE(std::string(row.zone) + " " + Show(row.utc));
        const TIME_ZONE_INFORMATION zone = ZoneNamed(row.zone);
        SYSTEMTIME local{};
        // The zone is passed in, so the device's own zone and clock play no part. At 10:00 UTC on
        // March 10 the Pacific offset changes from -8 to -7 hours, and 1:59:59 is followed by
        // 3:00:00.
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&zone, &row.utc, &local));
        EXPECT_EQ(Show(row.local), Show(local));
    }
}

TEST_F(HostLocale, DeviceClockInEachZone) {
    // Half a minute from each change, so the clock running on during the test
    // does not cross it.
    for (const auto& row : kZoneRows) {
        SCOPED_TRACE(std::string(row.zone) + " " + Show(row.utc));
        // Here the device's zone is set for the length of one pass, since the calls below take no
        // zone argument.
        ScopedTimeZone zone(ZoneNamed(row.zone));
        FILETIME utc_ft, local_ft;
        ASSERT_TRUE(SystemTimeToFileTime(&row.utc, &utc_ft));
        // The rows just before a change are the ones that end in second 59.
        const bool before_change = row.utc.wSecond == 59;
        // A FILETIME is split into two 32-bit halves; joining them lets a borrow or carry pass
        // between the halves.
        ULARGE_INTEGER shifted{{utc_ft.dwLowDateTime, utc_ft.dwHighDateTime}};
        // The unit is 100 ns, so 290000000 is 29 s: a row at 09:59:59 sets the clock to 09:59:30
        // and has 30 s before the change.
        shifted.QuadPart -= before_change ? 290000000ULL : 0;  // 29 s earlier
        if (!before_change) shifted.QuadPart += 10000000ULL;   // 1 s later
        FILETIME clock_ft{shifted.LowPart, shifted.HighPart};
        SYSTEMTIME clock_st;
        FileTimeToSystemTime(&clock_ft, &clock_st);
        // Declared after the zone, so it is undone first at the end of each pass.
        ScopedSystemTime clock(clock_st);

        TIME_ZONE_INFORMATION info{};
        EXPECT_EQ(row.id, GetTimeZoneInformation(&info));
        SYSTEMTIME now{};
        GetLocalTime(&now);
        // Only hour and day are compared, because the clock was moved off the row's second and may
        // keep running.
        EXPECT_EQ(row.local.wHour, now.wHour);
        EXPECT_EQ(row.local.wDay, now.wDay);
        // A file time converts with the offset in force now, both ways.
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc_ft, &local_ft));
        SYSTEMTIME local{};
        FileTimeToSystemTime(&local_ft, &local);
        // utc_ft is still the row's exact time, not the shifted clock, so this result can be
        // compared to the second.
        EXPECT_TRUE(SameTime(row.local, local)) << Show(local);
        FILETIME back{};
        ASSERT_TRUE(LocalFileTimeToFileTime(&local_ft, &back));
        // The same offset applies in both directions, so the round trip is exact even for the hour
        // that occurs twice in autumn.
        EXPECT_EQ(0, CompareFileTime(&utc_ft, &back));
    }
}

TEST_F(HostLocale, FileTimesConvertWithTheOffsetInForceNow) {
    ScopedTimeZone zone(host_testing::PacificTimeZone());
    // Puts the device in July, when Pacific daylight time holds, while the file time below lies in
    // January.
    ScopedSystemTime summer(At(2024, 7, 1, 12));
    FILETIME winter_file, local;
    const SYSTEMTIME winter = At(2024, 1, 15, 12);
    SystemTimeToFileTime(&winter, &winter_file);
    ASSERT_TRUE(FileTimeToLocalFileTime(&winter_file, &local));
    SYSTEMTIME shown{};
    FileTimeToSystemTime(&local, &shown);
    // 12:00 UTC less today's 7 hours is 5. The date's own rules would give 4, as the January row
    // of kZoneRows shows.
    EXPECT_EQ(5, shown.wHour) << "the platform applies today's daylight offset to every file time";
}

TEST_F(HostLocale, ListingTextsPerLocaleAndZone) {
    // A file's modified time as a listing shows it: local short date, a blank, the time.
    const SYSTEMTIME utc = At(2024, 10, 27, 1, 0, 0);
    struct Row {
        LCID lcid;
        const char* zone;
        const char16_t* expected;
    };
    // At this moment Central Europe has just returned to standard time, so 01:00 UTC is 02:00
    // there. Pacific is still on daylight time, seven hours behind, which gives 18:00 on the day
    // before.
    const Row rows[] = {
        {kEnglish, "Pacific", u"10/26/2024 6:00:00 PM"},
        {kEnglish, "CentralEurope", u"10/27/2024 2:00:00 AM"},
        {kGerman, "Pacific", u"26.10.2024 18:00:00"},
        {kGerman, "CentralEurope", u"27.10.2024 02:00:00"},
    };
    for (const auto& row : rows) {
        // Sets the device locale, because the texts below are requested with LOCALE_USER_DEFAULT;
        // the zone is passed explicitly instead.
        ScopedLocale locale(row.lcid);
        const TIME_ZONE_INFORMATION zone = ZoneNamed(row.zone);
        SYSTEMTIME local{};
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&zone, &utc, &local));
        EXPECT_EQ(std::u16string(row.expected),
                  Date(LOCALE_USER_DEFAULT, DATE_SHORTDATE, local) + u" " + Time(LOCALE_USER_DEFAULT, 0, local));
    }
}

TEST_F(HostLocale, TimeZoneIsKeptAndMalformedOnesReadAsUtc) {
    TIME_ZONE_INFORMATION info{};
    // No zone has been set in this test yet: the result is the unknown id with a bias of 0, which
    // is UTC.
    EXPECT_EQ(static_cast<DWORD>(TIME_ZONE_ID_UNKNOWN), GetTimeZoneInformation(&info));
    EXPECT_EQ(0, info.Bias);
    const TIME_ZONE_INFORMATION europe = host_testing::CentralEuropeTimeZone();
    ASSERT_TRUE(SetTimeZoneInformation(&europe));
    GetTimeZoneInformation(&info);
    // The bias is in minutes and is added to local time to reach UTC, so a zone one hour ahead has
    // -60.
    EXPECT_EQ(-60, info.Bias);
    EXPECT_EQ(u"W. Europe Standard Time", std::u16string(info.StandardName));
    // A value of the wrong size in the registry reads as no zone at all.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Time", 0, 0, &key));
    const BYTE junk[5] = {1, 2, 3, 4, 5};
    // Five bytes cannot be a whole TIME_ZONE_INFORMATION. They replace the valid value that
    // SetTimeZoneInformation stored above.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"TimeZoneInformation", 0, REG_BINARY, junk, sizeof(junk)));
    RegCloseKey(key);
    EXPECT_EQ(static_cast<DWORD>(TIME_ZONE_ID_UNKNOWN), GetTimeZoneInformation(&info));
    // info still held -60 from the earlier read, so 0 proves that the call filled it in again.
    EXPECT_EQ(0, info.Bias);
}

}  // namespace
