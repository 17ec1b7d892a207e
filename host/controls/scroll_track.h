// The stylus on a scroll bar: a window's own bars (SB_VERT, SB_HORZ, pressed
// through WM_NCLBUTTONDOWN) and the scroll-bar control (SB_CTL).
#pragma once

#include <windows.h>

namespace host::controls {

// Follows a stylus pressed at `press` (client coordinates of `hwnd`) on the
// bar `bar` of `hwnd` until it lifts or the window loses the capture,
// serving the thread's other messages meanwhile. The bar's owner hears
// WM_VSCROLL/WM_HSCROLL (a control's parent, lParam the control):
// SB_LINEUP/SB_LINEDOWN on the arrows and SB_PAGEUP/SB_PAGEDOWN on the track,
// repeated by a timer while the stylus stays on that part; SB_THUMBTRACK
// while the thumb is dragged and SB_THUMBPOSITION when it is let go; then
// SB_ENDSCROLL. The part held shows pressed.
void TrackScrollBar(HWND hwnd, int bar, POINT press);

// DefWindowProcW's handling of WM_NCLBUTTONDOWN on a window's own bars.
void InstallScrollBarTracking();

}  // namespace host::controls
