// Tab controls: tabs added, chosen, tapped and keyed, the row scrolled.
#include "commctrl/tab_control.h"

#include <algorithm>

#include "window/screen.h"

namespace host::commctrl {
namespace {

// Items changed: the row's scroll stays within its new range.
void Changed(HWND hwnd, TabState& state) {
    // Passing the current first tab back through ScrollTabs clamps it to the new range: once
    // enough tabs are deleted for the row to fit, it becomes 0. ScrollTabs repaints only when that
    // value moves, so the whole control is invalidated here in any case.
    ScrollTabs(hwnd, state, state.first);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Only the fields named in the mask are written, so TCM_SETITEMW leaves the rest of a tab as it
// was and an insert keeps TabItem's defaults, such as image -1.
void Store(TabItem& item, const TCITEMW& in) {
    if ((in.mask & TCIF_TEXT) && in.pszText) item.text = in.pszText;
    if (in.mask & TCIF_IMAGE) item.image = in.iImage;
    if (in.mask & TCIF_PARAM) item.param = in.lParam;
    // Bits outside dwStateMask survive: state 0101 with mask 0011 and new bits 0010 becomes 0110.
    if (in.mask & TCIF_STATE) item.state = (item.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

// The text is cut to the caller's buffer, whose size counts the closing zero: "Italic" read into 4
// characters gives "Ita" and the zero.
BOOL Fetch(const TabItem& item, TCITEMW& out) {
    if ((out.mask & TCIF_TEXT) && out.pszText && out.cchTextMax > 0) {
        const size_t n = std::min(item.text.size(), static_cast<size_t>(out.cchTextMax - 1));
        std::copy_n(item.text.data(), n, out.pszText);
        out.pszText[n] = 0;
    }
    if (out.mask & TCIF_IMAGE) out.iImage = item.image;
    if (out.mask & TCIF_PARAM) out.lParam = item.param;
    if (out.mask & TCIF_STATE) out.dwState = item.state & out.dwStateMask;
    return TRUE;
}

bool Valid(const TabState& state, int index) { return index >= 0 && static_cast<size_t>(index) < state.items.size(); }

// Converts in place between the whole control's rectangle and its page's. Only the edge bearing
// the tabs moves: with a height of 20 and tabs on top, a top of 0 becomes 20, and with `larger` 20
// goes back to 0.
void AdjustRect(HWND hwnd, BOOL larger, RECT* rect) {
    const bool bottom = (StyleOf(hwnd) & TCS_BOTTOM) != 0;
    const int h = TabHeight();
    if (larger) {
        (bottom ? rect->bottom : rect->top) += bottom ? h : -h;
    } else {
        (bottom ? rect->bottom : rect->top) += bottom ? -h : h;
    }
}

}  // namespace

bool ChooseTab(HWND hwnd, TabState& state, int index) {
    // Choosing the current tab again ends here, before the parent hears of it. Key relies on the
    // range test too, since it may ask for an index one past either end.
    if (!Valid(state, index) || index == state.current) return false;
    // Sent while `current` still names the old tab, so a parent that asks for the selection sees
    // the one being left. A nonzero answer leaves selection and scroll untouched.
    if (NotifyParent(hwnd, TCN_SELCHANGING) != 0) return false;
    state.current = index;
    ShowTab(hwnd, state, index);
    Changed(hwnd, state);
    NotifyParent(hwnd, TCN_SELCHANGE);
    return true;
}

namespace {

// A tap: on an arrow it scrolls a tab's width, on a tab it chooses it.
void Tap(HWND hwnd, TabState& state, POINT at) {
    const TabRow row = TabRowOf(hwnd, state);
    if (row.scrolls && PtInRect(&row.arrows, at)) {
        // The arrows scroll only: the focus stays where it is (on a sheet's page, say).
        const bool back = at.x < (row.arrows.left + row.arrows.right) / 2;
        // ScrollTabs holds the result to the row's range, so the back arrow at the first tab does
        // nothing. With arrows from 208 to 240, a tap at 210 goes back and one at 230 goes on.
        ScrollTabs(hwnd, state, state.first + (back ? -1 : 1));
        return;
    }
    // The focus is taken even when the tap then hits no tab or the chosen one.
    if (!(StyleOf(hwnd) & TCS_FOCUSNEVER)) SetFocus(hwnd);
    const int index = TabAt(hwnd, state, at);
    if (index >= 0) ChooseTab(hwnd, state, index);
}

// Left and Right move the selection to the neighbouring tab, as a tap would.
bool Key(HWND hwnd, TabState& state, UINT vk) {
    const int step = vk == VK_LEFT ? -1 : vk == VK_RIGHT ? 1 : 0;
    if (step == 0) return false;
    // The result is ignored on purpose of the return value: Left on the first tab changes nothing
    // but still counts as handled.
    ChooseTab(hwnd, state, state.current + step);
    return true;
}

}  // namespace

LRESULT TabHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TabState& state = *StateOf<TabState>(hwnd);
    // Read up front for the item messages; those that carry something else in wParam, such as
    // WM_KEYDOWN, do not use it.
    const int index = static_cast<int>(wParam);
    switch (message) {
        case TCM_GETITEMCOUNT:
            return static_cast<LRESULT>(state.items.size());
        case TCM_INSERTITEMW: {
            auto* in = reinterpret_cast<const TCITEMW*>(lParam);
            if (in == nullptr || index < 0) return -1;
            TabItem item;
            Store(item, *in);
            // An index past the end appends: inserting at 99 among 3 tabs stores at 3 and returns
            // 3.
            const size_t at = std::min(static_cast<size_t>(index), state.items.size());
            state.items.insert(state.items.begin() + static_cast<std::ptrdiff_t>(at), item);
            // The same tab stays chosen when one goes in at or before it: with 1 chosen, an insert
            // at 1 makes it 2. The first tab added to an empty control becomes the chosen one, so
            // `current` is -1 only while there are no tabs.
            if (state.current >= static_cast<int>(at)) ++state.current;
            if (state.current < 0) state.current = 0;
            Changed(hwnd, state);
            return static_cast<LRESULT>(at);
        }
        case TCM_SETITEMW:
            if (!Valid(state, index) || lParam == 0) return FALSE;
            Store(state.items[static_cast<size_t>(index)], *reinterpret_cast<const TCITEMW*>(lParam));
            Changed(hwnd, state);
            return TRUE;
        case TCM_GETITEMW:
            if (!Valid(state, index) || lParam == 0) return FALSE;
            return Fetch(state.items[static_cast<size_t>(index)], *reinterpret_cast<TCITEMW*>(lParam));
        case TCM_DELETEITEM:
            if (!Valid(state, index)) return FALSE;
            state.items.erase(state.items.begin() + index);
            // Deleting the chosen tab falls back to the first, and deleting an earlier one shifts
            // the index down, 3 to 2, so the same tab stays chosen. The parent is not notified in
            // either case.
            if (state.current == index)
                state.current = state.items.empty() ? -1 : 0;
            else if (state.current > index)
                --state.current;
            Changed(hwnd, state);
            return TRUE;
        case TCM_DELETEALLITEMS:
            state.items.clear();
            state.current = -1;
            Changed(hwnd, state);
            return TRUE;
        case TCM_GETCURSEL:
        case TCM_GETCURFOCUS:
            return state.current;
        case TCM_SETCURSEL:
        case TCM_SETCURFOCUS: {
            // Set by the program: no notifications.
            const int old = state.current;
            // An index out of range returns -1 and keeps the selection; otherwise the previous
            // index is returned.
            if (!Valid(state, index)) return -1;
            state.current = index;
            ShowTab(hwnd, state, index);
            Changed(hwnd, state);
            return old;
        }
        case TCM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!Valid(state, index) || rect == nullptr) return FALSE;
            *rect = TabRect(hwnd, state, index);
            return TRUE;
        }
        case TCM_ADJUSTRECT:
            if (lParam) AdjustRect(hwnd, static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
            return 0;
        case TCM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(state.images);
        case TCM_SETIMAGELIST: {
            // The control only keeps the handle: the old list goes back to the caller and is not
            // destroyed here.
            HIMAGELIST old = state.images;
            state.images = reinterpret_cast<HIMAGELIST>(lParam);
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_LBUTTONDOWN:
            // The casts to SHORT keep the sign: a coordinate word of 0xFFFF is -1, not 65535.
            Tap(hwnd, state, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
            return 0;
        case WM_KEYDOWN:
            return Key(hwnd, state, static_cast<UINT>(wParam)) ? 0 : DefWindowProcW(hwnd, message, wParam, lParam);
        case WM_GETDLGCODE:
            // Without this a dialog would use the arrow keys to move between its controls, and Key
            // would not see them.
            return DLGC_WANTARROWS;
        // With no tabs `current` is -1, for which ShowTab merely holds the scroll to its range.
        case WM_SIZE:
            // A narrower row may hide the chosen tab, a wider one room to scroll back.
            ShowTab(hwnd, state, state.current);
            return 0;
        case WM_PAINT:
            PaintControl(hwnd, state, PaintTab);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace host::commctrl
