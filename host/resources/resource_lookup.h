// Lookups in a module's resources for the host's own services (menus,
// accelerators, dialogs, GDI's bitmaps and icons).
#pragma once

#include <windows.h>

#include <memory>

#include "resources/res_file.h"

namespace host::resources {

struct Found {
    std::shared_ptr<const ResourceSet> set;  // keeps `entry` alive
    const ResourceEntry* entry = nullptr;
    DWORD error = ERROR_SUCCESS;
};

// `module` null: the calling process's program.
Found FindInModule(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language = 0);

// A string of a module's string table, without its terminator.
struct StringSlot {
    LPCWSTR text = nullptr;
    size_t length = 0;
    std::shared_ptr<const ResourceSet> set;
};
StringSlot FindString(HMODULE module, UINT id);

}  // namespace host::resources
