// Pop-up menus a person chooses from on the screen: while the screen runs,
// a program's pop-up menu (a menu bar's, a context menu) is drawn as a window
// at its place and the stylus chooses an item. A tap off the menu, or
// Escape, dismisses it; an item with a pop-up menu of its own opens that one
// in its place. The keys work as on the device: Up and Down move the
// highlight over the items that can be chosen, round the ends; Right or
// Enter opens a pop-up menu, Left or Escape closes it; Enter chooses; an
// item's mnemonic (the letter after '&') chooses it. In a menu of a menu bar
// or command bar, Left and Right at the top level open the neighbouring menu.
#pragma once

#include <windows.h>

#include "menus/menu_services.h"

namespace handheld::screen {

// The pop-up menu handler of the screen: shows the menu on the calling
// (the program's) thread and serves its messages until the person chose an
// item (its command) or dismissed the menu (0).
UINT ChooseFromMenuOnScreen(const host::PopupMenuRequest& request);

}  // namespace handheld::screen
