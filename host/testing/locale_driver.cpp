/*
 * Puts the locale, time zone or clock into a chosen state for a test and takes it back afterwards.
 * The locale and time zone objects save the present value before they store the new one, so nested
 * ones must end in reverse order. The clock object saves nothing: its end resets the wall clock.
 */
#include "host_testing/locale_driver.h"

#include "core/debug_output.h"
#include "core/system_time.h"
#include "core/time_zone.h"

namespace host_testing {
namespace {

TIME_ZONE_INFORMATION Zone(LONG bias, const char16_t* standard, SYSTEMTIME standard_date, const char16_t* daylight,
                           SYSTEMTIME daylight_date) {
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = bias;
    wcsncpy_s(zone.StandardName, 32, standard, _TRUNCATE);
    zone.StandardDate = standard_date;
    wcsncpy_s(zone.DaylightName, 32, daylight, _TRUNCATE);
    zone.DaylightDate = daylight_date;
    // Added to Bias while daylight time holds: for a Bias of 480 that gives 420 minutes, seven
    // hours behind UTC.
    zone.DaylightBias = -60;
    return zone;
}

// A yearly rule: month, day of the week (0 Sunday), occurrence (5 the last), hour.
SYSTEMTIME Rule(WORD month, WORD day_of_week, WORD occurrence, WORD hour) {
    SYSTEMTIME t{};
    // The year stays 0, which marks the date as a yearly rule and not one fixed day.
    t.wMonth = month;
    t.wDayOfWeek = day_of_week;
    t.wDay = occurrence;
    t.wHour = hour;
    return t;
}

}  // namespace

ScopedLocale::ScopedLocale(LCID locale) : user_(GetUserDefaultLCID()), system_(GetSystemDefaultLCID()) {
    SetUserDefaultLCID(locale);
    SetSystemDefaultLCID(locale);
}

ScopedLocale::~ScopedLocale() {
    SetUserDefaultLCID(user_);
    SetSystemDefaultLCID(system_);
}

ScopedTimeZone::ScopedTimeZone(const TIME_ZONE_INFORMATION& zone) : previous_(host::DeviceTimeZone()) {
    host::StoreDeviceTimeZone(zone);
}

ScopedTimeZone::~ScopedTimeZone() { host::StoreDeviceTimeZone(previous_); }

TIME_ZONE_INFORMATION PacificTimeZone() {
    return Zone(480, u"Pacific Standard Time", Rule(11, 0, 1, 2), u"Pacific Daylight Time", Rule(3, 0, 2, 2));
}

TIME_ZONE_INFORMATION CentralEuropeTimeZone() {
    // Both changes fall at 01:00 UTC: 2:00 local in March, one hour ahead of UTC, and 3:00 in
    // October, two hours ahead.
    return Zone(-60, u"W. Europe Standard Time", Rule(10, 0, 5, 3), u"W. Europe Daylight Time", Rule(3, 0, 5, 2));
}

ScopedSystemTime::ScopedSystemTime(const SYSTEMTIME& utc) { SetSystemTime(&utc); }

ScopedSystemTime::~ScopedSystemTime() { host::ResetWallClock(); }

std::u16string DebugOutput() { return host::CapturedDebugOutput(); }
void ClearDebugOutput() { host::ClearDebugOutput(); }

}  // namespace host_testing
