// The "SCROLLBAR" class: a bar with its own range, page and position, which
// tells its parent of moves by WM_VSCROLL/WM_HSCROLL (lParam: the bar).
#pragma once

#include "controls/control_base.h"
#include "controls/scroll_range.h"

namespace host::controls {

struct ScrollBarState : ControlBase {
    ScrollRange range;
};

LRESULT ScrollBarHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PaintScrollBar(HWND hwnd, const ScrollBarState& state, HDC dc, HBRUSH brush);

}  // namespace host::controls
