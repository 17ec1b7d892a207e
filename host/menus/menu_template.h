// Menu and accelerator resources as the resource compiler writes them,
// read into plain trees and tables (their bytes come from outside: every
// read is checked).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host::menus {

struct MenuTemplateItem {
    UINT flags = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_POPUP, MF_MENUBREAK, ... (MF_END removed)
    UINT id = 0;
    std::u16string text;
    std::vector<MenuTemplateItem> children;  // a pop-up item's menu
};

// A standard menu template (version 0): a header, then items, each level
// ending with the item flagged MF_END. Empty when malformed.
std::optional<std::vector<MenuTemplateItem>> ParseMenuTemplate(const uint8_t* bytes, size_t size);

// An accelerator-table resource: 8 bytes an entry (flags, key, command,
// padding), the last flagged 0x80. Empty when malformed.
std::optional<std::vector<ACCEL>> ParseAcceleratorTable(const uint8_t* bytes, size_t size);

}  // namespace host::menus
