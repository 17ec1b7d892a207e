// Calendar days and OLE dates, both ways, against days counted
// independently (Python's datetime from 1899-12-30).
#include <gtest/gtest.h>

#include "ole_dates.h"

namespace {

// Conversions between calendar days and OLE day numbers are checked in both directions, first on
// chosen boundary values and then on every whole day from year 100 to year 9999. Both routines
// report success as 1 and leave their outputs alone on failure, which the tests show by filling
// the outputs with marker values beforehand.
struct YmdCase {
    int year, month, day;
    int ok;
    DATE date;
};

TEST(CatchboxImportYmdToOleDate, BoundariesOfTheCalendar) {
    // Day 0 is 1899-12-30, so 1900-01-01 is 2, 1900-02-28 is 60 and 1900-03-01 is 61: 1900 was no
    // leap year, and its February 29 is refused.
    const YmdCase cases[] = {
        {2000, 1, 1, 1, 36526},  {1899, 12, 30, 1, 0},    {1899, 12, 29, 1, -1},
        {1970, 3, 15, 1, 25642}, {2000, 2, 29, 1, 36585}, {2004, 2, 29, 1, 38046},
        {1900, 2, 29, 0, 0},     {2001, 2, 29, 0, 0},     {1900, 3, 1, 1, 61},
        {2000, 13, 1, 0, 0},     {2000, 0, 1, 0, 0},      {2000, 1, 0, 0, 0},
        {2000, 4, 31, 0, 0},     {2000, 12, 32, 0, 0},    {9999, 12, 31, 1, 2958465},
        {10000, 1, 1, 0, 0},     {100, 1, 1, 1, -657434}, {99, 12, 31, 0, 0},
        {0, 1, 1, 0, 0},         {-1, 1, 1, 0, 0},
    };
    for (const YmdCase& c : cases) {
        // A marker that no row expects, so a write on failure is noticed.
        DATE date = 12345;
        EXPECT_EQ(YmdToOleDate(c.year, c.month, c.day, &date), c.ok) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(date, c.ok ? c.date : 12345) << c.year << "-" << c.month << "-" << c.day;
    }
}

struct DateCase {
    DATE date;
    int ok, year, month, day;
};

TEST(CatchboxVcardOleDateToYmd, DaysAndTheirTimeRoundedToTheSecond) {
    // The rows fit rounding to the nearest second first and then cutting toward zero: 0.9999999 is
    // 86399.99 seconds, becomes a full day and gives 1899-12-31, while 36526.99 stays on its day.
    // Likewise -0.9999999 becomes -1, and -1.5 is cut to -1. Half a day beyond either end is
    // refused.
    const DateCase cases[] = {
        {0.0, 1, 1899, 12, 30},         {36526.0, 1, 2000, 1, 1},      {949998.0, 1, 4501, 1, 1},
        {2958465.0, 1, 9999, 12, 31},   {2958466.0, 0, 0, 0, 0},       {2958465.5, 0, 0, 0, 0},
        {-657434.0, 1, 100, 1, 1},      {-657434.5, 0, 0, 0, 0},       {-1.0, 1, 1899, 12, 29},
        {-1.5, 1, 1899, 12, 29},        {-0.9999999, 1, 1899, 12, 29}, {0.9999999, 1, 1899, 12, 31},
        {36526.9999999, 1, 2000, 1, 2}, {36526.99, 1, 2000, 1, 1},     {36585.0, 1, 2000, 2, 29},
        {61.0, 1, 1900, 3, 1},          {60.0, 1, 1900, 2, 28},
    };
    for (const DateCase& c : cases) {
        int year = -7, month = -7, day = -7;
        EXPECT_EQ(OleDateToYmd(c.date, &year, &month, &day), c.ok) << c.date;
        if (c.ok) {
            EXPECT_EQ(year, c.year) << c.date;
            EXPECT_EQ(month, c.month) << c.date;
            EXPECT_EQ(day, c.day) << c.date;
        } else {
            EXPECT_EQ(year, -7) << c.date;  // nothing filled in
        }
    }
}

// Every day of the range both routines take reads back as itself.
TEST(CatchboxVcardOleDateToYmd, EveryDayOfTheRangeRoundTrips) {
    int failures = 0;
    // About 3.6 million days are tried; the loop stops after five failures so that a systematic
    // error does not flood the output.
    for (long serial = -657434; serial <= 2958465 && failures < 5; ++serial) {
        int year = 0, month = 0, day = 0;
        DATE back = 0;
        // Evaluation stops at the first step that fails, so a `back` of 0 in the message can mean
        // that YmdToOleDate() was not reached.
        if (!OleDateToYmd(static_cast<DATE>(serial), &year, &month, &day) || !YmdToOleDate(year, month, day, &back) ||
            back != static_cast<DATE>(serial)) {
            ADD_FAILURE() << serial << " -> " << year << "-" << month << "-" << day << " -> " << back;
            ++failures;
        }
    }
}

}  // namespace
