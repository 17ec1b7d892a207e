/*
 * Keeps the device's wall clock as the host's system clock plus one settable offset, and converts
 * between FILETIME tick counts and calendar fields. Reads go from RealNowTicks through
 * GetSystemTimeAsFileTime, which adds the offset, and then to GetSystemTime, GetLocalTime and the
 * zone lookup. SetLocalTime turns its argument into UTC and hands over to SetSystemTime, which
 * stores the offset that ResetWallClock clears. The performance counter runs on the steady clock,
 * so setting the wall clock does not move it.
 */
#include <windows.h>

#include <atomic>
#include <chrono>

#include "core/system_time.h"
#include "core/time_zone.h"
#include "core/win_result.h"

// Wall-clock time. FILETIME counts 100 ns units since 1601-01-01 UTC.
namespace {

// The 134774 days from 1601-01-01 to 1970-01-01, times 86400 seconds, times 10000000 ticks.
constexpr ULONGLONG kUnixEpochAsFileTime = 116444736000000000ULL;
constexpr ULONGLONG kTicksPerSecond = 10000000ULL;

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
ULONGLONG ToTicks(const FILETIME* ft) { return (ULONGLONG{ft->dwHighDateTime} << 32) | ft->dwLowDateTime; }

void FromTicks(ULONGLONG ticks, LPFILETIME ft) {
    ft->dwLowDateTime = static_cast<DWORD>(ticks);
    ft->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

// Days from 1970-01-01 for a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day is the last day of its year. 2000-02-29 belongs
    // to year 1999 here and comes out as day 11016.
    y -= m <= 2;
    // Rounds down for negative years too: y = -1 gives era -1 and yoe 399, so yoe stays in 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March to July have 31, 30, 31, 30, 31 days, 153 in all, and the pattern repeats from August.
    // April starts at (153 + 2) / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. 719468 is the distance from 0000-03-01 to 1970-01-01.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil, by way of the same March-based years: z = 0 gives yoe 369, doy 306 and
// mp 10, which is 1970-01-01.
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections keep leap days in the year they end. For doe = 1460 a plain division by 365
    // gives year 4, but (1460 - 1) / 365 gives 3.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

// How far the device's wall clock is set from the host's (SetSystemTime).
std::atomic<int64_t> g_wall_offset_ticks{0};

// Leaves out the device's offset, since SetSystemTime measures the new offset against this value.
int64_t RealNowTicks() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<int64_t>(kUnixEpochAsFileTime) +
           std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

// The zone's offset in force now, in FILETIME units (UTC = local + offset).
int64_t CurrentBiasTicks() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // A zone with a bias of 300 minutes gives 180000000000 ticks.
    return host::OffsetAt(host::DeviceTimeZone(), ToTicks(&now)).bias_minutes * 60 *
           static_cast<int64_t>(kTicksPerSecond);
}

}  // namespace

void GetSystemTimeAsFileTime(LPFILETIME ft) {
    FromTicks(static_cast<ULONGLONG>(RealNowTicks() + g_wall_offset_ticks), ft);
}

void host::ResetWallClock() { g_wall_offset_ticks = 0; }

// Stores a difference and not a time, so the clock keeps running: set to 15:00 when the host is at
// 12:00, it reads 15:10 when the host reaches 12:10. A second call replaces the offset, as it is
// measured from the host's time.
BOOL SetSystemTime(const SYSTEMTIME* st) {
    FILETIME ft;
    if (st == nullptr || !SystemTimeToFileTime(st, &ft)) return host::Fail(ERROR_INVALID_PARAMETER);
    g_wall_offset_ticks = static_cast<int64_t>(ToTicks(&ft)) - RealNowTicks();
    return TRUE;
}

BOOL SetLocalTime(const SYSTEMTIME* st) {
    FILETIME local, utc;
    if (st == nullptr || !SystemTimeToFileTime(st, &local) || !LocalFileTimeToFileTime(&local, &utc))
        return host::Fail(ERROR_INVALID_PARAMETER);
    SYSTEMTIME utc_st;
    FileTimeToSystemTime(&utc, &utc_st);
    return SetSystemTime(&utc_st);
}

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
    if (ft == nullptr || st == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    ULONGLONG ticks = ToTicks(ft);
    // Values from 2^63 up would turn negative in the signed arithmetic below.
    if (ticks >= 0x8000000000000000ULL) return host::Fail(ERROR_INVALID_PARAMETER);
    int64_t unix_ticks = static_cast<int64_t>(ticks) - static_cast<int64_t>(kUnixEpochAsFileTime);
    // Rounds down so that times before 1970 keep a remainder of zero or more. One tick before the
    // epoch gives second -1 with rem 9999999, then day -1 with sod 86399: 1969-12-31 23:59:59.999.
    int64_t seconds = unix_ticks >= 0 ? unix_ticks / 10000000 : (unix_ticks - 9999999) / 10000000;
    int64_t rem = unix_ticks - seconds * 10000000;
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t sod = seconds - days * 86400;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, &y, &m, &d);
    // Every FILETIME below 2^63 converts, up to 30828-09-14 02:48:05.477.
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    // days % 7 lies in -6..6, and 11 is Thursday's 4 plus 7 to keep the sum positive. Day -1 gives
    // 10 % 7 = 3, a Wednesday.
    st->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
    st->wHour = static_cast<WORD>(sod / 3600);
    st->wMinute = static_cast<WORD>((sod / 60) % 60);
    st->wSecond = static_cast<WORD>(sod % 60);
    st->wMilliseconds = static_cast<WORD>(rem / 10000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
    if (st == nullptr || ft == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (st->wYear % 4 == 0 && st->wYear % 100 != 0) || st->wYear % 400 == 0;
    // The month is checked before it indexes kDays. The year limits keep the tick count from going
    // below zero or reaching 2^63. wDayOfWeek is ignored.
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wDay > kDays[st->wMonth - 1] + (st->wMonth == 2 && leap ? 1 : 0) || st->wHour > 23 || st->wMinute > 59 ||
        st->wSecond > 59 || st->wMilliseconds > 999)
        return host::Fail(ERROR_INVALID_PARAMETER);
    int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
    int64_t seconds = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
    int64_t ticks = seconds * 10000000 + st->wMilliseconds * 10000LL + static_cast<int64_t>(kUnixEpochAsFileTime);
    FromTicks(static_cast<ULONGLONG>(ticks), ft);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* ft, LPFILETIME local) {
    if (ft == nullptr || local == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    // Unsigned arithmetic wraps modulo 2^64, so subtracting a negative bias adds its size. The
    // bias is the one in force now, whatever date is being converted.
    FromTicks(ToTicks(ft) - static_cast<ULONGLONG>(CurrentBiasTicks()), local);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, LPFILETIME ft) {
    if (ft == nullptr || local == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    FromTicks(ToTicks(local) + static_cast<ULONGLONG>(CurrentBiasTicks()), ft);
    return TRUE;
}

// Compares instead of subtracting, as a 64-bit difference may not fit in a LONG. Both pointers
// must be non-null.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
    ULONGLONG x = ToTicks(a), y = ToTicks(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

void GetSystemTime(LPSYSTEMTIME st) {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToSystemTime(&ft, st);
}

void GetLocalTime(LPSYSTEMTIME st) {
    FILETIME ft, local;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToLocalFileTime(&ft, &local);
    FileTimeToSystemTime(&local, st);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
    if (counter == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    // Counts microseconds, which has to agree with the 1000000 per second that
    // QueryPerformanceFrequency reports.
    counter->QuadPart =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    frequency->QuadPart = 1000000;
    return TRUE;
}
