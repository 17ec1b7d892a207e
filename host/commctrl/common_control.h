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

// Paints a control: its painting context with its font, then `paint`.
template <typename State, typename Paint>
void PaintControl(HWND hwnd, State& state, Paint paint) {
    PAINTSTRUCT ps{};
    HGDIOBJ old_font = nullptr;
    HDC dc = controls::BeginControlPaint(hwnd, state.font, &ps, &old_font);
    paint(hwnd, state, dc);
    controls::EndControlPaint(hwnd, &ps, old_font);
}

// Registers the common control classes (once; also done when the host loads).
void RegisterCommonControls();

}  // namespace host::commctrl
