// The picker's search, through the stack's own interfaces: an inquiry and a
// name request per device over the host-controller-manager link, and, when
// a service is asked for, an SDP search of each device for a record of that
// class with its RFCOMM channel.
#pragma once

#include <windows.h>

#include <vector>

#include "device_list.h"

namespace quorl {

struct SearchRequest {
    DWORD classFilter = 0;   // QR_CLASS_* bits, 0: every device
    DWORD serviceClass = 0;  // UUID16 of the service the device must offer, 0: none
};

// The devices in inquiry order that pass the filter (and offer the service,
// its channel filled in). 0, QR_ERR_STACK_DOWN or QR_ERR_SEARCH_FAILED.
DWORD SearchDevices(const SearchRequest& request, std::vector<Candidate>* found);

// The RFCOMM channel of the device's first record of the service class, 0
// when it has none or cannot be asked.
BYTE FindServiceChannel(const CBdAddress& device, WORD serviceClass);

// 0 when the stack runs and takes this library as a client, else
// QR_ERR_STACK_DOWN (or the stack's error).
DWORD StackUsable();

// Sets the local device's scan enable through the stack (bit 0 inquiry
// scan, bit 1 page scan); 0 or the stack's error.
DWORD WriteScanEnable(BYTE scan);

}  // namespace quorl
