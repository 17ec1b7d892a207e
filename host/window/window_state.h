// The window manager's state: classes, windows and their tree, and each
// thread's active, focus and capture windows, all under one lock (the
// window lock). The lock is never held while a window procedure or any
// outside code runs; it may be held while a message queue is touched (the
// dispatcher lock is taken inside it, never around it).
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/message_queue.h"

namespace host::window {

struct WindowClass {
    std::u16string name;
    ATOM atom = 0;
    DWORD process_id = 0;  // 0: built in, visible to every process
    UINT style = 0;
    WNDPROC proc = nullptr;
    int class_extra = 0;
    int window_extra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    LPCWSTR menu_name = nullptr;  // a resource id, or points into menu_name_text
    std::u16string menu_name_text;
    std::vector<LONG_PTR> extra;  // class extra bytes, one slot per 4 device bytes
    int windows = 0;              // live windows of the class
};

// A scroll bar's range, page and position (a window's own bars; the
// scroll-bar control keeps its own).
struct ScrollRange {
    int min = 0;
    int max = 0;
    UINT page = 0;
    int pos = 0;
    int track = 0;
    int pressed = 0;    // the part the stylus holds down (a host::ScrollPart), shown pressed
    UINT disabled = 0;  // ESB_DISABLE_* bits from EnableScrollBar
};

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> cls;
    DWORD thread_id = 0;
    DWORD process_id = 0;
    std::weak_ptr<MessageQueue> queue;
    HWND parent = nullptr;       // null for a top-level window
    HWND owner = nullptr;        // top-level windows only
    std::vector<HWND> children;  // Z order, top first
    DWORD style = 0;
    DWORD ex_style = 0;
    std::u16string text;
    UINT_PTR id = 0;       // a child's id (its hMenu at creation)
    HMENU menu = nullptr;  // a top-level window's menu
    HINSTANCE instance = nullptr;
    RECT rect{};  // in the parent's client coordinates (screen for top level)
    // The client size the window last heard of in WM_SIZE: it hears again
    // only when the size differs (a frame that changed, a scroll bar shown).
    SIZE told_client{-1, -1};
    WNDPROC proc = nullptr;
    LONG_PTR user_data = 0;
    std::vector<LONG_PTR> extra;  // window extra bytes, one slot per 4 device bytes
    bool destroying = false;
    RECT update{};  // invalid area in client coordinates
    bool update_erase = false;
    ScrollRange vscroll;  // WS_VSCROLL
    ScrollRange hscroll;  // WS_HSCROLL
    // State other services keep with the window (a control's, a dialog's, a
    // property sheet's beside its dialog's), one per kind, released with the
    // window however it goes.
    std::vector<std::pair<const void*, std::shared_ptr<void>>> attached;
};

struct ThreadWindows {
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
};

// The manager. All members are guarded by `lock`.
struct Manager {
    std::mutex lock;
    std::unordered_map<UINT_PTR, std::shared_ptr<Window>> windows;
    std::vector<HWND> top_level;  // Z order, top first
    UINT_PTR next_handle = 0;
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM next_atom = 0xC000;
    std::map<DWORD, ThreadWindows> threads;
    HWND foreground = nullptr;

    Window* Find(HWND hwnd);
    // The class a process sees under `name` (a string or an atom): its own
    // first, then a built-in one.
    std::shared_ptr<WindowClass> FindClass(LPCWSTR name, DWORD process_id);
    // Siblings list holding `w` (the parent's children or the top level).
    std::vector<HWND>& SiblingsOf(const Window& w);
    // `w` and every descendant, parents before children.
    void CollectFamily(const Window& w, std::vector<HWND>* out);
    bool IsDescendant(HWND ancestor, HWND hwnd);
    // The top-level window `hwnd` belongs to.
    HWND TopLevelOf(HWND hwnd);
    UINT_PTR NewHandle();
    // Removes `hwnd` and whatever descendants it still has, with their
    // timers and paint state and every reference other windows and threads
    // hold to them.
    void Remove(HWND hwnd);
};

Manager& Windows();

// The window lock, for callers that read a few fields at once.
using Guard = std::lock_guard<std::mutex>;

// Device offsets of window/class extra bytes map to slots of a vector.
bool ExtraSlot(int index, int extra_bytes, size_t* slot);

// Non-client insets of a window with these styles: the frame, caption,
// client edge and scroll bars, as left/top/right/bottom widths.
RECT NonClientInsets(DWORD style, DWORD ex_style);

// Client rectangle of `w` in its own client coordinates (origin 0,0).
RECT ClientSize(const Window& w);
// Whether `client` (the window's client size now) differs from the size the
// window last heard of; it is remembered as heard. Call under the lock, and
// send WM_SIZE after when true.
bool TellClientSize(Window& w, const RECT& client);

// Screen offset of the client area of `hwnd` (null: the desktop, 0,0).
POINT ClientOriginOnScreen(Manager& m, HWND hwnd);

// Calls the window procedure of `hwnd` on the calling thread (0 when the
// window is gone). Reports the call to the observer first.
LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Activation on the calling thread (the window's own thread).
void ActivateOnThisThread(HWND hwnd, bool make_foreground);
// Serves a foreground request another thread queued for `hwnd`: nothing
// when the foreground has moved on since.
void ActivateForegroundRequest(HWND hwnd);
// Moves activation away from `hwnd` (hidden or being destroyed), to its owner
// or the next visible top-level window of its thread.
void ActivateOther(HWND hwnd);
// Focus change on the calling thread; returns the previous focus.
HWND SetFocusOnThisThread(HWND hwnd);

// Marks all or part of a window's client area invalid (visible windows
// only), so its thread gets WM_PAINT.
void Invalidate(HWND hwnd, const RECT* rect, bool erase);

// Visible top-level windows from front to back as they show (and `also`,
// shown or not): topmost ones first, each owned pop-up in front of its
// owner. Called with the lock held.
std::vector<HWND> FrontToBack(Manager& m, HWND also);
// Invalidates what `area` (screen coordinates), which `hwnd` covered until
// now, shows of the visible windows beneath it, so that their next paint
// fills what it uncovers. Called without the lock.
void InvalidateUncovered(HWND hwnd, const RECT& area);
// Invalidates a window and its visible descendants (just shown, or raised
// among its siblings). Called without the lock.
void InvalidateFamily(HWND hwnd);
// The window's rectangle on the screen (empty when it is gone).
RECT ScreenRectOf(HWND hwnd);
// Paints the desktop in `area` (screen) where no visible top-level window
// lies, through the painter GDI installed. Called without the lock.
void PaintDesktop(const RECT& area);
// Tells the handler the window system was given (the common controls') that
// a window's client area took a new size, after the window heard WM_SIZE.
void TellParentResized(HWND hwnd, SIZE client);

// Copies `text` into `out` (room for `capacity` units), cut to fit and
// terminated. Returns the units copied, without the terminator.
size_t CopyText(const std::u16string& text, LPWSTR out, size_t capacity);

// Case-insensitive compare of a class name given as string or atom.
bool ClassMatches(const WindowClass& cls, LPCWSTR name);

// Destroys the windows of a thread that ended, without messages.
void RemoveThreadWindows(DWORD thread_id);

}  // namespace host::window
