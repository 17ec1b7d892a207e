// The tab control's row: where each tab lies and, when the tabs are wider
// than the control, the pair of arrows at the row's right end that scroll
// it a tab at a time.
#include <algorithm>

#include "commctrl/tab_control.h"
#include "window/screen.h"

namespace host::commctrl {
namespace {

constexpr int kTabPadding = 6;     // each side of a tab's title, at 96 dots per inch
constexpr int kTabImageSpace = 3;  // before a tab's image
constexpr int kArrowWidth = 16;    // each of the two arrows, at 96 dots per inch

// A tab as wide as its title in the control's font, with its image.
int TabWidth(const TabState& state, const TabItem& item) {
    int width = ScaleToScreen(2 * kTabPadding) + controls::TextWidthIn(state.font, item.text);
    if (state.images != nullptr && item.image >= 0) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(state.images, &cx, &cy);
        width += cx + ScaleToScreen(kTabImageSpace);
    }
    return width;
}

// The left edge of each tab in an unscrolled row, and the row's end.
std::vector<int> TabEdges(const TabState& state) {
    std::vector<int> edges{0};
    for (const TabItem& item : state.items) edges.push_back(edges.back() + TabWidth(state, item));
    return edges;
}

}  // namespace

int TabHeight() { return ScaleToScreen(20); }

TabRow TabRowOf(HWND hwnd, const TabState& state) {
    RECT client{};
    GetClientRect(hwnd, &client);
    const bool bottom = (StyleOf(hwnd) & TCS_BOTTOM) != 0;
    TabRow row;
    row.row = RECT{client.left, bottom ? client.bottom - TabHeight() : client.top, client.right,
                   bottom ? client.bottom : client.top + TabHeight()};
    row.shown_right = client.right;
    const std::vector<int> edges = TabEdges(state);
    const int count = static_cast<int>(state.items.size());
    row.scrolls = edges.back() > client.right - client.left && count > 1;
    if (!row.scrolls) return row;
    // The arrows sit at the right end of the row, clear of the line to the page.
    const int arrows = 2 * ScaleToScreen(kArrowWidth);
    const int inset = ScaleToScreen(2);
    row.arrows = RECT{client.right - arrows, row.row.top + (bottom ? 0 : inset), client.right,
                      row.row.bottom - (bottom ? inset : 1)};
    row.shown_right = std::max<int>(client.left, client.right - arrows);
    // Scrolling stops once the last tab is whole in view.
    const int room = row.shown_right - client.left;
    row.last_first = count - 1;
    while (row.last_first > 0 && edges.back() - edges[static_cast<size_t>(row.last_first - 1)] <= room) {
        --row.last_first;
    }
    return row;
}

RECT TabRect(HWND hwnd, const TabState& state, int index) {
    const TabRow row = TabRowOf(hwnd, state);
    const std::vector<int> edges = TabEdges(state);
    const int first = row.scrolls ? std::clamp(state.first, 0, row.last_first) : 0;
    const int shift = edges[static_cast<size_t>(first)];
    return RECT{edges[static_cast<size_t>(index)] - shift, row.row.top, edges[static_cast<size_t>(index) + 1] - shift,
                row.row.bottom};
}

int TabAt(HWND hwnd, const TabState& state, POINT at) {
    const TabRow row = TabRowOf(hwnd, state);
    if (at.x >= row.shown_right) return -1;
    for (int i = 0; i < static_cast<int>(state.items.size()); ++i) {
        const RECT r = TabRect(hwnd, state, i);
        if (PtInRect(&r, at)) return i;
    }
    return -1;
}

bool ScrollTabs(HWND hwnd, TabState& state, int first) {
    const TabRow row = TabRowOf(hwnd, state);
    const int now = row.scrolls ? std::clamp(first, 0, row.last_first) : 0;
    if (now == state.first) return false;
    state.first = now;
    InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

void ShowTab(HWND hwnd, TabState& state, int index) {
    const TabRow row = TabRowOf(hwnd, state);
    if (!row.scrolls || index < 0 || static_cast<size_t>(index) >= state.items.size()) {
        ScrollTabs(hwnd, state, state.first);
        return;
    }
    const std::vector<int> edges = TabEdges(state);
    const int room = row.shown_right - row.row.left;
    int first = std::clamp(state.first, 0, row.last_first);
    if (index < first) first = index;
    // Past the arrows: scroll until the tab ends before them (or leads the row).
    while (first < index && edges[static_cast<size_t>(index) + 1] - edges[static_cast<size_t>(first)] > room) ++first;
    ScrollTabs(hwnd, state, first);
}

}  // namespace host::commctrl
