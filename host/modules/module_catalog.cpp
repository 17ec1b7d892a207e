/*
 * Builds the list of programs, applet libraries and add-ins by opening the libraries on the module
 * search path and testing each for the entry points in a small table. The folders are walked in
 * the loader's order, and the result is sorted at the end because directory order is unspecified.
 */
#include "modules/module_catalog.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "modules/module_table.h"
#include "posix/shared_object.h"

namespace host {
namespace {

struct KindEntry {
    ModuleKind kind;
    const char* entry;
    const char16_t* extension;
};
// Tried in turn for each library: a "Peerview.so" exporting both WinMain and CPlApplet gives
// "Peerview.exe" and "Peerview.cpl".
constexpr KindEntry kKinds[] = {
    {ModuleKind::kProgram, "WinMain", u".exe"},
    {ModuleKind::kApplets, "CPlApplet", u".cpl"},
    {ModuleKind::kAddin, "CePimCommand", u".dll"},
};

bool IsDeviceModuleFile(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    return file.extension() == ".so" && name.rfind("lib", 0) != 0;
}

}  // namespace

std::vector<DeviceModule> ListDeviceModules() {
    std::vector<DeviceModule> found;
    std::set<std::string> seen;  // a stem found earlier in the search path wins, as the loader's
    for (const std::filesystem::path& folder : ModuleSearchPath()) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (!entry.is_regular_file(ec) || !IsDeviceModuleFile(entry.path())) continue;
            const std::string stem = entry.path().stem().string();
            // The stem is recorded before the file is opened, so an earlier file that fails to
            // open still hides a later one.
            if (!seen.insert(stem).second) continue;
            posix::SharedObject code = posix::SharedObject::Open(entry.path(), nullptr);
            if (!code.Valid()) continue;
            for (const KindEntry& kind : kKinds)
                if (code.OwnExport(kind.entry) != nullptr)
                    found.push_back({std::u16string(stem.begin(), stem.end()) + kind.extension, kind.kind});
        }
    }
    // Kinds compare in the order of the enum, so programs come first.
    std::sort(found.begin(), found.end(), [](const DeviceModule& a, const DeviceModule& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.name < b.name;
    });
    return found;
}

}  // namespace host
