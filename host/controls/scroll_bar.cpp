// Scroll-bar arithmetic and the scroll-bar control.
#include "controls/scroll_bar.h"

#include <algorithm>

#include "controls/scroll_track.h"

namespace host::controls {
namespace {

// Keeps a scroll range consistent and runs the scroll-bar control on top of it. ApplyScrollInfo
// and FillScrollInfo work on a bare ScrollRange, so they serve both the control and the bars that
// belong to a window. Pressing a key does not move the control's own position: ScrollBarHandler
// sends a scroll message to the parent, which is expected to set the new position with a message
// such as SBM_SETPOS.
int Clamp(const ScrollRange& r, int pos) {
    const int page = r.page > 0 ? static_cast<int>(r.page) - 1 : 0;
    // The last position is where the final page begins: range 0 to 9 with page 6 stops at 4. With
    // no page it is the maximum itself.
    const int top = std::max(r.min, r.max - page);
    return std::clamp(pos, r.min, top);
}

// The scroll message a bar sends for a key.
int CodeForKey(WPARAM vk) {
    switch (vk) {
        case VK_UP:
        case VK_LEFT:
            // Both axes share these codes; the handler tells them apart by sending WM_VSCROLL or
            // WM_HSCROLL.
            return SB_LINEUP;
        case VK_DOWN:
        case VK_RIGHT:
            return SB_LINEDOWN;
        case VK_PRIOR:
            return SB_PAGEUP;
        case VK_NEXT:
            return SB_PAGEDOWN;
        case VK_HOME:
            return SB_TOP;
        case VK_END:
            return SB_BOTTOM;
        default:
            // No SB_ code is negative, so -1 can mark a key that does not scroll.
            return -1;
    }
}

}  // namespace

// Applies the fields named in fMask and returns the resulting position. The range comes first
// because the page is limited by it, and the position last because it depends on both.
int ApplyScrollInfo(ScrollRange& range, const SCROLLINFO& info) {
    if (info.fMask & SIF_RANGE) {
        range.min = info.nMin;
        // A maximum below the minimum collapses the range to the single value nMin.
        range.max = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE) {
        // The range includes both ends, so 0 to 9 spans 10 and a page of 25 is cut to 10.
        const int span = range.max - range.min + 1;
        range.page = std::min<UINT>(info.nPage, static_cast<UINT>(std::max(span, 0)));
    }
    if (info.fMask & SIF_POS) range.pos = info.nPos;
    // Clamped even without SIF_POS, since a new range or page can strand the old position: at 8 in
    // 0 to 9, setting a page of 6 brings it back to 4.
    range.pos = Clamp(range, range.pos);
    range.track = Clamp(range, range.track);
    return range.pos;
}

// Fills only the fields asked for and leaves the others as the caller had them. A mask that names
// none of them is a failure.
bool FillScrollInfo(const ScrollRange& range, SCROLLINFO* info) {
    if (!(info->fMask & SIF_ALL)) return false;
    if (info->fMask & SIF_RANGE) {
        info->nMin = range.min;
        info->nMax = range.max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = range.page;
    if (info->fMask & SIF_POS) info->nPos = range.pos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = range.track;
    return true;
}

LRESULT ScrollBarHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ScrollBarState& state = *StateOf<ScrollBarState>(hwnd);
    const bool vertical = (GetWindowLongW(hwnd, GWL_STYLE) & SBS_VERT) != 0;
    switch (message) {
        case SBM_SETSCROLLINFO: {
            auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
            if (info == nullptr) return state.range.pos;
            int pos = ApplyScrollInfo(state.range, *info);
            if (wParam) InvalidateRect(hwnd, nullptr, TRUE);
            return pos;
        }
        case SBM_GETSCROLLINFO:
            return lParam != 0 && FillScrollInfo(state.range, reinterpret_cast<SCROLLINFO*>(lParam));
        case SBM_SETPOS: {
            const int old = state.range.pos;
            // This message answers the previous position, unlike SBM_SETSCROLLINFO, which answers
            // the new one.
            state.range.pos = Clamp(state.range, static_cast<int>(wParam));
            if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
            return old;
        }
        case SBM_GETPOS:
            return state.range.pos;
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: {
            SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
            // Saved first, as the new range may move the position.
            const int old = state.range.pos;
            ApplyScrollInfo(state.range, info);
            if (message == SBM_SETRANGEREDRAW) InvalidateRect(hwnd, nullptr, TRUE);
            return old;
        }
        case SBM_GETRANGE:
            if (wParam != 0) *reinterpret_cast<int*>(wParam) = state.range.min;
            if (lParam != 0) *reinterpret_cast<int*>(lParam) = state.range.max;
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_KEYDOWN: {
            const int code = CodeForKey(wParam);
            if (code < 0) return 0;
            const HWND parent = GetParent(hwnd);
            const UINT scroll = vertical ? WM_VSCROLL : WM_HSCROLL;
            SendMessageW(parent, scroll, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(hwnd));
            // Each key press is a complete scroll, so the end is reported at once.
            SendMessageW(parent, scroll, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(hwnd));
            return 0;
        }
        case WM_LBUTTONDOWN:
            // The coordinates are signed, as a point can lie left of or above the client area.
            TrackScrollBar(hwnd, SB_CTL, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
            return 0;
        case WM_PAINT:
            PaintWith(hwnd, state, WM_CTLCOLORSCROLLBAR, PaintScrollBar);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace host::controls
