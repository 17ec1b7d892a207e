// List view geometry: where each item and its parts lie in each view, what
// lies under a point, and scrolling. Fixed metrics at 96 dots per inch,
// scaled to the screen, so layouts are the same on every run.
#include <algorithm>

#include "commctrl/list_view.h"
#include "controls/scroll_range.h"
#include "window/screen.h"

namespace host::commctrl {
namespace {

struct Layout {
    int view;
    ListViewMetrics m;
    RECT client;
};

Layout LayoutOf(HWND hwnd, const ListViewState& state) {
    Layout l{ViewOf(hwnd), MetricsOf(hwnd, state), {}};
    GetClientRect(hwnd, &l.client);
    return l;
}

int RowsIn(const Layout& l) {
    const int top = l.view == LVS_REPORT ? l.m.header : 0;
    return std::max(1, static_cast<int>(l.client.bottom - top) / l.m.row);
}

int PerRow(const Layout& l, int cell_width) { return std::max(1, static_cast<int>(l.client.right) / cell_width); }

int ReportWidth(const ListViewState& state) {
    int width = 0;
    for (const ListViewColumn& c : state.columns) width += c.width;
    return width;
}

bool HasStateImage(const ListViewState& state) {
    return (state.ex_style & LVS_EX_CHECKBOXES) != 0 || state.images[LVSIL_STATE] != nullptr;
}

// The whole cell of an item.
RECT Cell(const Layout& l, const ListViewState& state, int index) {
    switch (l.view) {
        case LVS_REPORT: {
            const int y = l.m.header + (index - state.top) * l.m.row;
            const int width = state.columns.empty() ? static_cast<int>(l.client.right) : ReportWidth(state);
            return RECT{-state.origin.x, y, width - state.origin.x, y + l.m.row};
        }
        case LVS_LIST: {
            const int rows = RowsIn(l);
            const int column = index / rows - state.top;
            const int y = (index % rows) * l.m.row;
            return RECT{column * l.m.list_width, y, (column + 1) * l.m.list_width, y + l.m.row};
        }
        case LVS_SMALLICON: {
            const int per_row = PerRow(l, l.m.list_width);
            const int x = (index % per_row) * l.m.list_width - state.origin.x;
            const int y = (index / per_row) * l.m.row - state.origin.y;
            return RECT{x, y, x + l.m.list_width, y + l.m.row};
        }
        default: {
            const int per_row = PerRow(l, l.m.cell_width);
            const int x = (index % per_row) * l.m.cell_width - state.origin.x;
            const int y = (index / per_row) * l.m.cell_height - state.origin.y;
            return RECT{x, y, x + l.m.cell_width, y + l.m.cell_height};
        }
    }
}

}  // namespace

int ViewOf(HWND hwnd) { return static_cast<int>(StyleOf(hwnd) & LVS_TYPEMASK); }

ListViewMetrics MetricsOf(HWND hwnd, const ListViewState& state) {
    ListViewMetrics m{};
    m.header = (StyleOf(hwnd) & LVS_NOCOLUMNHEADER) ? 0 : ScaleToScreen(20);
    m.row = ScaleToScreen(17);
    m.small_icon = ScaleToScreen(16);
    m.icon = ScaleToScreen(32);
    m.cell_width = ScaleToScreen(75);
    m.cell_height = ScaleToScreen(70);
    m.list_width = state.list_column_width > 0 ? state.list_column_width : ScaleToScreen(100);
    return m;
}

bool ItemRect(HWND hwnd, const ListViewState& state, int index, int part, RECT* rect) {
    if (!ValidItem(hwnd, state, index) || rect == nullptr) return false;
    const Layout l = LayoutOf(hwnd, state);
    const RECT cell = Cell(l, state, index);
    RECT icon = cell;
    RECT label = cell;
    if (l.view == LVS_ICON) {
        const int x = static_cast<int>(cell.left + cell.right - l.m.icon) / 2;
        icon = RECT{x, cell.top + ScaleToScreen(2), x + l.m.icon, cell.top + ScaleToScreen(2) + l.m.icon};
        label = RECT{cell.left, icon.bottom + ScaleToScreen(2), cell.right, cell.bottom};
    } else {
        const int state_width = HasStateImage(state) ? l.m.small_icon : 0;
        const int indent = state.items[static_cast<size_t>(index)].indent * l.m.small_icon;
        icon.left = cell.left + indent + state_width;
        icon.right = icon.left + l.m.small_icon;
        label.left = icon.right + ScaleToScreen(2);
        if (l.view == LVS_REPORT && !state.columns.empty()) label.right = cell.left + state.columns[0].width;
    }
    switch (part) {
        case LVIR_ICON:
            *rect = icon;
            break;
        case LVIR_LABEL:
            *rect = label;
            break;
        case LVIR_SELECTBOUNDS:
            *rect = cell;
            if (l.view == LVS_REPORT && !(state.ex_style & LVS_EX_FULLROWSELECT)) {
                rect->left = icon.left;
                rect->right = label.right;
            }
            break;
        default:
            *rect = cell;
            break;
    }
    return true;
}

bool SubItemRect(HWND hwnd, const ListViewState& state, int index, int sub_item, RECT* rect) {
    if (ViewOf(hwnd) != LVS_REPORT || sub_item < 0 ||
        static_cast<size_t>(sub_item) >= std::max<size_t>(1, state.columns.size()))
        return false;
    if (!ItemRect(hwnd, state, index, LVIR_BOUNDS, rect)) return false;
    if (state.columns.empty()) return true;
    int left = static_cast<int>(rect->left);
    for (int c = 0; c < sub_item; ++c) left += state.columns[static_cast<size_t>(c)].width;
    rect->left = left;
    rect->right = left + state.columns[static_cast<size_t>(sub_item)].width;
    return true;
}

int HitTest(HWND hwnd, const ListViewState& state, LVHITTESTINFO* info) {
    const Layout l = LayoutOf(hwnd, state);
    info->iItem = -1;
    info->iSubItem = 0;
    info->flags = 0;
    const POINT pt = info->pt;
    if (pt.y < l.client.top) info->flags |= LVHT_ABOVE;
    if (pt.y >= l.client.bottom) info->flags |= LVHT_BELOW;
    if (pt.x < l.client.left) info->flags |= LVHT_TOLEFT;
    if (pt.x >= l.client.right) info->flags |= LVHT_TORIGHT;
    if (info->flags) return -1;
    for (int i = 0; i < static_cast<int>(state.items.size()); ++i) {
        RECT cell, icon, label;
        ItemRect(hwnd, state, i, LVIR_BOUNDS, &cell);
        if (!PtInRect(&cell, pt)) continue;
        ItemRect(hwnd, state, i, LVIR_ICON, &icon);
        ItemRect(hwnd, state, i, LVIR_LABEL, &label);
        if (PtInRect(&icon, pt)) {
            info->flags = LVHT_ONITEMICON;
        } else if (l.view != LVS_ICON && HasStateImage(state) && pt.x < icon.left &&
                   pt.x >= icon.left - l.m.small_icon) {
            info->flags = LVHT_ONITEMSTATEICON;
        } else if (PtInRect(&label, pt) || (state.ex_style & LVS_EX_FULLROWSELECT)) {
            info->flags = LVHT_ONITEMLABEL;
        } else {
            continue;  // beside the item's label: nothing
        }
        if (l.view == LVS_REPORT) {
            int right = static_cast<int>(cell.left);
            for (size_t c = 0; c < state.columns.size(); ++c) {
                right += state.columns[c].width;
                if (pt.x < right) {
                    info->iSubItem = static_cast<int>(c);
                    break;
                }
            }
        }
        info->iItem = i;
        return i;
    }
    info->flags = LVHT_NOWHERE;
    return -1;
}

int HeaderHit(HWND hwnd, const ListViewState& state, int x) {
    if (ViewOf(hwnd) != LVS_REPORT) return -1;
    int right = -static_cast<int>(state.origin.x);
    for (size_t c = 0; c < state.columns.size(); ++c) {
        right += state.columns[c].width;
        if (x < right) return static_cast<int>(c);
    }
    return -1;
}

int RowsPerPage(HWND hwnd, const ListViewState& state) {
    const Layout l = LayoutOf(hwnd, state);
    if (l.view == LVS_REPORT) return RowsIn(l);
    if (l.view == LVS_LIST) return RowsIn(l) * std::max(1, static_cast<int>(l.client.right) / l.m.list_width);
    return static_cast<int>(state.items.size());
}

void Scroll(HWND hwnd, ListViewState& state, int dx, int dy) {
    const Layout l = LayoutOf(hwnd, state);
    const int count = static_cast<int>(state.items.size());
    switch (l.view) {
        case LVS_REPORT: {
            // Whole rows only: dy rounds to the nearest row.
            const int rows = (dy >= 0 ? dy + l.m.row / 2 : dy - l.m.row / 2) / l.m.row;
            state.top = std::clamp(state.top + rows, 0, std::max(0, count - RowsIn(l)));
            const int width = ReportWidth(state);
            state.origin.x = std::clamp(static_cast<int>(state.origin.x) + dx, 0,
                                        std::max(0, width - static_cast<int>(l.client.right)));
            break;
        }
        case LVS_LIST: {
            const int columns = (count + RowsIn(l) - 1) / RowsIn(l);
            const int step = dx >= 0 ? dx + l.m.list_width - 1 : dx - l.m.list_width + 1;
            state.top = std::clamp(state.top + step / l.m.list_width, 0, std::max(0, columns - 1));
            break;
        }
        default:
            state.origin.x = std::max(0, static_cast<int>(state.origin.x) + dx);
            state.origin.y = std::max(0, static_cast<int>(state.origin.y) + dy);
            break;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

void FitScrollBar(HWND hwnd, ListViewState& state) {
    if (ViewOf(hwnd) != LVS_REPORT) return;
    const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    const Layout l = LayoutOf(hwnd, state);
    const int count = ItemCount(hwnd, state);
    const int rows = RowsIn(l);  // the bar takes width, never rows
    const bool wanted = !(style & LVS_NOSCROLL) && count > rows;
    if (wanted != ((style & WS_VSCROLL) != 0))
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(wanted ? style | WS_VSCROLL : style & ~WS_VSCROLL));
    state.top = std::clamp(state.top, 0, std::max(0, count - rows));
    if (!wanted) return;
    SCROLLINFO info{
        sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, count - 1, static_cast<UINT>(rows), state.top, 0};
    SetScrollInfo(hwnd, SB_VERT, &info, FALSE);
}

void ScrolledByBar(HWND hwnd, ListViewState& state, WPARAM wParam) {
    if (ViewOf(hwnd) != LVS_REPORT) return;
    const int top = controls::ScrolledTop(wParam, state.top, RowsIn(LayoutOf(hwnd, state)), ItemCount(hwnd, state));
    if (top < 0) return;
    state.top = top;
    FitScrollBar(hwnd, state);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void EnsureVisible(HWND hwnd, ListViewState& state, int index) {
    if (!ValidItem(hwnd, state, index)) return;
    const Layout l = LayoutOf(hwnd, state);
    if (l.view == LVS_REPORT) {
        const int rows = RowsIn(l);
        if (index < state.top) state.top = index;
        if (index >= state.top + rows) state.top = index - rows + 1;
    } else if (l.view == LVS_LIST) {
        const int rows = RowsIn(l);
        const int visible = std::max(1, static_cast<int>(l.client.right) / l.m.list_width);
        const int column = index / rows;
        if (column < state.top) state.top = column;
        if (column >= state.top + visible) state.top = column - visible + 1;
    } else {
        RECT cell;
        ItemRect(hwnd, state, index, LVIR_BOUNDS, &cell);
        if (cell.top < 0) state.origin.y += cell.top;
        if (cell.bottom > l.client.bottom) state.origin.y += cell.bottom - l.client.bottom;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace host::commctrl
