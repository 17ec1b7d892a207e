// A device the device manager has loaded, as its active key records it:
// shared by the device manager (device_manager.h) and the test hooks
// (host_testing/device_rig.h).
#pragma once

#include <windows.h>

#include <string>

namespace host {

struct ActiveDevice {
    std::u16string name;        // "HGW1:"
    std::u16string device_key;  // "Drivers\BuiltIn\Stackgate"
    std::u16string active_key;  // "Drivers\Active\02"
    HANDLE handle = nullptr;    // for DeactivateDevice
};

}  // namespace host
