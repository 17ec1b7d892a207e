// Test driving of resources: a loaded module's resources swapped for the
// contents of another .res file (e.g. a resource library in another
// language, or a malformed one).
#pragma once

#include <windows.h>

#include <filesystem>

namespace host_testing {

// False when `module` is not loaded or `res_file` is missing or malformed.
bool ReplaceModuleResources(HMODULE module, const std::filesystem::path& res_file);

// The build's bin folder, where modules and their .res files lie.
std::filesystem::path ModuleFolder();

}  // namespace host_testing
