/*
 * Replaces a module's resources with those read from a file, and gives the last folder of the
 * module search path.
 */
#include "host_testing/resource_driver.h"

#include "modules/module_table.h"
#include "resources/resource_files.h"

namespace host_testing {

bool ReplaceModuleResources(HMODULE module, const std::filesystem::path& res_file) {
    auto set = host::resources::ReadResourceFile(res_file);
    // A null set stops here, before the module is touched.
    return set && host::SetModuleResources(module, set);
}

std::filesystem::path ModuleFolder() {
    auto path = host::ModuleSearchPath();
    return path.empty() ? std::filesystem::path() : path.back();
}

}  // namespace host_testing
