// SetScrollInfo and its kin: a window's own bars (WS_VSCROLL, WS_HSCROLL),
// kept with the window, or a scroll-bar control (SB_CTL).
#include "controls/scroll_range.h"

#include <algorithm>

#include "core/win_result.h"
#include "window/window_hooks.h"

namespace host::controls {
namespace {

using window::Guard;
using window::Manager;
using window::Window;
using window::Windows;

// Implements the scroll-bar functions for two kinds of bar. A call for SB_CTL is forwarded to the
// control's window, while one for a window's own bar works on the range and style bits in its
// Window record under the manager's lock. Changes to the frame are noted under the lock and
// announced after it is released, so the window can handle the resulting messages without it held.
// The position and range functions are wrappers around SetScrollInfo and GetScrollInfo, and
// ScrolledOffset does the reverse job of turning a scroll message into a new offset.
ScrollRange* BarOf(Window& w, int bar) {
    if (bar == SB_VERT) return &w.vscroll;
    if (bar == SB_HORZ) return &w.hscroll;
    // SB_BOTH has no single range either; SetScrollInfo and GetScrollInfo report the null as an
    // invalid parameter.
    return nullptr;
}

// Whether the range holds more than a page: there is somewhere to scroll.
bool Needed(const ScrollRange& range) {
    // Range 0 to 9 scrolls with a page of 9 (9 <= 9) but not with 10. The wider type keeps the
    // subtraction from overflowing at extreme limits.
    return range.max > range.min && static_cast<long long>(range.page) <= static_cast<long long>(range.max) - range.min;
}

// A window's own bar comes with a range to scroll and goes without one,
// unless SIF_DISABLENOSCROLL keeps it (disabled). True when the frame changed.
bool FitOwnBar(Window& w, int bar, const ScrollRange& range, UINT mask) {
    // A call that sets only the position leaves the bar shown or hidden as it was.
    if (!(mask & (SIF_RANGE | SIF_PAGE))) return false;
    const DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    DWORD style = w.style;
    if (Needed(range)) {
        // SIF_DISABLENOSCROLL merely keeps a bar that is there; it does not add one when there is
        // nothing to scroll.
        style |= bit;
    } else if (!(mask & SIF_DISABLENOSCROLL)) {
        style &= ~bit;
    }
    if (style == w.style) return false;
    w.style = style;
    return true;
}

}  // namespace

// `line`, `page` and `extent` share the unit of `pos`, and offsets start at 0. The result is the
// new offset, or -1 for a code that moves nothing, which callers must check before using it.
int ScrolledOffset(WPARAM wParam, int pos, int line, int page, int extent) {
    int to = pos;
    switch (LOWORD(wParam)) {
        case SB_LINEUP:
            to = pos - line;
            break;
        case SB_LINEDOWN:
            to = pos + line;
            break;
        case SB_PAGEUP:
            to = pos - page;
            break;
        case SB_PAGEDOWN:
            to = pos + page;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The thumb's position travels in 16 bits, so offsets above 65535 cannot be expressed
            // here.
            to = HIWORD(wParam);
            break;
        case SB_TOP:
            to = 0;
            break;
        case SB_BOTTOM:
            to = extent;
            break;
        default:
            return -1;
    }
    // Stops where the last page is full: with extent 10 and page 6, SB_BOTTOM asks for 10 and gets
    // 4. Content that fits stays at 0.
    return std::clamp(to, 0, std::max(0, extent - page));
}

int ScrolledTop(WPARAM wParam, int top, int page, int rows) { return ScrolledOffset(wParam, top, 1, page, rows); }

}  // namespace host::controls

using namespace host::controls;

// Returns the position after clamping, which may differ from the one asked for. Failure returns 0,
// also a valid position, so only the last error tells them apart.
int SetScrollInfo(HWND hwnd, int fnBar, LPCSCROLLINFO lpsi, BOOL fRedraw) {
    if (lpsi == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, 0);
    if (fnBar == SB_CTL)
        return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, fRedraw, reinterpret_cast<LPARAM>(lpsi)));
    // These two carry the outcome out of the locked block, for use once the lock is gone.
    int pos = 0;
    bool frame_changed = false;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hwnd);
        if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
        ScrollRange* range = BarOf(*w, fnBar);
        if (range == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, 0);
        pos = ApplyScrollInfo(*range, *lpsi);
        frame_changed = FitOwnBar(*w, fnBar, *range, lpsi->fMask);
    }
    if (frame_changed) host::FrameChanged(hwnd);  // the window hears WM_SIZE with its new client size
    if (fRedraw) InvalidateRect(hwnd, nullptr, TRUE);
    return pos;
}

// Changes only the style bits for a window's own bars; their range and position are kept for when
// they are shown again.
BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
    if (wBar == SB_CTL) {
        if (!IsWindow(hWnd)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
        ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    const DWORD bits = wBar == SB_VERT   ? WS_VSCROLL
                       : wBar == SB_HORZ ? WS_HSCROLL
                       : wBar == SB_BOTH ? (WS_VSCROLL | WS_HSCROLL)
                                         : 0;
    if (bits == 0) return host::Fail(ERROR_INVALID_PARAMETER);
    bool changed = false;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hWnd);
        if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
        // SB_BOTH sets or clears both bits in one step, so the frame is recalculated once at most.
        const DWORD style = bShow ? (w->style | bits) : (w->style & ~bits);
        changed = style != w->style;
        w->style = style;
    }
    if (changed) host::FrameChanged(hWnd);
    return TRUE;
}

// Returns whether anything changed, so FALSE can mean either failure or that the bar was already
// in the requested state.
BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
    const bool all = wSBflags == SB_BOTH;
    if (wSBflags == SB_CTL) {
        if (!IsWindow(hWnd)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
        const bool was_disabled = !IsWindowEnabled(hWnd);
        // A control is disabled as a whole only when both arrows are; disabling a single arrow
        // leaves it enabled.
        const bool disable = (wArrows & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH;
        EnableWindow(hWnd, !disable);
        return was_disabled != disable;
    }
    if (!all && wSBflags != SB_VERT && wSBflags != SB_HORZ) return host::Fail(ERROR_INVALID_PARAMETER);
    bool changed = false;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hWnd);
        if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
        for (const int bar : {SB_VERT, SB_HORZ}) {
            if (!all && static_cast<UINT>(bar) != wSBflags) continue;
            ScrollRange* range = BarOf(*w, bar);
            // The comparison must come before the assignment below, which overwrites the old
            // value.
            changed = changed || range->disabled != (wArrows & ESB_DISABLE_BOTH);
            range->disabled = wArrows & ESB_DISABLE_BOTH;
        }
    }
    if (changed) InvalidateRect(hWnd, nullptr, TRUE);  // the bars are painted with the window
    return changed;
}

BOOL GetScrollInfo(HWND hwnd, int fnBar, LPSCROLLINFO lpsi) {
    if (lpsi == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    if (fnBar == SB_CTL) return SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)) ? TRUE : FALSE;
    Manager& m = Windows();
    // Held until the function returns, so the range cannot change while its fields are being
    // copied.
    Guard guard(m.lock);
    Window* w = m.Find(hwnd);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    ScrollRange* range = BarOf(*w, fnBar);
    // An fMask that requests nothing makes FillScrollInfo fail and counts as an invalid parameter
    // too.
    if (range == nullptr || !FillScrollInfo(*range, lpsi)) return host::Fail(ERROR_INVALID_PARAMETER);
    return TRUE;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
    SCROLLINFO old{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    // Reads the old position before it is replaced, and also stops here if the bar cannot be
    // found.
    if (!GetScrollInfo(hWnd, nBar, &old)) return 0;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0};
    SetScrollInfo(hWnd, nBar, &info, bRedraw);
    return old.nPos;
}

int GetScrollPos(HWND hWnd, int nBar) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hWnd, nBar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    // SetScrollInfo's 0 is ambiguous, so success is judged by the last error. It is cleared first,
    // or an error left by an earlier call would look like a failure of this one.
    SetLastError(ERROR_SUCCESS);
    SetScrollInfo(hWnd, nBar, &info, bRedraw);
    return GetLastError() == ERROR_SUCCESS;
}

BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    // On failure the caller's variables stay untouched; on success either pointer may be null if
    // that limit is not wanted.
    if (!GetScrollInfo(hWnd, nBar, &info)) return FALSE;
    if (lpMinPos != nullptr) *lpMinPos = info.nMin;
    if (lpMaxPos != nullptr) *lpMaxPos = info.nMax;
    return TRUE;
}
