// The tab control (WC_TABCONTROL): its tabs, the chosen one and the row's
// scroll, with the row's geometry (tab_row.cpp).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "commctrl/common_control.h"

namespace host::commctrl {

struct TabItem {
    std::u16string text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};
struct TabState : ControlBase {
    std::vector<TabItem> items;
    int current = -1;
    int first = 0;  // the first tab shown while the tabs scroll
    HIMAGELIST images = nullptr;
};
LRESULT TabHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A tap on tab `index`: TCN_SELCHANGING (the parent may refuse), the
// selection, TCN_SELCHANGE, and the tab scrolled into view.
bool ChooseTab(HWND hwnd, TabState& state, int index);
int TabHeight();

// The row of tabs as the control lies now. Tabs wider than the control
// scroll (TCS_MULTILINE rows are not wrapped: they scroll too) under a pair
// of arrows at the row's right end.
struct TabRow {
    RECT row{};  // along the top, or the bottom with TCS_BOTTOM
    bool scrolls = false;
    RECT arrows{};        // left half scrolls back, right half on; empty unless scrolling
    int shown_right = 0;  // tabs show left of here (the arrows' left edge)
    int last_first = 0;   // the furthest the row scrolls: the last tab whole in view
};
TabRow TabRowOf(HWND hwnd, const TabState& state);
// Tab `index` (valid) in client coordinates: tabs scrolled off lie left of 0.
RECT TabRect(HWND hwnd, const TabState& state, int index);
// The tab shown under a client point, or -1 (the arrows cover what is past them).
int TabAt(HWND hwnd, const TabState& state, POINT at);
// Makes `first` the first tab shown, held to the row's range; false when unchanged.
bool ScrollTabs(HWND hwnd, TabState& state, int first);
// Scrolls the least that shows tab `index` whole (or first, when wider than the room).
void ShowTab(HWND hwnd, TabState& state, int index);
void PaintTab(HWND hwnd, const TabState& state, HDC dc);

}  // namespace host::commctrl
