// Menus as objects of the handle table. One lock guards every menu's
// items; it is never held while a window procedure or outside code runs.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/handles.h"

namespace host::menus {

struct MenuItem {
    UINT type = MFT_STRING;  // MFT_* (MFT_SEPARATOR, MFT_RADIOCHECK, ...)
    UINT state = 0;          // MFS_* (MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HILITE, MF_DEFAULT)
    UINT id = 0;
    HMENU submenu = nullptr;
    std::u16string text;
    ULONG_PTR data = 0;
};

class Menu : public KernelObject {
public:
    explicit Menu(bool popup) : popup(popup) {}
    const char* TypeName() const override { return "menu"; }
    const bool popup;
    std::vector<MenuItem> items;  // guarded by MenuLock()
};

std::mutex& MenuLock();
using MenuGuard = std::lock_guard<std::mutex>;

HMENU NewMenu(bool popup);
std::shared_ptr<Menu> FindMenu(HMENU menu);

// An item found by position (MF_BYPOSITION) or by command, searched
// through the pop-up menus too. Call under MenuLock().
struct ItemRef {
    std::shared_ptr<Menu> menu;
    size_t index = 0;
    MenuItem& item() const { return menu->items[index]; }
};
std::optional<ItemRef> FindItem(HMENU menu, UINT item, UINT flags);

// Whether `inner` is `outer` or one of its pop-up menus (to refuse a menu
// that would hold itself). Call under MenuLock().
bool Contains(HMENU outer, HMENU inner);

// Destroys a menu and its pop-up menus; false when `menu` is no menu.
bool DestroyTree(HMENU menu);

// A menu's items, copied (for the pop-up handler and the test driver).
struct MenuSnapshotItem {
    MenuItem item;
    std::vector<MenuSnapshotItem> children;
};
std::vector<MenuSnapshotItem> SnapshotMenu(HMENU menu);

}  // namespace host::menus
