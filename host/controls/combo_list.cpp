// A combo box's dropped list: the rows it shows, its top row, and its own
// scroll bar while the items overflow it. The list lies in the control's
// client area below the field (the window reaches down over it), so its bar
// is a scroll-bar control there that tells the combo box of each move.
#include <algorithm>

#include "controls/combo_box.h"
#include "controls/control_paint.h"
#include "controls/scroll_range.h"

namespace host::controls {
namespace {

bool Overflows(HWND hwnd, const ComboBoxState& state) {
    return state.dropped && state.items.count() > ComboListRows(hwnd);
}

// The bar's place: the list's right edge, inside its frame.
RECT BarRect(HWND hwnd) {
    RECT list = ComboListRect(hwnd);
    list.left = std::max<LONG>(list.left, list.right - GetSystemMetrics(SM_CXVSCROLL));
    return list;
}

}  // namespace

RECT ComboListRect(HWND hwnd) {
    RECT client{};
    GetClientRect(hwnd, &client);
    // The list's frame shares its top line with the field's bottom line.
    return RECT{client.left + 1, ComboFieldHeight(hwnd), client.right - 1,
                std::max<LONG>(ComboFieldHeight(hwnd), client.bottom - 1)};
}

int ComboListRows(HWND hwnd) {
    const RECT list = ComboListRect(hwnd);
    return std::max(1, static_cast<int>(list.bottom - list.top) / ListItemHeight(hwnd));
}

void FitComboList(HWND hwnd, ComboBoxState& state) {
    const int rows = ComboListRows(hwnd);
    const int count = state.items.count();
    state.top = std::clamp(state.top, 0, std::max(0, count - rows));
    const bool wanted = Overflows(hwnd, state);
    if (wanted && state.bar == nullptr) {
        state.bar =
            CreateWindowExW(0, u"SCROLLBAR", u"", WS_CHILD | SBS_VERT, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
    }
    if (state.bar == nullptr) return;
    if (wanted) {
        const RECT r = BarRect(hwnd);
        SetWindowPos(state.bar, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SCROLLINFO info{
            sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, count - 1, static_cast<UINT>(rows), state.top, 0};
        SetScrollInfo(state.bar, SB_CTL, &info, TRUE);
    }
    ShowWindow(state.bar, wanted ? SW_SHOWNA : SW_HIDE);
}

void ShowComboItem(HWND hwnd, ComboBoxState& state, int index) {
    if (!state.items.Valid(index)) return;
    const int rows = ComboListRows(hwnd);
    if (index < state.top) state.top = index;
    if (index >= state.top + rows) state.top = index - rows + 1;
    FitComboList(hwnd, state);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void ScrollComboList(HWND hwnd, ComboBoxState& state, WPARAM wParam) {
    const int top = ScrolledTop(wParam, state.top, ComboListRows(hwnd), state.items.count());
    if (top < 0 || !state.dropped) return;
    state.top = top;
    FitComboList(hwnd, state);
    InvalidateRect(hwnd, nullptr, TRUE);
}

int ComboItemAt(HWND hwnd, const ComboBoxState& state, POINT p) {
    if (!state.dropped) return -1;
    const RECT list = ComboListRect(hwnd);
    if (!PtInRect(&list, p)) return -1;
    const int index = state.top + static_cast<int>(p.y - list.top) / ListItemHeight(hwnd);
    return state.items.Valid(index) ? index : -1;
}

}  // namespace host::controls
