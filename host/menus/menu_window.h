// The menu window: a program's pop-up menu (a menu bar's, a context menu)
// drawn as a window at its place, where the stylus chooses an item. The live
// screen answers every pop-up menu with it; pictures show it too. A tap off the menu, or
// Escape, dismisses it; an item with a pop-up menu of its own opens that one
// in its place. The keys work as on the device: Up and Down move the
// highlight over the items that can be chosen, round the ends; Right or
// Enter opens a pop-up menu, Left or Escape closes it; Enter chooses; an
// item's mnemonic (the letter after '&') chooses it. In a menu of a menu bar
// or command bar, Left and Right at the top level open the neighbouring menu.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "menus/menu_services.h"

namespace host {

// Called on the menu's thread once the window is shown and painted: a test
// looks at it (a picture) and may answer for the person (a command, or 0
// to dismiss), or leave the menu to the person (nullopt).
using MenuWindowShown = std::function<std::optional<UINT>(HWND window)>;

// Shows the menu on the calling (the program's) thread and serves its
// messages until the person chose an item (its command) or dismissed the
// menu (0); `shown` (may be null) looks at it first.
UINT ShowMenuWindow(const PopupMenuRequest& request, const MenuWindowShown& shown);
// The pop-up menu handler of a screen a person uses (SetPopupMenuHandler).
UINT ChooseFromMenuWindow(const PopupMenuRequest& request);

}  // namespace host
