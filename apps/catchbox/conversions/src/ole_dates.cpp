#include "ole_dates.h"

namespace {

// Day 0 of OLE dates (1899-12-30) counted like the year arithmetic below.
constexpr long kOleEpoch = 693959;
// 0000-03-01 in the same count.
constexpr long kMarchOfYearZero = 60;
constexpr DATE kFirstOleDay = -657434.0;  // 0100-01-01
constexpr DATE kLastOleDay = 2958465.0;   // 9999-12-31
constexpr DATE kHalfSecond = 0.5 / 86400;

constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeapYear(long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

int YmdToOleDate(int year, int month, int day, DATE* date) {
    // Years below 100 would give dates before the first day OLE readers
    // take, so the card's birthday could never be read back.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1) return 0;
    const bool leap = IsLeapYear(year);
    const int length = kMonthLength[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > length) return 0;
    long days = year * 365L + year / 4 - year / 100 + year / 400 + kDaysBeforeMonth[month - 1] + day;
    if (leap && month <= 2) --days;
    if (date != nullptr) *date = static_cast<DATE>(days - kOleEpoch);
    return 1;
}

int OleDateToYmd(DATE date, int* year, int* month, int* day) {
    if (!(date >= kFirstOleDay && date <= kLastOleDay)) return 0;
    const long serial = static_cast<long>(date > 0 ? date + kHalfSecond : date - kHalfSecond);
    // Days from 0000-03-01 of the proleptic Gregorian calendar, counted in
    // 400-year eras whose years begin in March (February's leap day last).
    const long shifted = serial + kOleEpoch - kMarchOfYearZero;
    const long era = shifted / 146097;
    const long day_of_era = shifted - era * 146097;
    const long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const long month_index = (5 * day_of_year + 2) / 153;  // 0 is March
    const int d = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
    const int m = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
    const int y = static_cast<int>(year_of_era + era * 400 + (m <= 2 ? 1 : 0));
    if (year != nullptr) *year = y;
    if (month != nullptr) *month = m;
    if (day != nullptr) *day = d;
    return 1;
}
