// Checks of where a window's controls lie, for tests that lay windows out at
// each screen profile.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host_testing {

// The visible children of `window` that do not lie wholly inside the part of
// its client area that is on the screen, each described as "control <id>
// (<class>) at <left>,<top>-<right>,<bottom>" in screen coordinates; empty
// when every one does. A combo box counts by its field's top (its list drops
// down over whatever lies below).
std::vector<std::string> ControlsOutOfView(HWND window);

}  // namespace host_testing
