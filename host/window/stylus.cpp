// Routing of the touch panel's stylus to windows: the window under the
// point, or the one that captured the stylus, and its non-client scroll bars.
#include <mutex>
#include <utility>

#include "window/caption_buttons.h"
#include "window/input_hooks.h"
#include "window/window_hooks.h"

namespace host {
namespace {

bool Shown(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }
bool Enabled(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & WS_DISABLED) == 0; }

bool Under(HWND hwnd, POINT p) {
    RECT r{};
    return GetWindowRect(hwnd, &r) && PtInRect(&r, p);
}

bool InClientArea(HWND hwnd, POINT p) {
    RECT client{};
    GetClientRect(hwnd, &client);
    ScreenToClient(hwnd, &p);
    return PtInRect(&client, p) != FALSE;
}

// The deepest visible, enabled child of `parent` under the point (within
// its client area), or `parent` itself.
HWND DeepestChild(HWND parent, POINT p) {
    if (!InClientArea(parent, p)) return parent;
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (Shown(c) && Enabled(c) && Under(c, p)) return DeepestChild(c, p);
    }
    return parent;
}

HWND CaptureOfWindowThread(HWND hwnd) {
    DWORD thread = hwnd ? GetWindowThreadProcessId(hwnd, nullptr) : 0;
    return thread ? CaptureOfThread(thread) : nullptr;
}

// The window that captured the stylus: the one of the thread of the window
// under it; off every window (the bare desktop), the first of any thread in
// Z order, as a pop-up menu that a tap off it dismisses needs.
HWND CaptureFor(HWND under) {
    if (under != nullptr) return CaptureOfWindowThread(under);
    for (const WindowSnapshot& w : SnapshotWindows())
        if (HWND capture = w.parent == nullptr ? CaptureOfWindowThread(w.hwnd) : nullptr) return capture;
    return nullptr;
}

void PostStylus(HWND target, UINT message, WPARAM buttons, POINT screen_point) {
    if (target == nullptr) return;
    POINT client = screen_point;
    ScreenToClient(target, &client);
    PostMessageW(target, message, buttons, MAKELPARAM(client.x, client.y));
}

HWND TopLevelOf(HWND hwnd) {
    WindowSnapshot w;
    while (SnapshotWindow(hwnd, &w) && w.parent != nullptr) hwnd = w.parent;
    return hwnd;
}

// A press outside the client area asks the window what lies there; only
// its own scroll bars take the press as non-client input, the rest of the
// frame keeps reaching the window as a client press.
void PostPress(HWND target, POINT p, bool captured) {
    if (!captured && !InClientArea(target, p)) {
        const LRESULT hit = SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
        if (hit == HTVSCROLL || hit == HTHSCROLL) {
            PostMessageW(target, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(p.x, p.y));
            return;
        }
    }
    PostStylus(target, WM_LBUTTONDOWN, MK_LBUTTON, p);
}

// A press on a caption button, kept until the stylus lifts: released on the
// same button it presses it, elsewhere it does nothing.
struct CaptionPress {
    std::mutex lock;
    HWND hwnd = nullptr;
    CaptionButton button = CaptionButton::kOk;
};

CaptionPress& TheCaptionPress() {
    static CaptionPress* press = new CaptionPress;
    return *press;
}

// Starts a caption press when the point lies on a caption button of the
// window under it (or of the window whose buttons the top bar shows).
bool PressCaption(HWND under, POINT p) {
    HWND hwnd = under != nullptr ? under : TopBarWindow();
    const auto button = CaptionButtonAt(hwnd, p);
    if (!button) return false;
    CaptionPress& press = TheCaptionPress();
    std::lock_guard<std::mutex> guard(press.lock);
    press.hwnd = hwnd;
    press.button = *button;
    return true;
}

bool CaptionPressed() {
    CaptionPress& press = TheCaptionPress();
    std::lock_guard<std::mutex> guard(press.lock);
    return press.hwnd != nullptr;
}

// Ends a caption press: the window presses the button on its own thread.
bool ReleaseCaption(POINT p) {
    HWND hwnd = nullptr;
    CaptionButton button{};
    {
        CaptionPress& press = TheCaptionPress();
        std::lock_guard<std::mutex> guard(press.lock);
        hwnd = std::exchange(press.hwnd, nullptr);
        button = press.button;
    }
    if (hwnd == nullptr) return false;
    if (CaptionButtonAt(hwnd, p) == button) PostMessageW(hwnd, WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(p.x, p.y));
    return true;
}

}  // namespace

HWND WindowAtScreenPoint(POINT p) {
    for (const WindowSnapshot& w : SnapshotWindows()) {
        if (w.parent != nullptr || !(w.style & WS_VISIBLE) || !PtInRect(&w.rect, p)) continue;
        if (w.style & WS_DISABLED) return nullptr;
        return DeepestChild(w.hwnd, p);
    }
    return nullptr;
}

void DeliverStylus(StylusAction action, POINT p, HWND* pressed) {
    if (action == StylusAction::kDown) {
        const HWND under = WindowAtScreenPoint(p);
        const HWND capture = CaptureFor(under);
        if (capture == nullptr && PressCaption(under, p)) {
            *pressed = nullptr;
            return;
        }
        const HWND target = capture != nullptr ? capture : under;
        *pressed = target;
        if (target == nullptr) return;
        // A touch brings the window's program to the front, so keys follow it.
        HWND top = TopLevelOf(target);
        if (top != nullptr && top != GetForegroundWindow()) SetForegroundWindow(top);
        // A window holding the stylus itself may be a bar still reading the
        // last press, which ends before this one is read: its bars count.
        PostPress(target, p, capture != nullptr && capture != under);
        return;
    }
    if (action == StylusAction::kUp && ReleaseCaption(p)) return;
    if (action == StylusAction::kMove && *pressed == nullptr && CaptionPressed()) return;
    // A window that captured the stylus gets it wherever it goes; else the
    // window it went down on while touching, or the one under it.
    HWND target = CaptureFor(*pressed ? *pressed : WindowAtScreenPoint(p));
    if (target == nullptr) target = (*pressed && IsWindow(*pressed)) ? *pressed : WindowAtScreenPoint(p);
    const bool up = action == StylusAction::kUp;
    PostStylus(target, up ? WM_LBUTTONUP : WM_MOUSEMOVE, up || *pressed == nullptr ? 0 : MK_LBUTTON, p);
    if (up) *pressed = nullptr;
}

}  // namespace host
