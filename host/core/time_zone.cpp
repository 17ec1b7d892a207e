// Time zones with daylight saving rules, kept in the device's registry.
#include "core/time_zone.h"

#include "core/win_result.h"

namespace host {
namespace {

constexpr const WCHAR* kKey = u"Time";
constexpr const WCHAR* kValue = u"TimeZoneInformation";
// FILETIME ticks are 100 ns: 60 s * 10,000,000.
constexpr int64_t kTicksPerMinute = 600000000LL;

uint64_t ToTicks(const FILETIME& ft) { return (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime; }

// The fallback zone: biases and transition months stay zero, so OffsetAt gives bias 0 and
// TIME_ZONE_ID_UNKNOWN for it.
TIME_ZONE_INFORMATION Utc() {
    TIME_ZONE_INFORMATION zone{};
    constexpr char16_t kName[] = u"Coordinated Universal Time";
    static_assert(sizeof(kName) <= sizeof(zone.StandardName));
    wmemcpy(zone.StandardName, kName, std::size(kName));
    wmemcpy(zone.DaylightName, kName, std::size(kName));
    return zone;
}

// A zero month marks a missing transition. One without the other cannot bound a daylight period,
// so both are required.
bool HasDaylightSaving(const TIME_ZONE_INFORMATION& zone) {
    return zone.DaylightDate.wMonth != 0 && zone.StandardDate.wMonth != 0;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The local time (FILETIME units) a transition falls on in `year`, or false
// when the rule does not apply that year or is malformed.
bool TransitionIn(int year, const SYSTEMTIME& rule, uint64_t* local_ticks) {
    if (rule.wMonth < 1 || rule.wMonth > 12 || rule.wHour > 23 || rule.wMinute > 59) return false;
    SYSTEMTIME at{};
    at.wYear = static_cast<WORD>(year);
    at.wMonth = rule.wMonth;
    // A nonzero year makes the rule a single date in that year. With zero it recurs yearly, and
    // wDay is the occurrence (1 to 5) of wDayOfWeek in the month.
    if (rule.wYear != 0) {
        if (rule.wYear != year) return false;
        at.wDay = rule.wDay;
    } else {
        if (rule.wDay < 1 || rule.wDay > 5 || rule.wDayOfWeek > 6) return false;
        SYSTEMTIME first = at;
        first.wDay = 1;
        FILETIME ft;
        // SystemTimeToFileTime ignores wDayOfWeek, so the trip there and back fills in the weekday
        // of the 1st.
        if (!SystemTimeToFileTime(&first, &ft) || !FileTimeToSystemTime(&ft, &first)) return false;
        // Second Sunday of March 2024 (wDayOfWeek 0, wDay 2): the 1st is a Friday (5), so 1 + (0 +
        // 7 - 5) % 7 + 7 = 10. Adding 7 inside the brackets keeps the remainder from going
        // negative.
        int day = 1 + (rule.wDayOfWeek + 7 - first.wDayOfWeek) % 7 + (rule.wDay - 1) * 7;
        while (day > DaysIn(year, rule.wMonth)) day -= 7;  // occurrence 5: the last
        at.wDay = static_cast<WORD>(day);
    }
    at.wHour = rule.wHour;
    at.wMinute = rule.wMinute;
    at.wSecond = rule.wSecond;
    FILETIME ft;
    // Also rejects what was not checked above, such as an absolute date of 30 February or a second
    // of 60.
    if (!SystemTimeToFileTime(&at, &ft)) return false;
    *local_ticks = ToTicks(ft);
    return true;
}

}  // namespace

TIME_ZONE_INFORMATION DeviceTimeZone() {
    TIME_ZONE_INFORMATION zone{};
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, 0, &key) != ERROR_SUCCESS) return Utc();
    DWORD type = 0, size = sizeof(zone);
    const LONG rc = RegQueryValueExW(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(&zone), &size);
    RegCloseKey(key);
    // The value must be exactly one whole structure; a shorter one would leave the rest of the
    // zone zeroed.
    if (rc != ERROR_SUCCESS || type != REG_BINARY || size != sizeof(zone)) return Utc();
    // Names come from outside bytes: always terminated.
    zone.StandardName[31] = 0;
    zone.DaylightName[31] = 0;
    return zone;
}

bool StoreDeviceTimeZone(const TIME_ZONE_INFORMATION& zone) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG rc = RegSetValueExW(key, kValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&zone), sizeof(zone));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

ZoneOffset OffsetAt(const TIME_ZONE_INFORMATION& zone, uint64_t utc_ticks) {
    // Biases are minutes to add to local time to get UTC: Bias -60, StandardBias 0 and
    // DaylightBias -60 give -60 and -120.
    const int64_t standard = int64_t{zone.Bias} + zone.StandardBias;
    const int64_t daylight = int64_t{zone.Bias} + zone.DaylightBias;
    if (!HasDaylightSaving(zone)) return {standard, TIME_ZONE_ID_UNKNOWN};
    // The year as local standard time sees it.
    FILETIME local_ft{};
    // Unsigned arithmetic wraps, so a negative bias adds: -60 minutes moves the time
    // 36,000,000,000 ticks later.
    const uint64_t local = utc_ticks - static_cast<uint64_t>(standard * kTicksPerMinute);
    local_ft.dwLowDateTime = static_cast<DWORD>(local);
    local_ft.dwHighDateTime = static_cast<DWORD>(local >> 32);
    SYSTEMTIME st{};
    if (!FileTimeToSystemTime(&local_ft, &st)) return {standard, TIME_ZONE_ID_STANDARD};
    uint64_t start = 0, end = 0;
    // An absolute rule for another year ends up here too, so such a zone stays on standard time
    // outside its year.
    if (!TransitionIn(st.wYear, zone.DaylightDate, &start) || !TransitionIn(st.wYear, zone.StandardDate, &end))
        return {standard, TIME_ZONE_ID_STANDARD};
    // Daylight saving starts at a standard-time instant and ends at a
    // daylight-time instant.
    start += static_cast<uint64_t>(standard * kTicksPerMinute);
    // With biases -60 and -120, a start at 02:00 and an end at 03:00 local both become 01:00 UTC.
    end += static_cast<uint64_t>(daylight * kTicksPerMinute);
    // The start instant counts as daylight, the end instant does not. When the start falls later
    // in the year than the end, daylight covers both ends of the calendar year, hence the `||`.
    const bool in_daylight = start < end ? (utc_ticks >= start && utc_ticks < end)   // northern
                                         : (utc_ticks >= start || utc_ticks < end);  // southern
    return in_daylight ? ZoneOffset{daylight, TIME_ZONE_ID_DAYLIGHT} : ZoneOffset{standard, TIME_ZONE_ID_STANDARD};
}

}  // namespace host

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation) {
    if (lpTimeZoneInformation == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, TIME_ZONE_ID_INVALID);
    *lpTimeZoneInformation = host::DeviceTimeZone();
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return host::OffsetAt(*lpTimeZoneInformation, host::ToTicks(now)).id;
}

BOOL SetTimeZoneInformation(const TIME_ZONE_INFORMATION* lpTimeZoneInformation) {
    if (lpTimeZoneInformation == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    // Any store failure is reported as ERROR_ACCESS_DENIED; the registry's own code is dropped.
    return host::StoreDeviceTimeZone(*lpTimeZoneInformation) ? TRUE : host::Fail(ERROR_ACCESS_DENIED);
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZone, const SYSTEMTIME* lpUniversalTime,
                                     LPSYSTEMTIME lpLocalTime) {
    if (lpUniversalTime == nullptr || lpLocalTime == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    const TIME_ZONE_INFORMATION zone = lpTimeZone != nullptr ? *lpTimeZone : host::DeviceTimeZone();
    FILETIME utc;
    if (!SystemTimeToFileTime(lpUniversalTime, &utc)) return FALSE;
    // The offset is looked up at the UTC instant, so the local hour repeated when daylight ends
    // converts without ambiguity.
    const uint64_t ticks = host::ToTicks(utc);
    const uint64_t local =
        ticks - static_cast<uint64_t>(host::OffsetAt(zone, ticks).bias_minutes * host::kTicksPerMinute);
    FILETIME local_ft;
    local_ft.dwLowDateTime = static_cast<DWORD>(local);
    local_ft.dwHighDateTime = static_cast<DWORD>(local >> 32);
    return FileTimeToSystemTime(&local_ft, lpLocalTime);
}
