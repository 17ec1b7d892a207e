// The device manager: loads stream drivers from the registry, names their
// devices ("HGW1:"), and routes CreateFile, ReadFile, WriteFile,
// SetFilePointer, DeviceIoControl and CloseHandle to their entry points.
// Driver entry points run inside the device manager's process ("device.exe"),
// so GetOwnerProcess tells a driver which process called it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "devices/hooks/active_device.h"

namespace host {

// Starts the device manager (idempotent): installs the device-name handler
// for CreateFileW and registers the host's own drivers (the LGX device).
void StartDeviceManager();

// Loads every driver under HKLM\Drivers\BuiltIn in Order (then name) order,
// skipping keys flagged DEVFLAGS_NOLOAD. Returns the number loaded; drivers
// that fail are reported through OutputDebugString, skipped and, when
// `failures` is given, listed there with their error and the host's reason.
struct DriverFailure {
    std::u16string key;  // under HKLM
    DWORD error = 0;
    std::string why;  // the host's own words (e.g. "open /dev/ttyUSB0: No such file or directory"), or empty
};

// A host driver whose Init fails says why in words a person can act on
// (the platform's error code alone cannot name the tty that is missing);
// BootDrivers gives the words to the failure it records.
void NoteDriverFailure(const std::string& why);
int BootDrivers(std::vector<DriverFailure>* failures = nullptr);

// Deactivates every loaded driver, last loaded first.
void ShutdownDrivers();

// The drivers loaded now, in load order.
std::vector<ActiveDevice> ListActiveDevices();

// The id of the device manager's process.
DWORD DeviceManagerProcessId();

}  // namespace host
