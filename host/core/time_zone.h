// The device's time zone and the offset between UTC and local time.
#pragma once

#include <windows.h>

#include <cstdint>

namespace host {

// The device's zone (UTC until one is stored).
TIME_ZONE_INFORMATION DeviceTimeZone();
bool StoreDeviceTimeZone(const TIME_ZONE_INFORMATION& zone);

struct ZoneOffset {
    int64_t bias_minutes = 0;  // UTC = local + bias
    DWORD id = TIME_ZONE_ID_UNKNOWN;
};

// The offset `zone` gives at `utc_ticks` (FILETIME units).
ZoneOffset OffsetAt(const TIME_ZONE_INFORMATION& zone, uint64_t utc_ticks);

}  // namespace host
