#include "touch_panel.h"

#include "window/screen.h"
#include "window/window_services.h"

namespace handheld::screen {
namespace {

bool Shown(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }
bool Enabled(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & WS_DISABLED) == 0; }

bool Under(HWND hwnd, POINT p) {
    RECT r{};
    return GetWindowRect(hwnd, &r) && PtInRect(&r, p);
}

// The deepest visible, enabled child of `parent` under the point (within
// its client area), or `parent` itself.
HWND DeepestChild(HWND parent, POINT p) {
    RECT client{};
    GetClientRect(parent, &client);
    POINT local = p;
    ScreenToClient(parent, &local);
    if (!PtInRect(&client, local)) return parent;
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (Shown(c) && Enabled(c) && Under(c, p)) return DeepestChild(c, p);
    }
    return parent;
}

HWND CaptureOfWindowThread(HWND hwnd) {
    DWORD thread = hwnd ? GetWindowThreadProcessId(hwnd, nullptr) : 0;
    return thread ? host::CaptureOfThread(thread) : nullptr;
}

// The window that captured the stylus: the one of the thread of the window
// under it; off every window (the bare desktop), the first of any thread in
// Z order, as a pop-up menu that a tap off it dismisses needs.
HWND CaptureFor(HWND under) {
    if (under != nullptr) return CaptureOfWindowThread(under);
    for (const host::WindowSnapshot& w : host::SnapshotWindows())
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
    host::WindowSnapshot w;
    while (host::SnapshotWindow(hwnd, &w) && w.parent != nullptr) hwnd = w.parent;
    return hwnd;
}

HWND KeyTarget() {
    HWND foreground = GetForegroundWindow();
    if (foreground == nullptr) return nullptr;
    HWND focus = host::FocusOfThread(GetWindowThreadProcessId(foreground, nullptr));
    return focus ? focus : foreground;
}

}  // namespace

HWND WindowAtPoint(POINT p) {
    for (const host::WindowSnapshot& w : host::SnapshotWindows()) {
        if (w.parent != nullptr || !(w.style & WS_VISIBLE) || !PtInRect(&w.rect, p)) continue;
        if (w.style & WS_DISABLED) return nullptr;
        return DeepestChild(w.hwnd, p);
    }
    return nullptr;
}

void DeliverInput(const InputEvent& event, HWND* pressed) {
    POINT p{event.x, event.y};
    switch (event.kind) {
        case InputEvent::Kind::kDown: {
            HWND target = WindowAtPoint(p);
            if (HWND capture = CaptureFor(target)) target = capture;
            *pressed = target;
            if (target == nullptr) return;
            // A touch brings the window's program to the front, so keys follow it.
            HWND top = TopLevelOf(target);
            if (top != nullptr && top != GetForegroundWindow()) SetForegroundWindow(top);
            PostStylus(target, WM_LBUTTONDOWN, MK_LBUTTON, p);
            return;
        }
        case InputEvent::Kind::kMove:
        case InputEvent::Kind::kUp: {
            // A window that captured the stylus gets it wherever it goes; else
            // the window it went down on while touching, or the one under it.
            HWND target = CaptureFor(*pressed ? *pressed : WindowAtPoint(p));
            if (target == nullptr) target = (*pressed && IsWindow(*pressed)) ? *pressed : WindowAtPoint(p);
            bool up = event.kind == InputEvent::Kind::kUp;
            PostStylus(target, up ? WM_LBUTTONUP : WM_MOUSEMOVE, up || *pressed == nullptr ? 0 : MK_LBUTTON, p);
            if (up) *pressed = nullptr;
            return;
        }
        case InputEvent::Kind::kKey: {
            HWND target = KeyTarget();
            if (target == nullptr) return;
            PostMessageW(target, WM_KEYDOWN, event.code, 1);
            PostMessageW(target, WM_KEYUP, event.code, static_cast<LPARAM>(0xC0000001u));
            return;
        }
        case InputEvent::Kind::kChar:
            if (HWND target = KeyTarget()) PostMessageW(target, WM_CHAR, event.code, 1);
            return;
        case InputEvent::Kind::kRotate:
            host::RotateScreen();
            return;
    }
}

TouchPanel::TouchPanel(Deliver deliver) : deliver_(std::move(deliver)), worker_([this] { Loop(); }) {}

TouchPanel::~TouchPanel() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

size_t TouchPanel::Submit(const std::vector<InputEvent>& events) {
    size_t queued = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const InputEvent& e : events) {
            if (queue_.size() >= kQueueLimit) {
                ++dropped_;
                continue;
            }
            queue_.push_back(e);
            ++queued;
        }
    }
    changed_.notify_all();
    return queued;
}

uint64_t TouchPanel::dropped() const {
    std::lock_guard<std::mutex> guard(lock_);
    return dropped_;
}

void TouchPanel::Drain() {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return (queue_.empty() && !busy_) || stopping_; });
}

void TouchPanel::Loop() {
    HWND pressed = nullptr;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        InputEvent event = queue_.front();
        queue_.pop_front();
        busy_ = true;
        guard.unlock();
        deliver_(event, &pressed);
        guard.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace handheld::screen
