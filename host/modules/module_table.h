// The module table: device module names ("Stackgate.dll", "Peerview.exe")
// mapped to the shared libraries built for them, plus modules the host
// itself provides in process (such as the LGX device's driver).
#pragma once

#include <windows.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

namespace resources {
class ResourceSet;
}

// Exports of a module the host implements itself, by name.
using BuiltinExports = std::map<std::string, void*>;

// Makes `name` ("lgx.dll") loadable, with these exports and no file.
void RegisterBuiltinModule(const std::u16string& name, BuiltinExports exports);

// Folders searched for "<base name>.so". The default is the folder holding
// the host library (the build's bin folder); HANDHELD_MODULE_PATH (a
// colon-separated list) is searched first.
std::vector<std::filesystem::path> ModuleSearchPath();

// The host file for a device module name, when one exists.
std::filesystem::path FindModuleFile(const std::u16string& device_name);
// The same for another file of the module ("<base name>.res").
std::filesystem::path FindModuleFileWithExtension(const std::u16string& device_name, const std::string& extension);

// A loaded module's resources (read from "<base name>.res" beside its
// library when it was loaded); null when it has none.
std::shared_ptr<const resources::ResourceSet> ModuleResources(HMODULE module);
bool IsLoadedModule(HMODULE module);
// Replaces a loaded module's resources (a test hook). False when the
// handle names no module.
bool SetModuleResources(HMODULE module, std::shared_ptr<const resources::ResourceSet> resources);

// The device name of a loaded module ("Stackgate.dll"), or empty.
std::u16string ModuleDeviceName(HMODULE module);

// Records the program module of a process (for GetModuleHandle(NULL) and
// GetModuleFileName(NULL)); null forgets it (the process ended).
void SetProcessModule(DWORD process_id, HMODULE module);

// The last component of a device path ("\Windows\x.dll" gives "x.dll").
std::u16string ModuleBaseName(const std::u16string& path);

}  // namespace host
