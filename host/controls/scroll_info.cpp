// SetScrollInfo and its kin: a window's own bars (WS_VSCROLL, WS_HSCROLL),
// kept with the window, or a scroll-bar control (SB_CTL).
#include "controls/scroll_range.h"

#include <algorithm>
#include "core/win_result.h"

namespace host::controls {
namespace {

using window::Guard;
using window::Manager;
using window::Window;
using window::Windows;

ScrollRange* BarOf(Window& w, int bar) {
    if (bar == SB_VERT) return &w.vscroll;
    if (bar == SB_HORZ) return &w.hscroll;
    return nullptr;
}

}  // namespace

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
    return std::clamp(to, 0, std::max(0, extent - page));
}

int ScrolledTop(WPARAM wParam, int top, int page, int rows) { return ScrolledOffset(wParam, top, 1, page, rows); }

}  // namespace host::controls

using namespace host::controls;

int SetScrollInfo(HWND hwnd, int fnBar, LPCSCROLLINFO lpsi, BOOL fRedraw) {
    if (lpsi == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, 0);
    if (fnBar == SB_CTL)
        return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, fRedraw, reinterpret_cast<LPARAM>(lpsi)));
    int pos = 0;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hwnd);
        if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
        ScrollRange* range = BarOf(*w, fnBar);
        if (range == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, 0);
        pos = ApplyScrollInfo(*range, *lpsi);
    }
    if (fRedraw) InvalidateRect(hwnd, nullptr, TRUE);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int fnBar, LPSCROLLINFO lpsi) {
    if (lpsi == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    if (fnBar == SB_CTL) return SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)) ? TRUE : FALSE;
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hwnd);
    if (w == nullptr) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    ScrollRange* range = BarOf(*w, fnBar);
    if (range == nullptr || !FillScrollInfo(*range, lpsi)) return host::Fail(ERROR_INVALID_PARAMETER);
    return TRUE;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
    SCROLLINFO old{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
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
    SetLastError(ERROR_SUCCESS);
    SetScrollInfo(hWnd, nBar, &info, bRedraw);
    return GetLastError() == ERROR_SUCCESS;
}

BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hWnd, nBar, &info)) return FALSE;
    if (lpMinPos != nullptr) *lpMinPos = info.nMin;
    if (lpMaxPos != nullptr) *lpMaxPos = info.nMax;
    return TRUE;
}
