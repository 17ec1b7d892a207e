// What the device holds, as its Start menu shows it: the programs, the
// control-panel libraries and the personal information manager's command
// add-ins among the modules of the module search path, each by the device
// name its kind gives it ("Peerview.exe", "Beampanel.cpl", "Pitchbox.dll").
#pragma once

#include <string>
#include <vector>

namespace host {

enum class ModuleKind {
    kProgram,  // exports WinMain
    kApplets,  // exports CPlApplet
    kAddin,    // exports CePimCommand
};

struct DeviceModule {
    std::u16string name;  // the device name, with the extension of its kind
    ModuleKind kind;
};

// The device's modules of these kinds, sorted by kind then name. Each file
// is mapped only to read its exports (no DllMain runs) and let go again;
// host and system libraries ("lib*.so") are not device modules. A module
// exporting more than one entry is listed under each.
std::vector<DeviceModule> ListDeviceModules();

}  // namespace host
