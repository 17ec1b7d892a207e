// Test driving of the device's locale, time zone and wall clock.
#pragma once

#include <windows.h>

#include <string>

namespace host_testing {

// The device's user and system locale while alive; restored afterwards.
class ScopedLocale {
public:
    explicit ScopedLocale(LCID locale);
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    ~ScopedLocale();

private:
    LCID user_, system_;
};

// The device's time zone while alive; restored afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const TIME_ZONE_INFORMATION& zone);
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
    ~ScopedTimeZone();

private:
    TIME_ZONE_INFORMATION previous_;
};

// Two zones with daylight saving, by their rules since 2007:
// Pacific (UTC-8, daylight from the second Sunday in March 2:00 to the first
// Sunday in November 2:00) and Central Europe (UTC+1, daylight from the last
// Sunday in March 2:00 to the last Sunday in October 3:00).
TIME_ZONE_INFORMATION PacificTimeZone();
TIME_ZONE_INFORMATION CentralEuropeTimeZone();

// The device's wall clock (UTC) at `utc` while alive, running on from there;
// the host's time again afterwards.
class ScopedSystemTime {
public:
    explicit ScopedSystemTime(const SYSTEMTIME& utc);
    ScopedSystemTime(const ScopedSystemTime&) = delete;
    ScopedSystemTime& operator=(const ScopedSystemTime&) = delete;
    ~ScopedSystemTime();
};

// What programs wrote with OutputDebugStringW since the last clear.
std::u16string DebugOutput();
void ClearDebugOutput();

}  // namespace host_testing
