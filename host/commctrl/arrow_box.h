// The arrow boxes the up-down control and the tab row's scrolling arrows
// share.
#pragma once

#include <windows.h>

namespace host::commctrl {

// A framed grey box with an arrow pointing the way given.
void ArrowBox(HDC dc, const RECT& r, bool vertical, bool forward, bool enabled);

}  // namespace host::commctrl
