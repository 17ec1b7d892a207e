// Date and time texts from pictures and the locale's defaults, string
// comparison, and the locale ids.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "text_test_util.h"

namespace {

// Set before a call that should fail, so a failure that records no error shows up as this value
// and not as one left over from an earlier call.
constexpr DWORD kSentinelError = 0xDEADBEEF;

using hosttext_test::At;

// A null picture lets flags choose the locale's own format. The call returns the units written
// with the terminator, so 0 can only mean failure. The marker text then fails the row's comparison
// and names the cause.
std::u16string Date(const SYSTEMTIME& t, DWORD flags, const WCHAR* picture) {
    WCHAR buf[80];
    const int n = GetDateFormatW(LOCALE_USER_DEFAULT, flags, &t, picture, buf, 80);
    return n > 0 ? std::u16string(buf) : u"<failed>";
}

// Uses the system default locale where Date uses the user default, so the tables exercise both
// ids. LocaleIds expects both to resolve to 0x409.
std::u16string Time(const SYSTEMTIME& t, DWORD flags, const WCHAR* picture) {
    WCHAR buf[80];
    const int n = GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, flags, &t, picture, buf, 80);
    return n > 0 ? std::u16string(buf) : u"<failed>";
}

// The actual text is made while the table is built, before CheckRows runs, so the trace there
// covers only the comparison.
struct Row {
    const char16_t* expected;
    std::u16string actual;
};

// Uses EXPECT, not ASSERT, so one wrong row does not hide the rows after it.
void CheckRows(const Row* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + ": " + hosttext_test::Show(rows[i].expected));
        EXPECT_EQ(std::u16string(rows[i].expected), rows[i].actual);
    }
}

TEST(HostTextLocale, DatePictures) {
    const SYSTEMTIME t = At(2024, 3, 7);  // a Thursday
    // The length of a letter run picks the form: d gives 7, dd gives 07, ddd gives Thu and dddd
    // gives Thursday. Quoted text is copied as it stands, and a doubled quote inside it yields
    // one, so 'o''clock' becomes o'clock. No flags and no picture give the short date.
    const Row rows[] = {
        {u"20240307", Date(t, 0, u"yyyyMMdd")},
        {u"3/7/2024", Date(t, DATE_SHORTDATE, nullptr)},
        {u"3/7/2024", Date(t, 0, nullptr)},
        {u"Thursday, March 7, 2024", Date(t, DATE_LONGDATE, nullptr)},
        {u"Thu 07 Mar 24", Date(t, 0, u"ddd dd MMM yy")},
        {u"7-3-24", Date(t, 0, u"d-M-y")},
        {u"Thursday/March", Date(t, 0, u"dddd/MMMM")},
        {u"A.D. 2024", Date(t, 0, u"gg yyyy")},
        {u"day 7 of o'clock", Date(t, 0, u"'day' d 'of' 'o''clock'")},
        {u"5 1 2000", Date(At(2000, 1, 5), 0, u"d M yyyy")},
        {u"Tuesday", Date(At(2000, 2, 29), 0, u"dddd")},
        {u"Sunday", Date(At(1601, 1, 7), 0, u"dddd")},
    };
    CheckRows(rows, std::size(rows));
}

TEST(HostTextLocale, TimePictures) {
    // Single-digit fields show whether padding is applied, an hour past noon separates the two
    // clocks, and hour 0 must read as 12 on the 12-hour clock.
    const SYSTEMTIME morning = At(2024, 3, 7, 9, 5, 3);
    const SYSTEMTIME evening = At(2024, 3, 7, 21, 45, 59);
    const SYSTEMTIME midnight = At(2024, 3, 7, 0, 0, 0);
    // H counts to 23 and h to 12, so hour 21 is 21 or 9. Forcing the 24-hour clock changes only
    // the hour: the marker stays, giving 21:45:59 PM.
    const Row rows[] = {
        {u"090503", Time(morning, 0, u"HHmmss")},
        {u"214559", Time(evening, 0, u"HHmmss")},
        {u"9:05:03 AM", Time(morning, 0, nullptr)},
        {u"9:45:59 PM", Time(evening, 0, nullptr)},
        {u"12:00:00 AM", Time(midnight, 0, nullptr)},
        {u"09:05 A", Time(morning, 0, u"hh:mm t")},
        {u"9:05 AM", Time(morning, TIME_NOSECONDS, nullptr)},
        {u"9 AM", Time(morning, TIME_NOMINUTESORSECONDS, nullptr)},
        {u"9:45:59", Time(evening, TIME_NOTIMEMARKER, nullptr)},
        {u"21:45:59 PM", Time(evening, TIME_FORCE24HOURFORMAT, nullptr)},
        {u"21h45", Time(evening, 0, u"H'h'mm")},
    };
    CheckRows(rows, std::size(rows));
}

TEST(HostTextLocale, BufferSizesAndErrors) {
    const SYSTEMTIME t = At(2024, 3, 7, 9, 5, 3);
    // A null buffer with size 0 measures. The terminator counts, so eight digits need 9 units and
    // six need 7.
    EXPECT_EQ(9, GetDateFormatW(0x800, 0, &t, u"yyyyMMdd", nullptr, 0));
    EXPECT_EQ(7, GetTimeFormatW(0x800, 0, &t, u"HHmmss", nullptr, 0));

    WCHAR buf[9];
    wmemset(buf, u'#', 9);
    SetLastError(kSentinelError);
    // One unit short of the 9 needed. The call must fail as a whole and leave the first unit
    // alone, not deliver a cut date.
    EXPECT_EQ(0, GetDateFormatW(0x800, 0, &t, u"yyyyMMdd", buf, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(u'#', buf[0]);
    EXPECT_EQ(9, GetDateFormatW(0x800, 0, &t, u"yyyyMMdd", buf, 9));
    EXPECT_EQ(u"20240307", std::u16string(buf));

    // Gives the last error only if the call returned 0. An unexpected success yields 0, which
    // matches none of the errors expected below.
    auto dateError = [](const SYSTEMTIME& d, DWORD flags, const WCHAR* picture) {
        WCHAR out[32];
        SetLastError(kSentinelError);
        const int n = GetDateFormatW(LOCALE_USER_DEFAULT, flags, &d, picture, out, 32);
        return n == 0 ? GetLastError() : 0;
    };
    auto timeError = [](const SYSTEMTIME& d, DWORD flags) {
        WCHAR out[32];
        SetLastError(kSentinelError);
        const int n = GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &d, nullptr, out, 32);
        return n == 0 ? GetLastError() : 0;
    };
    // 2023 has no 29 February, month 13 does not exist, and 1600 lies before 1601, the first year
    // of the system's calendar range.
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), dateError(At(2023, 2, 29), 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), dateError(At(2024, 13, 1), 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), dateError(At(1600, 12, 31), 0, nullptr));
    // A flag that names a standard format cannot be joined with a picture, nor short with long.
    // Both count as flag errors, not parameter errors.
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FLAGS), dateError(t, DATE_SHORTDATE, u"yyyy"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FLAGS), dateError(t, DATE_SHORTDATE | DATE_LONGDATE, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), timeError(At(2024, 1, 1, 24), 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_FLAGS), timeError(t, 0x100));
    // A null buffer measures only when the size is 0, so with size 5 it is an error.
    EXPECT_EQ(0, GetDateFormatW(LOCALE_USER_DEFAULT, 0, &t, nullptr, nullptr, 5));
}

TEST(HostTextLocale, TodayWhenNoDateIsGiven) {
    // A null time means now, so only a lower bound can be tested. The shortest short date, like
    // 1/1/2024, takes 8 units and a terminator; the shortest time, like 1:00:00 AM, takes 10 and a
    // terminator.
    EXPECT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, nullptr, 0), 8);
    EXPECT_GT(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, nullptr, 0), 10);
}

TEST(HostTextLocale, CompareString) {
    // The results for less, equal and greater are 1, 2 and 3, which leaves 0 free to report
    // failure.
    EXPECT_EQ(CSTR_EQUAL, CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, u"Abc", -1, u"aBC", -1));
    // With case kept, the expected order is that of the unit values: 'A' (0x41) comes before 'a'
    // (0x61).
    EXPECT_EQ(CSTR_LESS_THAN, CompareStringW(LOCALE_USER_DEFAULT, 0, u"Abc", -1, u"aBC", -1));
    EXPECT_EQ(CSTR_LESS_THAN, CompareStringW(LOCALE_USER_DEFAULT, 0, u"ab", -1, u"abc", -1));
    // A length of 2 hides the differing third unit, while -1 means the text runs to its
    // terminator. The two forms may be mixed in one call.
    EXPECT_EQ(CSTR_EQUAL, CompareStringW(LOCALE_USER_DEFAULT, 0, u"abX", 2, u"abY", 2));
    EXPECT_EQ(CSTR_GREATER_THAN, CompareStringW(LOCALE_USER_DEFAULT, 0, u"b", 1, u"a", -1));
    SetLastError(kSentinelError);
    EXPECT_EQ(0, CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"a", -1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

TEST(HostTextLocale, LocaleIds) {
    EXPECT_EQ(0x400u, static_cast<unsigned>(LOCALE_USER_DEFAULT));
    EXPECT_EQ(0x800u, static_cast<unsigned>(LOCALE_SYSTEM_DEFAULT));
    // The tables above depend on this id, US English: it gives the English names, the month-first
    // date and the AM and PM markers.
    EXPECT_EQ(0x409u, GetUserDefaultLCID());
    EXPECT_EQ(0x409u, GetSystemDefaultLCID());
    EXPECT_EQ(0x409, GetUserDefaultLangID());
}

}  // namespace
