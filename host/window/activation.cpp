// Showing, enabling, activation, foreground, focus and capture.
#include <algorithm>

#include "core/threads.h"
#include "core/win_result.h"
#include "window/caption_buttons.h"
#include "window/window_service.h"
#include "window/window_state.h"

namespace host::window {
namespace {

// Looks at the window's own style bits, not its parents', and accepts null so that a failed lookup
// can be passed straight in. The caller must hold the lock.
bool Usable(const Window* w) {
    return w != nullptr && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// The list runs from front to back. The rotation keeps the order of the rest: moving C in A B C D
// gives C A B D. An unlisted window changes nothing.
void MoveToFront(std::vector<HWND>& list, HWND hwnd) {
    auto it = std::find(list.begin(), list.end(), hwnd);
    if (it != list.end()) std::rotate(list.begin(), it, it + 1);
}

// Builds the wParam of WM_ACTIVATE: the state in the low word, the minimized flag in the high
// word. It takes the lock itself and reads the style at the time of sending; a window that is gone
// counts as not minimized.
WPARAM ActivateParam(WORD state, HWND hwnd) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hwnd);
    bool minimized = w != nullptr && (w->style & WS_MINIMIZE);
    return MAKEWPARAM(state, minimized ? 1 : 0);
}

// How an activation treats the foreground window.
enum class Foreground {
    kFollow,           // it follows when the thread's active window had it (or nobody had)
    kTake,             // it moves to the window
    kIfStillTheTarget  // a request from another thread: dropped when a later one moved it elsewhere
};

// Switches the calling thread's active window. The state changes under the lock first, and the
// messages go out after its release, because window procedures may call back into these functions.
// A window of another thread is ignored, so requests for one have to run on its thread.
void Activate(HWND hwnd, Foreground foreground) {
    const DWORD self = GetCurrentThreadId();
    HWND old = nullptr;
    bool focus_in_old = false;
    bool new_front = false;  // the top bar shows another window's title and buttons
    bool same = false;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        const HWND front_before = m.foreground;
        if (hwnd != nullptr) {
            Window* w = m.Find(hwnd);
            if (w == nullptr || w->thread_id != self) return;
        }
        // The request was queued while the caller went on; a later foreground
        // change (from any thread) wins over it.
        if (foreground == Foreground::kIfStillTheTarget && m.foreground != hwnd) return;
        ThreadWindows& tw = m.threads[self];
        old = tw.active;
        const bool take = foreground != Foreground::kFollow;
        // With kFollow the foreground moves only if it was on this thread's previous active window
        // or on none, so a background thread cannot pull it from another thread.
        if (hwnd != nullptr && (take || m.foreground == old || m.foreground == nullptr)) {
            m.foreground = hwnd;
            MoveToFront(m.top_level, hwnd);
        } else if (hwnd == nullptr && m.foreground == old) {
            m.foreground = nullptr;
        }
        new_front = m.foreground != front_before;
        // The foreground can move to a window that is already active in its thread; it then gets
        // no second WM_ACTIVATE.
        same = old == hwnd;
        if (!same) {
            tw.active = hwnd;
            // The recorded window may have been destroyed meanwhile. Clearing it skips its
            // messages and makes the new window's WM_ACTIVATE name no predecessor.
            if (old != nullptr && m.Find(old) == nullptr) old = nullptr;
            focus_in_old = old != nullptr && tw.focus != nullptr && (tw.focus == old || m.IsDescendant(old, tw.focus));
        }
    }
    if (new_front) PaintDesktop(TopBarRect());
    if (same) return;
    // The loser hears first, as on Windows. The new active window is already stored, so
    // GetActiveWindow in its handler returns the new one.
    if (old != nullptr)
        CallProcedure(old, WM_ACTIVATE, ActivateParam(WA_INACTIVE, old), reinterpret_cast<LPARAM>(hwnd));
    if (focus_in_old) {
        // The deactivated window keeps its focus window until its
        // WM_ACTIVATE has run, so it can remember it.
        Manager& m = Windows();
        HWND focus;
        {
            Guard guard(m.lock);
            focus = m.threads[self].focus;
            // Checked again, since the WM_ACTIVATE handler may have moved the focus out of the old
            // window; a focus placed elsewhere must not be cleared.
            focus_in_old = focus != nullptr && (focus == old || m.IsDescendant(old, focus));
        }
        // Passing null never activates anything, so this call cannot recurse back into activation.
        if (focus_in_old) SetFocusOnThisThread(nullptr);
    }
    if (hwnd != nullptr)
        CallProcedure(hwnd, WM_ACTIVATE, ActivateParam(WA_ACTIVE, hwnd), reinterpret_cast<LPARAM>(old));
}

}  // namespace

void ActivateOnThisThread(HWND hwnd, bool make_foreground) {
    Activate(hwnd, make_foreground ? Foreground::kTake : Foreground::kFollow);
}

// Runs on the target's thread, from the message SetForegroundWindow queues. If A and then B were
// requested, the foreground is B when A's request runs, and A's is dropped.
void ActivateForegroundRequest(HWND hwnd) { Activate(hwnd, Foreground::kIfStillTheTarget); }

// Hands activation on when a window is hidden or minimized. Must run on that window's thread,
// because the successor is chosen among that thread's windows and activated on the calling one.
void ActivateOther(HWND hwnd) {
    HWND next = nullptr;
    bool foreground = false;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hwnd);
        if (w == nullptr) return;
        // Losing a window that was not active leaves activation as it is.
        if (m.threads[w->thread_id].active != hwnd) return;
        foreground = m.foreground == hwnd;
        Window* owner = w->owner ? m.Find(w->owner) : nullptr;
        // The owner comes first, so closing down a dialog returns to the window it belongs to.
        if (Usable(owner) && owner->thread_id == w->thread_id) {
            next = owner->hwnd;
        } else {
            // Front to back, so the first match is the frontmost candidate. If none qualifies,
            // next stays null and the thread is left with no active window.
            for (HWND top : m.top_level) {
                Window* t = m.Find(top);
                if (top != hwnd && Usable(t) && t->thread_id == w->thread_id && !(t->style & WS_MINIMIZE)) {
                    next = top;
                    break;
                }
            }
        }
    }
    ActivateOnThisThread(next, foreground);
}

// Moves the calling thread's focus and returns the window that had it on entry. It does not check
// ownership or the disabled state; SetFocus does that before calling.
HWND SetFocusOnThisThread(HWND hwnd) {
    const DWORD self = GetCurrentThreadId();
    HWND previous = nullptr;
    HWND top = nullptr;
    bool activate = false;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        ThreadWindows& tw = m.threads[self];
        previous = tw.focus;
        if (previous == hwnd) return previous;
        if (hwnd != nullptr) {
            top = m.TopLevelOf(hwnd);
            // Focus lies inside the active window, so a focus in another top-level window has to
            // activate that one first.
            activate = tw.active != top;
        }
    }
    if (activate) ActivateOnThisThread(top, false);
    HWND old = nullptr;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        // Read again because the WM_ACTIVATE handlers run by the activation may have moved the
        // focus; WM_KILLFOCUS must go to the present holder, not the one seen on entry.
        old = m.threads[self].focus;
        if (old == hwnd) return previous;  // activation already gave it the focus
    }
    // Sent while the old window is still recorded, so GetFocus in its handler returns that window.
    if (old != nullptr) CallProcedure(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        // The WM_KILLFOCUS handler may have destroyed the new window. The focus then becomes null
        // and no WM_SETFOCUS is sent.
        if (hwnd != nullptr && m.Find(hwnd) == nullptr) hwnd = nullptr;
        m.threads[self].focus = hwnd;
    }
    if (hwnd != nullptr) CallProcedure(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return previous;
}

// The result is the window's earlier WS_VISIBLE bit, not success; only an unknown handle is an
// error. Each block looks the window up anew, as the messages sent in between may destroy it.
Result<bool> ShowWindowService(HWND hWnd, int nCmdShow) {
    bool was_visible = false;
    bool top_level = false;
    bool own_thread = false;
    bool no_activate = false;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hWnd);
        if (w == nullptr) return Error{ERROR_INVALID_WINDOW_HANDLE};
        was_visible = (w->style & WS_VISIBLE) != 0;
        top_level = w->parent == nullptr;
        own_thread = w->thread_id == GetCurrentThreadId();
        no_activate = (w->ex_style & WS_EX_NOACTIVATE) != 0;
    }
    if (nCmdShow == SW_HIDE) {
        if (!was_visible) return false;
        SendMessageW(hWnd, WM_SHOWWINDOW, FALSE, 0);
        // Asked before the bit is cleared, and through the whole parent chain: a window under a
        // hidden parent covered nothing, so nothing needs repainting.
        const bool showed = IsWindowVisible(hWnd) != FALSE;
        {
            Manager& m = Windows();
            Guard guard(m.lock);
            if (Window* w = m.Find(hWnd)) w->style &= ~WS_VISIBLE;
        }
        if (showed) InvalidateUncovered(hWnd, ScreenRectOf(hWnd));
        // Only the window's own thread can pass activation on, and child windows are never the
        // active window.
        if (top_level && own_thread) ActivateOther(hWnd);
        return true;
    }
    const bool minimize = nCmdShow == SW_MINIMIZE || nCmdShow == SW_SHOWMINIMIZED || nCmdShow == SW_SHOWMINNOACTIVE;
    const bool maximize = nCmdShow == SW_SHOWMAXIMIZED;
    if (!was_visible) SendMessageW(hWnd, WM_SHOWWINDOW, TRUE, 0);
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hWnd);
        if (w == nullptr) return was_visible;
        w->style |= WS_VISIBLE;
        if (minimize) {
            // Minimized and maximized exclude each other, so setting one bit clears the other.
            w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            // A minimized window goes behind the others.
            auto& siblings = m.SiblingsOf(*w);
            auto it = std::find(siblings.begin(), siblings.end(), hWnd);
            // Moves it to the end and keeps the others in order: B in A B C D gives A C D B.
            if (it != siblings.end()) std::rotate(it, it + 1, siblings.end());
        } else if (maximize) {
            w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        } else if (nCmdShow == SW_RESTORE || nCmdShow == SW_SHOWNORMAL) {
            w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        }
    }
    if (!was_visible) InvalidateFamily(hWnd);
    if (maximize) {
        RECT area{};
        if (top_level) {
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        } else {
            GetClientRect(GetParent(hWnd), &area);
        }
        // A child's position is relative to its parent's client area, a top-level window's to the
        // screen, so either rectangle can be passed on directly. The flags leave stacking and
        // activation to the code below.
        SetWindowPos(hWnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (top_level && own_thread) {
        if (minimize) {
            // SW_SHOWMINNOACTIVE comes here too: it activates nothing new unless this window was
            // the active one.
            ActivateOther(hWnd);
        } else if (!no_activate && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE) {
            ActivateOnThisThread(hWnd, true);
        }
    }
    return was_visible;
}

}  // namespace host::window

using namespace host::window;

BOOL IsWindowVisible(HWND hWnd) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hWnd);
    if (w == nullptr) return FALSE;
    // Visible means that the window and every parent found have WS_VISIBLE; a visible button in a
    // hidden dialog gives FALSE. Owners are not consulted.
    for (; w != nullptr; w = w->parent ? m.Find(w->parent) : nullptr) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
    }
    return TRUE;
}

// Returns whether the window was disabled before the call, so FALSE is the normal result of
// disabling an enabled window.
BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    bool was_disabled = false;
    bool focus_inside = false;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hWnd);
        if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
        was_disabled = (w->style & WS_DISABLED) != 0;
        // Already in the requested state: disabling a disabled window compares true with true and
        // returns without sending WM_ENABLE.
        if (was_disabled == !bEnable) return was_disabled;
        if (bEnable) {
            w->style &= ~WS_DISABLED;
        } else {
            w->style |= WS_DISABLED;
            // Focus is kept per thread, and SetFocusOnThisThread acts on the caller's, so only a
            // window of this thread is looked at.
            if (w->thread_id == GetCurrentThreadId()) {
                HWND focus = m.threads[w->thread_id].focus;
                focus_inside = focus != nullptr && (focus == hWnd || m.IsDescendant(hWnd, focus));
            }
        }
    }
    // A disabled window cannot keep the focus.
    if (focus_inside) SetFocusOnThisThread(nullptr);
    // The style has changed by now, so IsWindowEnabled in the handler agrees with the message.
    SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return was_disabled;
}

// Tests the window's own bit; a disabled parent does not count.
BOOL IsWindowEnabled(HWND hWnd) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hWnd);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

BOOL SetForegroundWindow(HWND hWnd) {
    // Bit 0 asks for the window's owned windows to come forward with it.
    const auto value = reinterpret_cast<UINT_PTR>(hWnd);
    const bool with_owned = (value & 1) != 0;
    // The flag bit has to go before any lookup, since the handle is stored without it: 0x1001
    // means window 0x1000 with its owned windows.
    hWnd = reinterpret_cast<HWND>(value & ~UINT_PTR{1});
    HWND target = nullptr;
    DWORD thread_id = 0;
    std::shared_ptr<host::MessageQueue> queue;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        // A child stands for its top-level window, which is what gets raised.
        HWND top = m.TopLevelOf(hWnd);
        Window* w = m.Find(top);
        if (w == nullptr || w->destroying) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
        MoveToFront(m.top_level, top);
        target = top;
        if (with_owned) {
            // Owned windows stack above their owner, keeping their order; the
            // topmost visible one becomes the active window.
            std::vector<HWND> owned;
            for (HWND t : m.top_level) {
                Window* o = m.Find(t);
                if (o != nullptr && o->owner == top) owned.push_back(t);
            }
            // Going backwards keeps the order: with owner T and owned A above B, raising B and
            // then A gives A B T.
            for (auto it = owned.rbegin(); it != owned.rend(); ++it) MoveToFront(m.top_level, *it);
            for (HWND o : owned) {
                Window* ow = m.Find(o);
                if (Usable(ow) && ow->thread_id == w->thread_id) {
                    target = o;
                    break;
                }
            }
        }
        // Set at once, before the activation has run, so GetForegroundWindow reports the target
        // immediately and a queued request can tell whether it is still the latest.
        m.foreground = target;
        thread_id = w->thread_id;
        // The window holds its queue weakly, so this may give null; no activation is sent then.
        queue = w->queue.lock();
    }
    if (thread_id == GetCurrentThreadId()) {
        ActivateOnThisThread(target, true);
    } else if (queue) {
        // Another thread activates its own window when it next pumps; the
        // caller does not wait for it.
        queue->Send(std::make_shared<host::SentMessage>([target]() -> LRESULT {
            ActivateForegroundRequest(target);
            return 0;
        }));
    }
    return TRUE;
}

HWND GetForegroundWindow() {
    Manager& m = Windows();
    Guard guard(m.lock);
    // A foreground window that no longer exists is reported as none.
    return m.Find(m.foreground) ? m.foreground : nullptr;
}

// Changes the calling thread's active window; the foreground follows only if this thread had it or
// nobody did. A child is replaced by its top-level window, and null leaves the thread with no
// active window.
HWND SetActiveWindow(HWND hWnd) {
    HWND previous = nullptr;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        if (hWnd != nullptr) {
            Window* w = m.Find(hWnd);
            if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});
            if (w->thread_id != GetCurrentThreadId()) return host::Fail(ERROR_ACCESS_DENIED, HWND{nullptr});
            hWnd = m.TopLevelOf(hWnd);
        }
        previous = m.threads[GetCurrentThreadId()].active;
    }
    ActivateOnThisThread(hWnd, false);
    return previous;
}

HWND GetActiveWindow() {
    Manager& m = Windows();
    Guard guard(m.lock);
    HWND active = m.threads[GetCurrentThreadId()].active;
    return m.Find(active) ? active : nullptr;
}

// Null is valid and takes the focus from every window of this thread. Otherwise the window must
// exist, belong to the calling thread and be enabled itself.
HWND SetFocus(HWND hWnd) {
    if (hWnd != nullptr) {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hWnd);
        if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});
        if (w->thread_id != GetCurrentThreadId()) return host::Fail(ERROR_ACCESS_DENIED, HWND{nullptr});
        if (w->style & WS_DISABLED) return host::Fail(ERROR_ACCESS_DENIED, HWND{nullptr});
    }
    return SetFocusOnThisThread(hWnd);
}

HWND GetFocus() {
    Manager& m = Windows();
    Guard guard(m.lock);
    HWND focus = m.threads[GetCurrentThreadId()].focus;
    return m.Find(focus) ? focus : nullptr;
}

HWND SetCapture(HWND hWnd) {
    HWND previous = nullptr;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hWnd);
        if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});
        if (w->thread_id != GetCurrentThreadId()) return host::Fail(ERROR_ACCESS_DENIED, HWND{nullptr});
        ThreadWindows& tw = m.threads[GetCurrentThreadId()];
        previous = tw.capture;
        // Stored before WM_CAPTURECHANGED goes out, so GetCapture in the old window's handler
        // returns the new holder.
        tw.capture = hWnd;
        if (previous != nullptr && m.Find(previous) == nullptr) previous = nullptr;
    }
    // Capturing again with the same window is no change and sends nothing.
    if (previous != nullptr && previous != hWnd)
        CallProcedure(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return previous;
}

// Returns TRUE even when nothing was captured. The capture is cleared before the message, so a
// handler that calls ReleaseCapture again finds none and sends no further message.
BOOL ReleaseCapture() {
    HWND previous = nullptr;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        ThreadWindows& tw = m.threads[GetCurrentThreadId()];
        previous = tw.capture;
        tw.capture = nullptr;
        if (previous != nullptr && m.Find(previous) == nullptr) previous = nullptr;
    }
    if (previous != nullptr) CallProcedure(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    Manager& m = Windows();
    Guard guard(m.lock);
    HWND capture = m.threads[GetCurrentThreadId()].capture;
    return m.Find(capture) ? capture : nullptr;
}

namespace host {

// Takes any thread's id, unlike GetCapture. It uses find rather than operator[], so asking about
// an unknown thread adds no entry for it.
HWND CaptureOfThread(DWORD thread_id) {
    Manager& m = Windows();
    Guard guard(m.lock);
    auto it = m.threads.find(thread_id);
    return it != m.threads.end() && m.Find(it->second.capture) ? it->second.capture : nullptr;
}

HWND FocusOfThread(DWORD thread_id) {
    Manager& m = Windows();
    Guard guard(m.lock);
    auto it = m.threads.find(thread_id);
    // Null if the thread has no entry, no focus, or a focus window that no longer exists.
    return it != m.threads.end() && m.Find(it->second.focus) ? it->second.focus : nullptr;
}

}  // namespace host
