// What the window core offers the host's later services (controls, dialogs,
// GDI, the shell) and the test driver: built-in classes, default message
// handling, painting's invalid area, work on a window's thread, state kept
// with a window, the order windows show in and snapshots. System code uses
// the platform calls in winuser.h instead.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

// Registers a built-in class that every process sees (the control library's
// "BUTTON", "static", ..., the dialog manager's "Dialog"). A process's own
// class of the same name takes precedence for that process. Returns the
// atom, or 0 with the last error set.
ATOM RegisterBuiltInClass(const WNDCLASSW& wc);

// Default processing of one message by DefWindowProcW, e.g. GDI's WM_PAINT,
// WM_ERASEBKGND and WM_CTLCOLOR* handling. Null removes it.
using DefaultMessageHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
void SetDefaultMessageHandler(UINT message, DefaultMessageHandler handler);

// Observes every call of a window procedure, on the calling thread, before
// it runs (tests compare message sequences). Null removes it.
using WindowCallObserver = std::function<void(HWND, UINT, WPARAM, LPARAM)>;
void SetWindowCallObserver(WindowCallObserver observer);

// Takes a window's invalid area (client coordinates) and validates it, as
// BeginPaint does. False when nothing was invalid.
bool TakeUpdateRect(HWND hwnd, RECT* rect, bool* erase);

// The window's frame changed (a scroll bar of its own shown or hidden): it
// is drawn anew, and hears WM_SIZE when its client size differs from the one
// it last heard of. Only a real change is told, so a window that shows a bar
// in WM_SIZE hears once more, not forever.
void FrameChanged(HWND hwnd);

// Runs `work` on the thread that owns `hwnd` (at once when that is the
// calling thread) and waits for it, serving sends meanwhile. False when the
// window or its thread is gone.
bool RunOnWindowThread(HWND hwnd, const std::function<void()>& work);

// State another service keeps with a window (a control's, a dialog's, a
// property sheet's beside its dialog's), one of each type: the type it is
// kept as names its kind, so kinds never collide. It is released with the
// window however the window goes (DestroyWindow, or its thread's end, which
// sends no messages). Null state detaches it.
template <typename State>
bool AttachWindowState(HWND hwnd, std::shared_ptr<State> state);
// The state kept as `State`, or null.
template <typename State>
std::shared_ptr<State> WindowStateOf(HWND hwnd);

// Behind the two above: state under a kind's unique address.
namespace window_state {
// One writable object per type, so no two kinds share an address.
template <typename State>
const void* KindOf() {
    static char kind = 0;
    return &kind;
}
bool Attach(HWND hwnd, const void* kind, std::shared_ptr<void> state);
std::shared_ptr<void> Of(HWND hwnd, const void* kind);
}  // namespace window_state

template <typename State>
bool AttachWindowState(HWND hwnd, std::shared_ptr<State> state) {
    return window_state::Attach(hwnd, window_state::KindOf<State>(), std::move(state));
}
template <typename State>
std::shared_ptr<State> WindowStateOf(HWND hwnd) {
    return std::static_pointer_cast<State>(window_state::Of(hwnd, window_state::KindOf<State>()));
}

// The visible top-level windows from front to back as the user sees them:
// topmost ones first, every owned pop-up in front of its owner. A window's
// painting is clipped by those in front of it.
std::vector<HWND> TopLevelWindowsFrontToBack();

// Paints the desktop in `area` (screen coordinates) where no visible
// top-level window lies, as the desktop window erases its background: a
// top-level window that hides, moves or is destroyed leaves no stale pixels
// where nothing else lies. GDI installs it; null removes it.
using DesktopPainter = std::function<void(const RECT& area)>;
void SetDesktopPainter(DesktopPainter painter);

// A snapshot of one window, read without messages.
struct WindowSnapshot {
    HWND hwnd = nullptr;
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::u16string class_name;
    std::u16string text;
    DWORD thread_id = 0;
    DWORD process_id = 0;
    DWORD style = 0;
    DWORD ex_style = 0;
    int id = 0;
    RECT rect{};  // in screen coordinates
};
bool SnapshotWindow(HWND hwnd, WindowSnapshot* out);
// Every window: top-level windows in Z order, each followed by its
// descendants (parents before children).
std::vector<WindowSnapshot> SnapshotWindows();

}  // namespace host
