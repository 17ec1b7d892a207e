// Record reading shared by the favourites and the name lookup.
#pragma once

#include "peerstore.h"

namespace peerstore {

// Clears `record`, sets its address and reads the device's key: false when
// the address is not one or the device has no record.
bool ReadKnownDevice(LPCWSTR address, DeviceRecord& record);

}  // namespace peerstore
