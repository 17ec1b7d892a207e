// OLE Automation dates: days since 1899-12-30 as a double, the fraction the
// time of day. Dates run from 0100-01-01 to 9999-12-31.
#include <oleauto.h>

#include <cmath>

namespace {

constexpr double kFirstDay = -657434.0;  // 0100-01-01
constexpr double kLastDay = 2958465.0;   // 9999-12-31
constexpr int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 of a proleptic Gregorian date, and back
// (H. Hinnant's civil-day algorithms).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of a year.
    y -= m <= 2;
    // Rounds towards minus infinity, which plain division does not: year -1 belongs to era -1, not
    // 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March. December is month 9 in this count, (153 * 9 + 2) / 5 = 275 days in, so
    // 30 December is day 304.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
    z += 719468;
    // The same rounding down as in DaysFromCivil, here for day counts below zero.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Turns the day of the March-based year back into a month: day 30 gives 152 / 153 = 0, March,
    // and day 31 gives 157 / 153 = 1, April.
    const int64_t mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp + (mp < 10 ? 3 : -9);
    *y = yoe + era * 400 + (*m <= 2);
}

// Comes to -25569, so 1970-01-01 is OLE day 25569. Adding it turns an OLE day into a 1970-based
// one and subtracting it does the reverse.
const int64_t kOleEpoch = DaysFromCivil(1899, 12, 30);

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table, so it must already be known to lie between 1 and 12.
int64_t DaysInMonth(int64_t y, int64_t m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

INT VariantTimeToSystemTime(DOUBLE vtime, LPSYSTEMTIME lpSystemTime) {
    // Written as a negated range so that NaN, which fails every comparison, is refused as well.
    // The upper bound is the midnight after the last day, which lets in times during that day.
    if (lpSystemTime == nullptr || !(vtime >= kFirstDay && vtime < kLastDay + 1.0)) return FALSE;
    // The day is the whole part; the time counts forward from its midnight
    // even for negative dates (-1.25 is 1899-12-29 06:00).
    double whole = std::trunc(vtime);
    // Rounded to the nearest second, because a double seldom holds a time of day exactly. The
    // absolute value makes -1.25 and 1.25 both 06:00.
    auto seconds = static_cast<int64_t>(std::llround(std::fabs(vtime - whole) * kSecondsPerDay));
    auto day = static_cast<int64_t>(whole);
    // For 1.999999 the fraction is about 86399.9 seconds, which rounds to 86400 and would
    // otherwise show as hour 24.
    if (seconds >= kSecondsPerDay) {  // rounded up to the next day's midnight
        seconds -= kSecondsPerDay;
        day += 1;
    }
    // Checked again because rounding up late on 9999-12-31 can carry the day past the range.
    if (day > static_cast<int64_t>(kLastDay)) return FALSE;
    int64_t y, m, d;
    CivilFromDays(kOleEpoch + day, &y, &m, &d);
    // The remainder of a negative number is negative, hence the + 7. For OLE day 0 it is -5, and
    // (-5 + 7 + 4) % 7 = 6, a Saturday.
    const int64_t days_since_sunday = ((kOleEpoch + day) % 7 + 7 + 4) % 7;  // 1970-01-01 was a Thursday
    *lpSystemTime = SYSTEMTIME{static_cast<WORD>(y),
                               static_cast<WORD>(m),
                               static_cast<WORD>(days_since_sunday),
                               static_cast<WORD>(d),
                               static_cast<WORD>(seconds / 3600),
                               static_cast<WORD>(seconds / 60 % 60),
                               static_cast<WORD>(seconds % 60),
                               0};
    return TRUE;
}

INT SystemTimeToVariantTime(LPSYSTEMTIME lpSystemTime, DOUBLE* pvtime) {
    if (lpSystemTime == nullptr || pvtime == nullptr) return FALSE;
    const SYSTEMTIME& t = *lpSystemTime;
    // The month is tested before DaysInMonth uses it as an index. The weekday and milliseconds are
    // not looked at.
    if (t.wYear < 100 || t.wYear > 9999 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59) {
        return FALSE;
    }
    const int64_t day = DaysFromCivil(t.wYear, t.wMonth, t.wDay) - kOleEpoch;
    // The fraction moves away from zero before the epoch: 1899-12-29 06:00 is day -1 and becomes
    // -1.25, not -0.75.
    const double fraction = static_cast<double>(t.wHour * 3600 + t.wMinute * 60 + t.wSecond) / kSecondsPerDay;
    *pvtime = day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
    return TRUE;
}
