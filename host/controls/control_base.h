// What every standard control shares: its state object, kept with the
// window from WM_CREATE until the window goes, the font it was given,
// notifications to its parent, and the colour its parent picks.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace host::controls {

struct ControlBase {
    HFONT font = nullptr;
    virtual ~ControlBase() = default;
};

// Shared ownership: whoever runs control code holds it, so the state
// outlives a window its parent destroys while hearing a notification.
std::shared_ptr<ControlBase> ControlStateRef(HWND hwnd);
ControlBase* ControlStateOf(HWND hwnd);
void AttachControlState(HWND hwnd, std::shared_ptr<ControlBase> state);

// The state of a control of this kind; callers know the window's class.
template <typename State>
State* StateOf(HWND hwnd) {
    return static_cast<State*>(ControlStateOf(hwnd));
}

// WM_COMMAND (id, code, control) to the control's parent.
void Notify(HWND control, WORD code);

// Asks the parent for the control's colours (WM_CTLCOLORBTN, ...) with the
// device context being painted; answers its brush (null when the parent
// leaves it to the default).
HBRUSH ParentColor(HWND control, UINT message, HDC dc);

// The control's colours on `dc`: the parent's answer, else the platform's
// default for the message (which sets the text and background colours too).
HBRUSH ControlColor(HWND control, UINT message, HDC dc);

// Begins painting the control: its font (WM_SETFONT's, else the system
// font) selected into the context. Ends with EndControlPaint.
HDC BeginControlPaint(HWND hwnd, HFONT font, PAINTSTRUCT* ps, HGDIOBJ* old_font);
void EndControlPaint(HWND hwnd, PAINTSTRUCT* ps, HGDIOBJ old_font);

// The width of one line of `text` in the font a control paints with (the
// system font when `font` is null), '&' prefixes as DrawTextW shows them:
// sizes that follow the text fit it at every DPI.
int TextWidthIn(HFONT font, const std::u16string& text);

// The control's client area while it paints: the context with its font, the
// colours its parent picks, then the paint entry point.
template <typename State>
void PaintWith(HWND hwnd, State& state, UINT color_message, void (*paint)(HWND, const State&, HDC, HBRUSH)) {
    PAINTSTRUCT ps{};
    HGDIOBJ old_font = nullptr;
    HDC dc = BeginControlPaint(hwnd, state.font, &ps, &old_font);
    paint(hwnd, state, dc, ControlColor(hwnd, color_message, dc));
    EndControlPaint(hwnd, &ps, old_font);
}

using ControlHandler = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// The window procedure of a control with state `State`: creates the state at
// WM_CREATE (it goes with the window), keeps WM_SETFONT's font (and tells
// `Handle`), and passes
// every other message to `Handle`.
template <typename State, ControlHandler Handle>
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ControlBase> keep = ControlStateRef(hwnd);
    if (!keep) {
        if (message != WM_CREATE) return DefWindowProcW(hwnd, message, wParam, lParam);
        keep = std::make_shared<State>();
        AttachControlState(hwnd, keep);
    }
    auto* state = static_cast<State*>(keep.get());
    switch (message) {
        case WM_SETFONT:
            state->font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            Handle(hwnd, message, wParam, lParam);  // a control sized by its font hears of it too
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
