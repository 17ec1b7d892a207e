// The fifteen values of a device key and how each fills a DeviceRecord
// field: written in a fixed order, read back by name whatever their order,
// letter case or type.
#pragma once

#include <windows.h>

#include "peerstore.h"

namespace peerstore {

// Writes the fifteen values to an open key, in the record's stored order.
void WriteRecordValues(HKEY key, const DeviceRecord& record);

// Fills the fields of `record` whose values the open key holds; the others
// keep what they had. Names are read whole, a value too large for its field
// is cut to it, and short data never picks up bytes of another value.
void ReadRecordValues(HKEY key, DeviceRecord& record);

}  // namespace peerstore
