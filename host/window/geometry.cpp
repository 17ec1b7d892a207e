// Window rectangles, moving and sizing, Z order, coordinate mapping and the
// invalid area that WM_PAINT repairs.
#include <algorithm>
#include <map>
#include <mutex>

#include "core/win_result.h"
#include "window/parent_resized.h"
#include "window/window_hooks.h"
#include "window/window_state.h"

namespace host::window {
namespace {

// Keeps each window's rectangle, its place among its siblings and its invalid area, and converts
// points between windows. MoveWindow, BringWindowToTop and the deferred calls all end in
// SetWindowPos, which changes the window's record under the manager's lock and then, with the lock
// released, invalidates and sends messages. Stored rectangles are relative to the parent's client
// area, and sibling lists run from front to back. A window has a single update rectangle; emptying
// it also withdraws the paint request from the window's queue.
void Reorder(Manager& m, Window& w, HWND insert_after) {
    std::vector<HWND>& siblings = m.SiblingsOf(w);
    auto it = std::find(siblings.begin(), siblings.end(), w.hwnd);
    if (it == siblings.end()) return;
    // These two values change the style bit and, further down, put the window at the front just as
    // HWND_TOP does.
    if (insert_after == HWND_TOPMOST) w.ex_style |= WS_EX_TOPMOST;
    if (insert_after == HWND_NOTOPMOST) w.ex_style &= ~WS_EX_TOPMOST;
    // The window is taken out before insert_after is searched for, so the position found fits the
    // shortened list. A window named as its own predecessor is therefore not found and goes to the
    // front.
    siblings.erase(it);
    if (insert_after == HWND_BOTTOM) {
        siblings.push_back(w.hwnd);
        return;
    }
    auto after = std::find(siblings.begin(), siblings.end(), insert_after);
    if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST ||
        after == siblings.end()) {
        siblings.insert(siblings.begin(), w.hwnd);
    } else {
        // From A, B, C, placing C after A first leaves A, B and then gives A, C, B.
        siblings.insert(after + 1, w.hwnd);
    }
}

struct DeferredPos {
    HWND hwnd;
    HWND insert_after;
    int x, y, cx, cy;
    UINT flags;
};

// The lists begun by BeginDeferWindowPos and not yet ended, by handle value. Values start at 4
// because 0 would be a null handle, which means failure.
struct DeferTable {
    std::mutex lock;
    std::map<UINT_PTR, std::vector<DeferredPos>> lists;
    UINT_PTR next = 4;
};

DeferTable& Defers() {
    static DeferTable* table = new DeferTable;
    return *table;
}

// Moves a point by the screen offset of a window's client area, one way or
// the other.
BOOL ShiftByClientOrigin(HWND hwnd, LPPOINT point, int sign) {
    if (point == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    Manager& m = Windows();
    Guard guard(m.lock);
    if (m.Find(hwnd) == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    POINT origin = ClientOriginOnScreen(m, hwnd);
    // With a client area that starts at 10,50 on the screen, the point 5,5 becomes 15,55 for sign
    // 1, and sign -1 takes it back.
    point->x += sign * origin.x;
    point->y += sign * origin.y;
    return TRUE;
}

// A rectangle without width or height is empty, so an all-zero update rectangle means that nothing
// is invalid.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace
}  // namespace host::window

namespace host {

// Reads and clears the invalid area under one lock, so an invalidation from another thread is
// either in the rectangle returned or still waiting afterwards. Both output pointers may be null.
// An unknown window returns false and leaves them untouched.
bool TakeUpdateRect(HWND hwnd, RECT* rect, bool* erase) {
    window::Manager& m = window::Windows();
    window::Guard guard(m.lock);
    window::Window* w = m.Find(hwnd);
    if (w == nullptr) return false;
    bool had = !window::IsEmpty(w->update);
    if (rect) *rect = had ? w->update : RECT{};
    if (erase) *erase = had && w->update_erase;
    w->update = RECT{};
    w->update_erase = false;
    // The window holds its queue weakly; if the queue is already gone, there is no paint request
    // to withdraw.
    if (auto queue = w->queue.lock()) queue->SetNeedsPaint(hwnd, false);
    return had;
}

}  // namespace host

using namespace host::window;

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    if (lpRect == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hWnd);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    // Adding the parent's client origin gives screen coordinates: a left edge of 10 inside a
    // parent whose client area starts at 5 becomes 15.
    POINT origin = ClientOriginOnScreen(m, w->parent);
    *lpRect =
        RECT{w->rect.left + origin.x, w->rect.top + origin.y, w->rect.right + origin.x, w->rect.bottom + origin.y};
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
    if (lpRect == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hWnd);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    *lpRect = ClientSize(*w);
    return TRUE;
}

namespace host::window {
namespace {

struct ResizedHandler {
    std::mutex lock;
    ParentResizedHandler handler;
};

ResizedHandler& TheResizedHandler() {
    static ResizedHandler* handler = new ResizedHandler;
    return *handler;
}

}  // namespace

// The handler is copied under its lock and called without it, so it may resize further windows,
// which leads back here, or replace the handler.
void TellParentResized(HWND hwnd, SIZE client) {
    ParentResizedHandler handler;
    {
        ResizedHandler& h = TheResizedHandler();
        std::lock_guard<std::mutex> guard(h.lock);
        handler = h.handler;
    }
    if (handler) handler(hwnd, client);
}

// Compares the client size with the one last reported and records the new one in the same step.
// The caller must hold the manager's lock and must send WM_SIZE when this returns true, because a
// second call with the same size returns false.
bool TellClientSize(Window& w, const RECT& client) {
    const SIZE now{client.right, client.bottom};
    if (now.cx == w.told_client.cx && now.cy == w.told_client.cy) return false;
    w.told_client = now;
    return true;
}

}  // namespace host::window

namespace host {

// An empty handler turns the reports off.
void SetParentResizedHandler(ParentResizedHandler handler) {
    window::ResizedHandler& h = window::TheResizedHandler();
    std::lock_guard<std::mutex> guard(h.lock);
    h.handler = std::move(handler);
}

// For a change of style that alters the frame while the window's rectangle stays the same. If a
// caption of 24 pixels appears on a window 100 high, its client height drops from 100 to 76, and
// WM_SIZE has to tell the window so.
void FrameChanged(HWND hwnd) {
    RECT client{};
    bool resized = false;
    bool maximized = false;
    {
        window::Manager& m = window::Windows();
        window::Guard guard(m.lock);
        window::Window* w = m.Find(hwnd);
        if (w == nullptr) return;
        client = window::ClientSize(*w);
        resized = window::TellClientSize(*w, client);
        maximized = (w->style & WS_MAXIMIZE) != 0;
    }
    InvalidateRect(hwnd, nullptr, TRUE);  // the frame is drawn anew with the client area
    if (!resized) return;
    SendMessageW(hwnd, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    // Comes after WM_SIZE, so the window has dealt with its new size before the handler hears of
    // it.
    window::TellParentResized(hwnd, SIZE{client.right, client.bottom});
}

}  // namespace host

// Works in two halves: the new state is stored and compared with the old under the lock, then the
// results drive repainting and messages without it. A call that changes nothing still succeeds.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    bool moved = false;
    bool sized = false;
    bool maximized = false;
    bool showed = true;  // the window and every parent visible
    RECT client{};
    POINT origin{};
    RECT was{};                   // on the screen, before the move
    bool restacked = false;       // a child that changed places among its siblings
    bool resized_client = false;  // the client size differs from the one the window last heard of
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hWnd);
        if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
        // Starts at the window itself and stops at the first hidden ancestor. A window that is not
        // really on the screen uncovers nothing when it moves.
        for (Window* a = w; a != nullptr && showed; a = a->parent ? m.Find(a->parent) : nullptr)
            showed = (a->style & WS_VISIBLE) != 0;
        const POINT parent_origin = ClientOriginOnScreen(m, w->parent);
        // The old place has to be saved before the rectangle is replaced, so that what lay under
        // it can be repainted.
        was = w->rect;
        OffsetRect(&was, parent_origin.x, parent_origin.y);
        RECT r = w->rect;
        if (!(uFlags & SWP_NOMOVE)) {
            // Shifts the rectangle as a whole, which keeps its size: with edges at 10 and 50, an X
            // of 30 gives 30 and 70. The size is applied afterwards, measured from the new corner.
            OffsetRect(&r, X - r.left, Y - r.top);
        }
        if (!(uFlags & SWP_NOSIZE)) {
            r.right = r.left + std::max(cx, 0);
            r.bottom = r.top + std::max(cy, 0);
        }
        moved = r.left != w->rect.left || r.top != w->rect.top;
        sized = (r.right - r.left) != (w->rect.right - w->rect.left) ||
                (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
        w->rect = r;
        if (!(uFlags & SWP_NOZORDER)) {
            // This must be a copy, since Reorder edits the list in place and a reference would
            // always compare equal.
            const std::vector<HWND> before = m.SiblingsOf(*w);
            Reorder(m, *w, hWndInsertAfter);
            restacked = w->parent != nullptr && m.SiblingsOf(*w) != before;
        }
        client = ClientSize(*w);
        // Measured against the size last reported, not the size before this call, so a frame
        // changed earlier by a new style is noticed here even when the rectangle stays the same.
        resized_client = TellClientSize(*w, client);
        RECT in = NonClientInsets(w->style, w->ex_style);
        origin = POINT{r.left + in.left, r.top + in.top};
        maximized = (w->style & WS_MAXIMIZE) != 0;
    }
    // The lock is released by now, because the messages below run window procedures that may move
    // or destroy windows, this one included.
    if (sized && !(uFlags & SWP_NOREDRAW)) Invalidate(hWnd, nullptr, true);
    // Its pixels are not carried along: at its new place it draws itself
    // afresh, children and all.
    if (moved && showed && !(uFlags & SWP_NOREDRAW)) InvalidateFamily(hWnd);
    // Resizing counts as well as moving: a window that shrinks from 100 to 60 wide uncovers a
    // strip of 40 columns.
    if ((moved || sized) && showed && !(uFlags & SWP_NOREDRAW)) InvalidateUncovered(hWnd, was);
    // Siblings clip each other: a child raised shows what the others hid of
    // it, and one lowered shows what it hid of them.
    if (restacked && showed && !(uFlags & SWP_NOREDRAW)) {
        InvalidateFamily(hWnd);
        InvalidateUncovered(hWnd, ScreenRectOf(hWnd));
    }
    // A new frame (SWP_FRAMECHANGED after a style change) changes the client
    // area as much as a new size does.
    if (resized_client) {
        SendMessageW(hWnd, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                     MAKELPARAM(client.right, client.bottom));
        TellParentResized(hWnd, SIZE{client.right, client.bottom});
    }
    // The origin is the corner of the client area in the parent's coordinates, as in the WM_MOVE
    // sent at creation.
    if (moved) SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    // Showing and hiding come last, when the window already has its new place and size. If both
    // flags are set, the window ends up hidden.
    if (uFlags & SWP_SHOWWINDOW) ShowWindow(hWnd, (uFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (uFlags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    // SWP_NOZORDER is needed because the null passed as insert_after equals HWND_TOP and would
    // otherwise raise the window.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW);
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, flags);
}

// The zeros for place and size are ignored because of the two flags.
BOOL BringWindowToTop(HWND hWnd) { return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// The expected number of windows is only checked for being negative; the list grows as entries
// arrive.
HDWP BeginDeferWindowPos(int nNumWindows) {
    if (nNumWindows < 0) return host::Fail(ERROR_INVALID_PARAMETER, HDWP{nullptr});
    DeferTable& t = Defers();
    std::lock_guard<std::mutex> guard(t.lock);
    UINT_PTR id = t.next;
    t.next += 4;
    // Indexing creates an empty list, so a handle that receives no entries can still be ended
    // successfully.
    t.lists[id];
    return reinterpret_cast<HDWP>(id);
}

// Only records the request; no window moves before EndDeferWindowPos. A failed call returns null
// but leaves the list and its earlier entries in place.
HDWP DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags) {
    if (!IsWindow(hWnd)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, HDWP{nullptr});
    DeferTable& t = Defers();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.lists.find(reinterpret_cast<UINT_PTR>(hWinPosInfo));
    if (it == t.lists.end()) return host::Fail(ERROR_INVALID_PARAMETER, HDWP{nullptr});
    it->second.push_back(DeferredPos{hWnd, hWndInsertAfter, x, y, cx, cy, uFlags});
    return hWinPosInfo;
}

BOOL EndDeferWindowPos(HDWP hWinPosInfo) {
    std::vector<DeferredPos> list;
    {
        DeferTable& t = Defers();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.lists.find(reinterpret_cast<UINT_PTR>(hWinPosInfo));
        if (it == t.lists.end()) return host::Fail(ERROR_INVALID_PARAMETER);
        // The list is taken out and the handle ended before the first window moves. SetWindowPos
        // runs window procedures, which may start a deferred move of their own and would block on
        // this mutex if it were still held.
        list = std::move(it->second);
        t.lists.erase(it);
    }
    // Applied in the order recorded, so a later entry can be stacked after a window that an
    // earlier one placed. An entry whose window has since been destroyed fails alone, and the rest
    // go ahead.
    for (const DeferredPos& p : list) SetWindowPos(p.hwnd, p.insert_after, p.x, p.y, p.cx, p.cy, p.flags);
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) { return ShiftByClientOrigin(hWnd, lpPoint, 1); }

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) { return ShiftByClientOrigin(hWnd, lpPoint, -1); }

int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    Manager& m = Windows();
    Guard guard(m.lock);
    // Null stands for the screen here, while ClientToScreen and ScreenToClient need a window.
    if ((hWndFrom != nullptr && m.Find(hWndFrom) == nullptr) || (hWndTo != nullptr && m.Find(hWndTo) == nullptr))
        return host::Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    POINT from = ClientOriginOnScreen(m, hWndFrom);
    POINT to = ClientOriginOnScreen(m, hWndTo);
    // With client origins at 10,50 and 4,20 the shift is 6,30, so the point 1,1 becomes 7,31.
    LONG dx = from.x - to.x;
    LONG dy = from.y - to.y;
    for (UINT i = 0; lpPoints != nullptr && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    // Two windows with the same origin give a valid result of 0, so the last error is cleared to
    // tell that apart from a failure.
    SetLastError(ERROR_SUCCESS);
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL, DWORD dwExStyle) {
    if (lpRect == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    // Windows CE windows carry no menu bar, so bMenu adds nothing; scroll
    // bars are part of the client area's surroundings but not counted here.
    RECT in = NonClientInsets(dwStyle & ~(WS_VSCROLL | WS_HSCROLL), dwExStyle);
    // Each edge moves outward by its inset: 0,0,100,80 with insets 1,24,1,1 becomes -1,-24,101,81.
    lpRect->left -= in.left;
    lpRect->top -= in.top;
    lpRect->right += in.right;
    lpRect->bottom += in.bottom;
    return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    // A null window stands for all top-level windows, each invalidated in full whatever the
    // rectangle says. The list is copied so that the lock is not held during the calls.
    if (hWnd == nullptr) {
        std::vector<HWND> all;
        {
            Manager& m = Windows();
            Guard guard(m.lock);
            all = m.top_level;
        }
        for (HWND top : all) Invalidate(top, nullptr, bErase != FALSE);
        return TRUE;
    }
    if (!IsWindow(hWnd)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    Invalidate(hWnd, lpRect, bErase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hWnd);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    RECT& u = w->update;
    // Only an area that covers the whole invalid rectangle validates it.
    bool covers = lpRect == nullptr || (lpRect->left <= u.left && lpRect->top <= u.top && lpRect->right >= u.right &&
                                        lpRect->bottom >= u.bottom);
    // Otherwise the whole rectangle stays invalid: with 0,0,50,50 invalid, validating 0,0,50,20
    // changes nothing, and the window paints all of it again.
    if (covers) {
        u = RECT{};
        w->update_erase = false;
        if (auto queue = w->queue.lock()) queue->SetNeedsPaint(hWnd, false);
    }
    return TRUE;
}

// Only looks: the area, its erase flag and the paint request stay, unlike with TakeUpdateRect. The
// erase argument is ignored.
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hWnd);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    bool invalid = !IsEmpty(w->update);
    if (lpRect != nullptr) *lpRect = invalid ? w->update : RECT{};
    return invalid ? TRUE : FALSE;
}

// Sends WM_PAINT directly, without waiting for the message loop. It succeeds even when nothing was
// invalid.
BOOL UpdateWindow(HWND hWnd) {
    std::vector<HWND> family;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hWnd);
        if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
        m.CollectFamily(*w, &family);
    }
    // Paints now what is invalid, the window before its children.
    for (HWND h : family) {
        // Each window is checked just before its turn, since painting an earlier one may have
        // validated, invalidated or destroyed it. For a destroyed window GetUpdateRect returns
        // FALSE, so it is skipped.
        if (GetUpdateRect(h, nullptr, FALSE)) SendMessageW(h, WM_PAINT, 0, 0);
    }
    return TRUE;
}
