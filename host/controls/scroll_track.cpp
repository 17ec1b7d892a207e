// The stylus on a scroll bar, as a short modal loop on the bar's thread: the
// window captures the stylus, so its moves and its lifting come here.
#include "controls/scroll_track.h"

#include "controls/scroll_bar.h"
#include "gdi/gdi_services.h"
#include "window/window_hooks.h"

namespace host::controls {
namespace {

using window::Guard;
using window::Manager;
using window::Window;
using window::Windows;

// A timer of the window's own, named so it never meets a program's ids.
constexpr UINT_PTR kRepeatTimer = 0x5C01u;
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 100;

// The bar being pressed: where it lies and whom it tells.
struct Bar {
    HWND hwnd = nullptr;
    int which = SB_VERT;
    bool vertical = true;
    RECT rect{};  // in the client coordinates of `hwnd`
    HWND owner = nullptr;
    LPARAM from = 0;  // the control itself, or null for a window's own bar
};

Bar BarOf(HWND hwnd, int which) {
    Bar b{hwnd, which};
    RECT client{};
    GetClientRect(hwnd, &client);
    if (which == SB_CTL) {
        b.vertical = (GetWindowLongW(hwnd, GWL_STYLE) & SBS_VERT) != 0;
        b.rect = client;
        b.owner = GetParent(hwnd);
        b.from = reinterpret_cast<LPARAM>(hwnd);
        return b;
    }
    // A window's own bars lie along its client area's right and bottom edges.
    b.vertical = which == SB_VERT;
    b.rect = b.vertical
                 ? RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom}
                 : RECT{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    b.owner = hwnd;
    return b;
}

// Runs `change` on the bar's kept range (the control's, or the window's).
template <typename F>
void WithRange(const Bar& b, F change) {
    if (b.which == SB_CTL) {
        if (auto* state = StateOf<ScrollBarState>(b.hwnd)) change(state->range);
        return;
    }
    Manager& m = Windows();
    Guard guard(m.lock);
    if (Window* w = m.Find(b.hwnd)) change(b.vertical ? w->vscroll : w->hscroll);
}

SCROLLINFO InfoOf(const Bar& b) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(b.hwnd, b.which, &info);
    return info;
}

ScrollBarLayout LayoutOf(const Bar& b) {
    UINT disabled = 0;
    WithRange(b, [&disabled](const ScrollRange& r) { disabled = r.disabled; });
    return LayOutScrollBar(b.rect, b.vertical, InfoOf(b), IsWindowEnabled(b.hwnd) && disabled != ESB_DISABLE_BOTH);
}

void ShowPressed(const Bar& b, ScrollPart part) {
    WithRange(b, [part](ScrollRange& r) { r.pressed = static_cast<int>(part); });
    InvalidateRect(b.hwnd, nullptr, FALSE);
}

void Tell(const Bar& b, int code, int pos = 0) {
    if (b.owner == nullptr) return;
    SendMessageW(b.owner, b.vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), b.from);
}

// The code a press on an arrow or the track sends again while held.
int CodeOf(ScrollPart part) {
    switch (part) {
        case ScrollPart::kLineUp:
            return SB_LINEUP;
        case ScrollPart::kLineDown:
            return SB_LINEDOWN;
        case ScrollPart::kPageUp:
            return SB_PAGEUP;
        case ScrollPart::kPageDown:
            return SB_PAGEDOWN;
        default:
            return -1;
    }
}

int Along(const Bar& b, POINT p) { return b.vertical ? p.y : p.x; }

POINT PointOf(LPARAM lParam) { return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}; }

// The press in progress: the part held and, for the thumb, where it was
// caught and the position it shows now.
struct Press {
    Bar bar;
    ScrollPart part = ScrollPart::kNone;
    POINT at{};  // the stylus now
    ScrollBarLayout grabbed;
    int grab = 0;  // the stylus's distance from the thumb's leading edge
    int track = 0;
};

void DragThumb(Press& press, POINT p) {
    const Bar& b = press.bar;
    const int track_start = b.vertical ? press.grabbed.track.top : press.grabbed.track.left;
    const int pos = ScrollPosAtThumbOffset(press.grabbed, InfoOf(b), Along(b, p) - track_start - press.grab);
    if (pos == press.track) return;
    press.track = pos;
    WithRange(b, [pos](ScrollRange& r) { r.track = pos; });
    Tell(b, SB_THUMBTRACK, pos);
}

// The arrow or track still under the stylus scrolls once more; the track
// stops once the thumb reaches the stylus.
void Repeat(Press& press) {
    if (ScrollPartAt(LayoutOf(press.bar), press.at) != press.part) return;
    Tell(press.bar, CodeOf(press.part));
}

// One message of the loop; false when the press is over.
bool Serve(Press& press, const MSG& msg) {
    const HWND hwnd = press.bar.hwnd;
    if (msg.hwnd == hwnd && msg.message == WM_LBUTTONUP) return false;
    if (msg.hwnd == hwnd && msg.message == WM_MOUSEMOVE) {
        press.at = PointOf(msg.lParam);
        if (press.part == ScrollPart::kThumb) DragThumb(press, press.at);
        return true;
    }
    if (msg.hwnd == hwnd && msg.message == WM_TIMER && msg.wParam == kRepeatTimer) {
        Repeat(press);
        SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
        return true;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

}  // namespace

void TrackScrollBar(HWND hwnd, int which, POINT p) {
    Press press{BarOf(hwnd, which)};
    const Bar& b = press.bar;
    if (!IsWindowEnabled(hwnd)) return;
    press.grabbed = LayoutOf(b);
    press.part = ScrollPartAt(press.grabbed, p);
    if (press.part == ScrollPart::kNone) return;
    press.at = p;
    press.track = InfoOf(b).nPos;
    WithRange(b, [&press](ScrollRange& r) { r.track = press.track; });
    press.grab = Along(b, p) - (b.vertical ? press.grabbed.thumb.top : press.grabbed.thumb.left);
    SetCapture(hwnd);
    ShowPressed(b, press.part);
    if (press.part != ScrollPart::kThumb) {
        Tell(b, CodeOf(press.part));
        SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
    }
    MSG msg;
    while (IsWindow(hwnd) && GetCapture() == hwnd) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that owns the thread
            break;
        }
        if (!Serve(press, msg)) break;
    }
    if (!IsWindow(hwnd)) return;
    KillTimer(hwnd, kRepeatTimer);
    if (GetCapture() == hwnd) ReleaseCapture();
    ShowPressed(b, ScrollPart::kNone);
    if (press.part == ScrollPart::kThumb) Tell(b, SB_THUMBPOSITION, press.track);
    Tell(b, SB_ENDSCROLL);
}

void InstallScrollBarTracking() {
    SetDefaultMessageHandler(WM_NCLBUTTONDOWN, [](HWND hwnd, UINT, WPARAM hit, LPARAM lParam) -> LRESULT {
        if (hit != HTVSCROLL && hit != HTHSCROLL) return 0;
        POINT p = PointOf(lParam);
        ScreenToClient(hwnd, &p);
        TrackScrollBar(hwnd, hit == HTVSCROLL ? SB_VERT : SB_HORZ, p);
        return 0;
    });
}

}  // namespace host::controls
