// The tab control in the platform's handheld look: tabs framed on three
// sides, the chosen one joined to its page, and the scrolling arrows over
// the row's right end.
#include "commctrl/arrow_box.h"
#include "commctrl/tab_control.h"
#include "controls/control_paint.h"

namespace host::commctrl {
namespace {

using controls::FillColor;
using controls::Scaled;

// The arrows over the row's right end, each enabled while the row can
// scroll its way.
void TabArrows(HWND hwnd, const TabState& state, const TabRow& row, int edge, HDC dc) {
    // Tabs running under the arrows are covered, the line to the page is not.
    RECT cover{row.shown_right, row.row.top, row.row.right, row.row.bottom};
    (edge == row.row.top ? cover.top : cover.bottom) = edge == row.row.top ? edge + 1 : edge;
    FillRect(dc, &cover, GetSysColorBrush(COLOR_BTNFACE));
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    RECT back = row.arrows, on = row.arrows;
    back.right = on.left = (row.arrows.left + row.arrows.right) / 2;
    ArrowBox(dc, back, false, false, enabled && state.first > 0);
    ArrowBox(dc, on, false, true, enabled && state.first < row.last_first);
}

}  // namespace

void PaintTab(HWND hwnd, const TabState& state, HDC dc) {
    RECT client{};
    GetClientRect(hwnd, &client);
    const bool bottom = (StyleOf(hwnd) & TCS_BOTTOM) != 0;
    const TabRow layout = TabRowOf(hwnd, state);
    const RECT row = layout.row;
    controls::FillBehindSiblings(hwnd, dc, client, GetSysColorBrush(COLOR_STATIC));
    FillRect(dc, &row, GetSysColorBrush(COLOR_BTNFACE));
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    // The line between the tabs and their page, broken under the chosen tab.
    const int edge = bottom ? row.top : row.bottom - 1;
    FillColor(dc, RECT{row.left, edge, row.right, edge + 1}, frame);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < state.items.size(); ++i) {
        RECT tab{};
        if (!SendMessageW(hwnd, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&tab))) continue;
        if (tab.right <= row.left || tab.left >= layout.shown_right) continue;  // scrolled out of view
        const bool chosen = static_cast<int>(i) == state.current;
        if (!chosen) bottom ? tab.bottom -= Scaled(dc, 2) : tab.top += Scaled(dc, 2);
        FillColor(dc, tab, GetSysColor(chosen ? COLOR_WINDOW : COLOR_BTNFACE));
        // Three sides framed: the side on the page is open for the chosen tab.
        FillColor(dc, RECT{tab.left, tab.top, tab.left + 1, tab.bottom}, frame);
        FillColor(dc, RECT{tab.right - 1, tab.top, tab.right, tab.bottom}, frame);
        const int far_side = bottom ? tab.bottom - 1 : tab.top;
        FillColor(dc, RECT{tab.left, far_side, tab.right, far_side + 1}, frame);
        if (!chosen) FillColor(dc, RECT{tab.left, edge, tab.right, edge + 1}, frame);
        RECT text = tab;
        if (state.images != nullptr && state.items[i].image >= 0) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(state.images, &cx, &cy);
            ImageList_Draw(state.images, state.items[i].image, dc, text.left + Scaled(dc, 3),
                           (text.top + text.bottom - cy) / 2, ILD_TRANSPARENT);
            text.left += cx + Scaled(dc, 3);
        }
        SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawTextW(dc, state.items[i].text.c_str(), -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
    }
    if (layout.scrolls) TabArrows(hwnd, state, layout, edge, dc);
}

}  // namespace host::commctrl
