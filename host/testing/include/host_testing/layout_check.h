// Checks of where a window's controls lie, for tests that lay windows out at
// each screen profile.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host_testing {

// The visible children of `window` that do not lie wholly inside the part of
// its client area that is on the screen, each described as "control <id>
// (<class>) at <left>,<top>-<right>,<bottom> outside <the view>" in screen
// coordinates; empty
// when every one does. A combo box counts by its field's top (its list drops
// down over whatever lies below).
std::vector<std::string> ControlsOutOfView(HWND window);

// As ControlsOutOfView, for a window that may scroll with a vertical bar of
// its own: the controls of which its bar cannot bring every part into view
// (out to a side, above the view with the bar at its top, or below it with
// the bar at its bottom). The bar is put back where it was.
std::vector<std::string> ControlsOutOfReach(HWND window);

}  // namespace host_testing
