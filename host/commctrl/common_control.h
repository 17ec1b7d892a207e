// What the common controls share beyond the standard controls' base: the
// WM_NOTIFY they send their parent.
#pragma once

#include <windows.h>

#include "controls/control_base.h"

namespace host::commctrl {

using controls::ControlBase;
using controls::StateOf;

// Fills the head of `header` (the control, its id, `code`) and sends it to
// the control's parent as WM_NOTIFY; the parent's answer (0 without one).
LRESULT NotifyParent(HWND control, UINT code, NMHDR* header);
// A notification with nothing but its head.
LRESULT NotifyParent(HWND control, UINT code);

// The control's style bits.
inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

// Registers the common control classes (once; also done when the host loads).
void RegisterCommonControls();

}  // namespace host::commctrl
