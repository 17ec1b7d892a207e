// Booting and shutting down the simulated handheld of the current device
// root: its registry (the default content on the first run), then the
// drivers listed under HKLM\Drivers\BuiltIn.
#pragma once

#include <string>

#include "devices/device_manager.h"
#include "registry/registry_store.h"

namespace host {

// Writes the default content of a new device (built-in drivers, serial
// ports, the transport's set-up) into the loaded registry.
void WriteDefaultRegistry();

// Boots only the registry: loads it, or gives a new root the device's
// default content (what BootDevice does first). For anything that opens a
// root without booting it.
registry::RegStatus BootDeviceRegistry();

struct BootResult {
    bool ok = false;
    std::string error;  // why the device did not boot (e.g. a corrupt registry, with its line)
    int drivers_loaded = 0;
    std::vector<DriverFailure> failed_drivers;  // built-in drivers that did not load
};

// Boots the device. On a registry that does not load, nothing else starts.
BootResult BootDevice();

// Unloads every driver, then saves and unloads the registry.
std::string ShutdownDevice();

}  // namespace host
