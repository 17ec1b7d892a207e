// Scroll-bar arithmetic shared by window bars and the scroll-bar control:
// SCROLLINFO in and out, and the position kept within the range.
#pragma once

#include "window/window_state.h"

namespace host::controls {

using window::ScrollRange;

// Applies the fields `info->fMask` names; returns the (clamped) position.
int ApplyScrollInfo(ScrollRange& range, const SCROLLINFO& info);
// Fills the fields `info->fMask` names; false when it names none.
bool FillScrollInfo(const ScrollRange& range, SCROLLINFO* info);

// The first of `rows` rows shown after a move of a control's own bar (the
// WM_VSCROLL wParam) from `top` with `page` rows shown: never past the last
// full page. -1 for a code that moves nothing.
int ScrolledTop(WPARAM wParam, int top, int page, int rows);
// The same in any unit: `pos` moves by `line` per arrow and `page` per page
// over an `extent` of which `page` shows; never past the last full page.
int ScrolledOffset(WPARAM wParam, int pos, int line, int page, int extent);

}  // namespace host::controls
