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

}  // namespace host::controls
