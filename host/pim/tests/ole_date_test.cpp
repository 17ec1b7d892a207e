// OLE Automation dates: days since 1899-12-30, the fraction the time of day.
#include <gtest/gtest.h>
#include <oleauto.h>

namespace {

// Conversions between a date number and calendar fields are checked in both directions. A table of
// known pairs is converted to fields and back to the same number; further tests cover rounding and
// input out of range, where the call must fail and leave its output untouched.
struct DateCase {
    double date;
    WORD year, month, day, hour, minute, second;
    WORD day_of_week;
};

// Weekdays count from Sunday as 0. For -1.25 the whole part gives the day before the epoch and
// 0.25 gives 6 hours into it.
constexpr DateCase kDates[] = {
    {0.0, 1899, 12, 30, 0, 0, 0, 6},       {36526.0, 2000, 1, 1, 0, 0, 0, 6},
    {36526.5, 2000, 1, 1, 12, 0, 0, 6},    {25948.0, 1971, 1, 15, 0, 0, 0, 5},
    {949998.0, 4501, 1, 1, 0, 0, 0, 6},  // Pocket Outlook's "no date"
    {2958465.0, 9999, 12, 31, 0, 0, 0, 5}, {-657434.0, 100, 1, 1, 0, 0, 0, 5},
    {-1.25, 1899, 12, 29, 6, 0, 0, 5},                                      // the fraction counts forward from midnight
    {59.0, 1900, 2, 27, 0, 0, 0, 2},       {61.0, 1900, 3, 1, 0, 0, 0, 4},  // 1900 is no leap year
    {36585.0, 2000, 2, 29, 0, 0, 0, 2},
};

TEST(HostComOleDate, ConvertsToTheCalendarAndBack) {
    for (const DateCase& c : kDates) {
        SCOPED_TRACE(c.date);
        SYSTEMTIME t{};
        ASSERT_TRUE(VariantTimeToSystemTime(c.date, &t));
        EXPECT_EQ(t.wYear, c.year);
        EXPECT_EQ(t.wMonth, c.month);
        EXPECT_EQ(t.wDay, c.day);
        EXPECT_EQ(t.wHour, c.hour);
        EXPECT_EQ(t.wMinute, c.minute);
        EXPECT_EQ(t.wSecond, c.second);
        EXPECT_EQ(t.wDayOfWeek, c.day_of_week);
        double back = -1e9;
        ASSERT_TRUE(SystemTimeToVariantTime(&t, &back));
        EXPECT_DOUBLE_EQ(back, c.date);
    }
}

TEST(HostComOleDate, RoundsToTheNearestSecondAcrossMidnight) {
    SYSTEMTIME t{};
    // A tenth of a second before 2000 began rounds up, and the carry must reach day, month and
    // year.
    ASSERT_TRUE(VariantTimeToSystemTime(36526.0 - 0.1 / 86400, &t));
    EXPECT_EQ(t.wDay, 1);
    EXPECT_EQ(t.wHour, 0);
    ASSERT_TRUE(VariantTimeToSystemTime(-1.0 - (1.0 - 0.1 / 86400), &t));  // 1899-12-29 23:59:59.9
    EXPECT_EQ(t.wDay, 30);
    EXPECT_EQ(t.wHour, 0);
}

TEST(HostComOleDate, RefusesDatesOutsideTheRangeAndLeavesTheOutputAlone) {
    // One day past each end: the table's 2958465 and -657434 are the last dates accepted.
    for (double date : {2958466.0, -657435.0}) {
        SCOPED_TRACE(date);
        SYSTEMTIME t{};
        t.wYear = 7;
        EXPECT_FALSE(VariantTimeToSystemTime(date, &t));
        EXPECT_EQ(t.wYear, 7);
    }
    // The third field is the weekday, left 0. Each row breaks one limit: year below 100, 29
    // February in a common year, month 13, day 0, hour 24, year above 9999.
    const SYSTEMTIME bad[] = {
        {99, 12, 0, 31, 0, 0, 0, 0}, {2001, 2, 0, 29, 0, 0, 0, 0}, {2000, 13, 0, 1, 0, 0, 0, 0},
        {2000, 1, 0, 0, 0, 0, 0, 0}, {2000, 1, 0, 1, 24, 0, 0, 0}, {10000, 1, 0, 1, 0, 0, 0, 0},
    };
    for (SYSTEMTIME t : bad) {
        SCOPED_TRACE(testing::Message() << t.wYear << "-" << t.wMonth << "-" << t.wDay << " " << t.wHour);
        double out = 42.0;
        EXPECT_FALSE(SystemTimeToVariantTime(&t, &out));
        EXPECT_EQ(out, 42.0);
    }
}

}  // namespace
