// What the tests, the fuzz target and the benchmark share: the driver's
// registry key, loading the driver through the device manager, and the
// stand-in stack's test control.
#pragma once

#include <windows.h>

#include "stack_control.h"

namespace sgtest {

// The driver's key, as the default registry carries it.
inline constexpr const char16_t* kDriverKey = u"Drivers\\BuiltIn\\Stackgate";

// Writes the key: Dll "Stackgate.dll", Prefix "HGW", Index 1, ClientInfo 0.
bool WriteDriverKey();
// Starts the device manager, writes the key and activates the driver;
// the device handle, or null.
HANDLE LoadStackgate();
// Corvex's HostStackControl; null when the stack has none.
stack_control::IStackControl* StackControl();
// A handle on "HGW1:" opened as a client opens it.
HANDLE OpenStackgate();

}  // namespace sgtest
