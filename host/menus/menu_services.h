// What the menu service offers the host's other services and the test
// driver: who answers pop-up menus, and menus read without messages.
#pragma once

#include <windows.h>

#include <functional>

#include "menus/menu_store.h"

namespace host {

// A pop-up menu shown to the user: its owner and items as they are when
// it is shown (after WM_INITMENUPOPUP).
struct PopupMenuRequest {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    UINT flags = 0;
    POINT at{};
    std::vector<menus::MenuSnapshotItem> items;
};
// Answers a pop-up menu with the command chosen, or 0 to dismiss it. A
// command that is not an enabled item of the menu dismisses it too (a
// user cannot choose a grayed item). Null restores the default: every
// pop-up menu is dismissed.
using PopupMenuHandler = std::function<UINT(const PopupMenuRequest&)>;
void SetPopupMenuHandler(PopupMenuHandler handler);

}  // namespace host
