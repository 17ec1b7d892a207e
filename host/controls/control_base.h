// What every standard control shares: its state object, kept in the first
// slot of the window's extra bytes from WM_CREATE to WM_NCDESTROY, the font
// it was given, notifications to its parent, and the colour its parent picks.
#pragma once

#include <windows.h>

namespace host::controls {

// Extra bytes of every control class: one slot for the state pointer.
inline constexpr int kControlExtraBytes = 4;

struct ControlBase {
    HFONT font = nullptr;
    virtual ~ControlBase() = default;
};

template <typename State>
State* StateOf(HWND hwnd) {
    return static_cast<State*>(reinterpret_cast<ControlBase*>(GetWindowLongW(hwnd, 0)));
}

// WM_COMMAND (id, code, control) to the control's parent.
void Notify(HWND control, WORD code);

// Asks the parent for the control's colours (WM_CTLCOLORBTN, ...) with the
// device context being painted; answers its brush (null when the parent
// leaves it to the default).
HBRUSH ParentColor(HWND control, UINT message, HDC dc);

// The control's client area while it paints: the parent's brush is asked
// for, the paint entry point runs and the area is validated.
template <typename State>
void PaintWith(HWND hwnd, State& state, UINT color_message, void (*paint)(HWND, const State&, HDC, HBRUSH)) {
    HDC dc = nullptr;  // painting arrives with GDI
    HBRUSH brush = ParentColor(hwnd, color_message, dc);
    paint(hwnd, state, dc, brush);
    ValidateRect(hwnd, nullptr);
}

using ControlHandler = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// The window procedure of a control with state `State`: creates the state at
// WM_CREATE, deletes it at WM_NCDESTROY, keeps WM_SETFONT's font, and passes
// every other message to `Handle`.
template <typename State, ControlHandler Handle>
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    State* state = StateOf<State>(hwnd);
    if (state == nullptr) {
        if (message != WM_CREATE) return DefWindowProcW(hwnd, message, wParam, lParam);
        state = new State;
        SetWindowLongW(hwnd, 0, reinterpret_cast<LONG_PTR>(static_cast<ControlBase*>(state)));
    }
    switch (message) {
        case WM_NCDESTROY: {
            LRESULT result = Handle(hwnd, message, wParam, lParam);
            SetWindowLongW(hwnd, 0, 0);
            delete state;
            return result;
        }
        case WM_SETFONT:
            state->font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(state->font);
        default:
            return Handle(hwnd, message, wParam, lParam);
    }
}

// A class registered for every process with this procedure.
ATOM RegisterControlClass(LPCWSTR name, WNDPROC proc, UINT class_style = 0);

}  // namespace host::controls
