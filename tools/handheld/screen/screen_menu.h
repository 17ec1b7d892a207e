// Pop-up menus a person chooses from on the screen: while the screen runs,
// a program's pop-up menu (a menu bar's, a context menu) is drawn as a window
// at its place and the stylus chooses an item. A tap off the menu, or
// Escape, dismisses it; an item with a pop-up menu of its own opens that one
// in its place.
#pragma once

#include <windows.h>

#include "menus/menu_services.h"

namespace handheld::screen {

// The pop-up menu handler of the screen: shows the menu on the calling
// (the program's) thread and serves its messages until the person chose an
// item (its command) or dismissed the menu (0).
UINT ChooseFromMenuOnScreen(const host::PopupMenuRequest& request);

}  // namespace handheld::screen
