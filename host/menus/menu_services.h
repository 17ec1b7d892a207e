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
    // Set for a menu a menu bar or command bar opened: where the handler
    // says the person moved to (Left or Right at the menu's top level)
    // when it answers 0. Null for any other pop-up menu.
    enum class BarStep { kNone, kPrevious, kNext };
    BarStep* bar_step = nullptr;
    // The menu opened as the person moved to it with the keys (its first
    // item is lit then).
    bool reached_by_keys = false;
};
// Answers a pop-up menu with the command chosen, or 0 to dismiss it. A
// command that is not an enabled item of the menu dismisses it too (a
// user cannot choose a grayed item). Null restores the default: every
// pop-up menu is dismissed.
using PopupMenuHandler = std::function<UINT(const PopupMenuRequest&)>;
void SetPopupMenuHandler(PopupMenuHandler handler);

// TrackPopupMenuEx for a menu of a bar: as TrackPopupMenuEx, and `step`
// tells whether the person left the menu for its neighbour in the bar. On
// the way in, `step` says whether the person came from a neighbour.
BOOL TrackBarPopupMenu(HMENU menu, UINT flags, POINT at, HWND owner, PopupMenuRequest::BarStep* step);

}  // namespace host
