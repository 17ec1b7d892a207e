// Bytes read as a menu template and as an accelerator table; a template
// that reads well is built into a menu and destroyed again.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "menus/menu_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::menus::ParseAcceleratorTable(data, size);
    auto items = host::menus::ParseMenuTemplate(data, size);
    if (!items) return 0;
    // LoadMenuIndirect reads the same bytes as far as their items go.
    HMENU menu = LoadMenuIndirectW(data);
    if (menu == nullptr) __builtin_trap();
    DestroyMenu(menu);
    return 0;
}
