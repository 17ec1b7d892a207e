// List view geometry: where each item and its parts lie in each view, what
// lies under a point, and scrolling. Fixed metrics at 96 dots per inch,
// scaled to the screen, so layouts are the same on every run.
#include <algorithm>

#include "commctrl/list_view.h"
#include "controls/scroll_range.h"
#include "window/screen.h"

namespace host::commctrl {
namespace {

// One measurement of the list: its view, scaled metrics and client area. Nearly every calculation
// here starts from a Layout and combines it with the scrolled offsets in the state. A Layout is a
// snapshot, so it has to be taken again once a bar is shown or hidden, because that changes the
// client area.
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

// Counts only the rows shown whole: 200 pixels with a 20 pixel header and 17 pixel rows gives 180
// / 17 = 10. The minimum of 1 holds even when the client area is shorter than the header, which
// matters because other code divides by this result.
int RowsIn(const Layout& l) {
    const int top = l.view == LVS_REPORT ? l.m.header : 0;
    return std::max(1, static_cast<int>(l.client.bottom - top) / l.m.row);
}

// Cells that fit whole across the list, such as 320 / 75 = 4. At least 1, since callers divide by
// it and take remainders with it.
int PerRow(const Layout& l, int cell_width) { return std::max(1, static_cast<int>(l.client.right) / cell_width); }

// List view: the columns its items fill, and the whole columns shown.
int ListColumns(const Layout& l, int count) { return (count + RowsIn(l) - 1) / RowsIn(l); }
int ColumnsShown(const Layout& l) { return std::max(1, static_cast<int>(l.client.right) / l.m.list_width); }

// Icon views: the cell of each item, laid in rows as wide as the list.
SIZE IconCell(const Layout& l) {
    // Small icons borrow the list view's column width and row height, so a changed list column
    // width also changes how many small icons fit in a row.
    return l.view == LVS_SMALLICON ? SIZE{l.m.list_width, l.m.row} : SIZE{l.m.cell_width, l.m.cell_height};
}

// Icon views: how far the rows of items reach, in pixels.
SIZE IconExtent(const Layout& l, int count) {
    // Rows round up and the width stops at a full row: 10 items at 4 per row need (10 + 3) / 4 = 3
    // rows, so 75 by 70 cells reach 300 by 210 pixels. With no items both sides are 0, and no bar
    // is wanted.
    const SIZE cell = IconCell(l);
    const int per_row = PerRow(l, cell.cx);
    const int rows = (count + per_row - 1) / per_row;
    return SIZE{std::min(count, per_row) * cell.cx, rows * cell.cy};
}

int ReportWidth(const ListViewState& state) {
    int width = 0;
    for (const ListViewColumn& c : state.columns) width += c.width;
    return width;
}

// The report's horizontal arrow step: about an average character of the
// list's font at 96 dots per inch.
constexpr int kCharWidth = 7;

// The bars a view's items want on its client area without bars.
struct Bars {
    bool vertical = false;
    bool horizontal = false;
};

// `bare` must be the client area with no bars taken off. Measured beside a bar already shown, the
// answer would depend on the previous one.
Bars BarsWanted(const Layout& bare, const ListViewState& state, int count) {
    Bars bars;
    if (bare.view == LVS_LIST) {
        bars.horizontal = ListColumns(bare, count) * bare.m.list_width > bare.client.right;
    } else if (bare.view != LVS_REPORT) {
        bars.vertical = IconExtent(bare, count).cy > bare.client.bottom;
    } else {
        // Columns wider than the list want a horizontal bar, whose height
        // costs rows; a vertical bar's width may make the columns too wide
        // in turn. Each bar only ever adds to the other, so this settles.
        for (Bars was{true, true}; was.vertical != bars.vertical || was.horizontal != bars.horizontal;) {
            // `was` starts with both bars set, so the first pass is sure to run. Take a 200 by 200
            // list with 17 pixel bars, columns 190 wide, a 20 pixel header and 11 rows of 17. Pass
            // one wants only the vertical bar (11 > 10). Pass two has 183 pixels of width left and
            // adds the horizontal one. Pass three changes nothing and ends the loop.
            was = bars;
            // Each pass starts again from the bare area, so a bar's thickness is never taken off
            // twice.
            Layout l = bare;
            if (bars.vertical) l.client.right -= GetSystemMetrics(SM_CXVSCROLL);
            bars.horizontal = ReportWidth(state) > l.client.right;
            if (bars.horizontal) l.client.bottom -= GetSystemMetrics(SM_CYHSCROLL);
            bars.vertical = count > RowsIn(l);
        }
    }
    return bars;
}

// Decided for the list as a whole, not per item, so labels line up whether or not a given item has
// a state image.
bool HasStateImage(const ListViewState& state) {
    return (state.ex_style & LVS_EX_CHECKBOXES) != 0 || state.images[LVSIL_STATE] != nullptr;
}

// The whole cell of an item.
RECT Cell(const Layout& l, const ListViewState& state, int index) {
    switch (l.view) {
        case LVS_REPORT: {
            // Rows are placed relative to the top one: with top 10, a 20 pixel header and 17 pixel
            // rows, item 12 starts at 20 + 2 * 17 = 54. Items above the top get a smaller y than
            // the header's lower edge; nothing is clipped here.
            const int y = l.m.header + (index - state.top) * l.m.row;
            const int width = state.columns.empty() ? static_cast<int>(l.client.right) : ReportWidth(state);
            return RECT{-state.origin.x, y, width - state.origin.x, y + l.m.row};
        }
        case LVS_LIST: {
            // Items run down a column, then on to the next. With 10 rows and the second column
            // leftmost (top 1), item 23 is in column 23 / 10 - 1 = 1 at row 3. It spans x 100 to
            // 200 for 100 pixel columns and starts at y 51.
            const int rows = RowsIn(l);
            const int column = index / rows - state.top;
            const int y = (index % rows) * l.m.row;
            return RECT{column * l.m.list_width, y, (column + 1) * l.m.list_width, y + l.m.row};
        }
        default: {
            const SIZE cell = IconCell(l);
            const int per_row = PerRow(l, cell.cx);
            // Items run across, then down: at 4 per row item 9 is in the second cell of the third
            // row, at 75, 140 before the scrolled offset is taken off.
            const int x = (index % per_row) * cell.cx - state.origin.x;
            const int y = (index / per_row) * cell.cy - state.origin.y;
            return RECT{x, y, x + cell.cx, y + cell.cy};
        }
    }
}

}  // namespace

int ViewOf(HWND hwnd) { return static_cast<int>(StyleOf(hwnd) & LVS_TYPEMASK); }

ListViewMetrics MetricsOf(HWND hwnd, const ListViewState& state) {
    ListViewMetrics m{};
    // A height of 0 stands for no header, so the row arithmetic and the mouse's header test need
    // no separate case for it.
    m.header = (StyleOf(hwnd) & LVS_NOCOLUMNHEADER) ? 0 : ScaleToScreen(20);
    m.row = ScaleToScreen(17);
    m.small_icon = ScaleToScreen(16);
    m.icon = ScaleToScreen(32);
    m.cell_width = ScaleToScreen(75);
    m.cell_height = ScaleToScreen(70);
    // A width set on the list is used as it stands, in screen pixels; only the default is scaled.
    m.list_width = state.list_column_width > 0 ? state.list_column_width : ScaleToScreen(100);
    return m;
}

// Room for the small image is counted whether or not the item has one. At 96 dots per inch an item
// indented by 1 in a list with state images gets 16 + 16 + 16 + 2 = 50 pixels. An invalid index
// counts as no indent.
int LabelLead(HWND hwnd, const ListViewState& state, int index) {
    const ListViewMetrics m = MetricsOf(hwnd, state);
    const int state_width = HasStateImage(state) ? m.small_icon : 0;
    const int indent = ValidItem(hwnd, state, index) ? state.items[static_cast<size_t>(index)].indent : 0;
    return indent * m.small_icon + state_width + m.small_icon + ScaleToScreen(2);
}

// Works out the icon and label from the item's cell, then picks the part asked for. `rect` is left
// untouched when the result is false. The rectangle may lie outside the client area, since
// scrolled-away items are still placed.
bool ItemRect(HWND hwnd, const ListViewState& state, int index, int part, RECT* rect) {
    if (!ValidItem(hwnd, state, index) || rect == nullptr) return false;
    const Layout l = LayoutOf(hwnd, state);
    const RECT cell = Cell(l, state, index);
    RECT icon = cell;
    RECT label = cell;
    if (l.view == LVS_ICON) {
        // Large icons are centred in the cell with the label beneath: in a 75 pixel cell at 0, x
        // is (75 - 32) / 2 = 21. The icon takes y 2 to 34 and the label 36 to 70.
        const int x = static_cast<int>(cell.left + cell.right - l.m.icon) / 2;
        icon = RECT{x, cell.top + ScaleToScreen(2), x + l.m.icon, cell.top + ScaleToScreen(2) + l.m.icon};
        label = RECT{cell.left, icon.bottom + ScaleToScreen(2), cell.right, cell.bottom};
    } else {
        // Steps back from the label over the gap and the image: a lead of 50 puts the icon at 32
        // to 48 and the label at 50. This must mirror the sum in LabelLead, or icon and label
        // drift apart.
        icon.left = cell.left + LabelLead(hwnd, state, index) - l.m.small_icon - ScaleToScreen(2);
        icon.right = icon.left + l.m.small_icon;
        label.left = icon.right + ScaleToScreen(2);
        // In a report the label ends with the first column; in the other row views it runs to the
        // end of the cell.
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
            // Without full-row selection a report item is marked from its icon to the end of its
            // label, leaving out the indent and the other columns.
            if (l.view == LVS_REPORT && !(state.ex_style & LVS_EX_FULLROWSELECT)) {
                rect->left = icon.left;
                rect->right = label.right;
            }
            break;
        // LVIR_BOUNDS comes here, as does an unknown part.
        default:
            *rect = cell;
            break;
    }
    return true;
}

bool SubItemRect(HWND hwnd, const ListViewState& state, int index, int sub_item, RECT* rect) {
    // The minimum of 1 lets sub-item 0 through in a report that has no columns yet; it then gets
    // the whole row.
    if (ViewOf(hwnd) != LVS_REPORT || sub_item < 0 ||
        static_cast<size_t>(sub_item) >= std::max<size_t>(1, state.columns.size()))
        return false;
    if (!ItemRect(hwnd, state, index, LVIR_BOUNDS, rect)) return false;
    if (state.columns.empty()) return true;
    int left = static_cast<int>(rect->left);
    // Sums the widths of the columns before this one, starting at the row's scrolled left edge.
    // With widths 100 and 60, sub-item 1 spans 100 to 160, and sub-item 0 spans only its own
    // column, not the row.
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
    // A point outside the list ends here, possibly with two flags, such as above and to the left.
    // Past this line the flags are 0.
    if (info->flags) return -1;
    for (int i = 0; i < static_cast<int>(state.items.size()); ++i) {
        RECT cell, icon, label;
        ItemRect(hwnd, state, i, LVIR_BOUNDS, &cell);
        if (!PtInRect(&cell, pt)) continue;
        ItemRect(hwnd, state, i, LVIR_ICON, &icon);
        ItemRect(hwnd, state, i, LVIR_LABEL, &label);
        if (PtInRect(&icon, pt)) {
            // The order of these tests matters: with full-row selection the label test accepts the
            // whole cell, so the icon and state image have to be tried before it.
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
            // Starts at the cell's left edge, which already includes the horizontal scroll. With
            // widths 100 and 60, x = 120 is past the first edge at 100 but before 160, so it falls
            // in sub-item 1. Without columns the sub-item stays 0.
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
    // The header scrolls with the rows, so the edges start at minus the offset. Scrolled by 30
    // with widths 100 and 60, the edges are 70 and 130, and x = 90 is in column 1.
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
    if (l.view == LVS_LIST) return RowsIn(l) * ColumnsShown(l);
    return static_cast<int>(state.items.size());
}

// The result is signed, negative for left and up, and may lead past either end; the caller clamps
// the sum. In a report left and right give 0, which ListViewKey takes as no move.
int ArrowStep(HWND hwnd, const ListViewState& state, UINT vk) {
    const Layout l = LayoutOf(hwnd, state);
    const bool across = vk == VK_LEFT || vk == VK_RIGHT;
    int step = 1;
    if (l.view == LVS_REPORT) {
        step = across ? 0 : 1;
    } else if (l.view == LVS_LIST) {
        step = across ? RowsIn(l) : 1;
    } else {
        step = across ? 1 : PerRow(l, IconCell(l).cx);
    }
    return vk == VK_LEFT || vk == VK_UP ? -step : step;
}

int PageTarget(HWND hwnd, const ListViewState& state, int focus, bool down) {
    const Layout l = LayoutOf(hwnd, state);
    if (l.view == LVS_ICON || l.view == LVS_SMALLICON) {
        // Icon views: as many rows of cells as fit.
        const SIZE cell = IconCell(l);
        // 300 pixels hold 4 whole rows of 70 pixel cells; at 4 cells per row a page is 16 items.
        const int rows = std::max(1, static_cast<int>(l.client.bottom) / static_cast<int>(cell.cy));
        const int step = rows * PerRow(l, cell.cx);
        return down ? focus + step : focus - step;
    }
    // Report and list views: to the edge of the items shown whole, then a
    // page further, the old edge item staying in view.
    const int page = std::max(1, RowsPerPage(hwnd, state));
    const int first = TopIndex(hwnd, state);
    const int last = first + page - 1;
    // One less than a page keeps the old edge item in view, but a page of one still has to move by
    // 1.
    const int further = std::max(1, page - 1);
    // With page 10 and first item 20, last is 29: Page Down from 25 goes to 29, and from 29 to 29
    // + 9 = 38. Page Up from 25 goes to 20, and from 20 to 11. A focus scrolled out of view moves
    // from where it stands.
    if (down) return focus < first || focus >= last ? focus + further : last;
    return focus > last || focus <= first ? focus - further : first;
}

int TopIndex(HWND hwnd, const ListViewState& state) {
    const Layout l = LayoutOf(hwnd, state);
    if (l.view == LVS_REPORT) return state.top;
    // In list view `top` counts columns, so it becomes an item by the rows per column: top 2 with
    // 10 rows is item 20.
    if (l.view == LVS_LIST) return state.top * RowsIn(l);
    return 0;  // icon views have no top item
}

void Scroll(HWND hwnd, ListViewState& state, int dx, int dy) {
    const Layout l = LayoutOf(hwnd, state);
    switch (l.view) {
        // Integer division drops the fraction towards zero, so half a row is added with the sign
        // of dy. With 17 pixel rows, 9 gives 17 / 17 = 1, 8 gives 16 / 17 = 0, and -9 gives -1.
        case LVS_REPORT: {
            // Whole rows only: dy rounds to the nearest row.
            state.top += (dy >= 0 ? dy + l.m.row / 2 : dy - l.m.row / 2) / l.m.row;
            state.origin.x += dx;
            break;
        }
        case LVS_LIST:
            state.top += dx;  // in columns
            break;
        default:
            state.origin.x += dx;
            state.origin.y += dy;
            break;
    }
    FitScrollBar(hwnd, state);  // keeps the offsets within the items
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Runs after anything that moves the offsets, which callers may leave out of range. It decides on
// the bars, shows or hides them, measures again, clamps the offsets, then hands range and position
// to the bars.
void FitScrollBar(HWND hwnd, ListViewState& state) {
    const DWORD style = StyleOf(hwnd);
    const bool scrolls = !(style & LVS_NOSCROLL);
    const int count = ItemCount(hwnd, state);
    // Whether a bar is wanted is judged on the client area without bars;
    // its range on the area left beside the bar.
    Layout bare = LayoutOf(hwnd, state);
    // GetClientRect leaves out a bar that is showing, so its thickness is added back.
    if (style & WS_VSCROLL) bare.client.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) bare.client.bottom += GetSystemMetrics(SM_CYHSCROLL);
    const Bars bars = scrolls ? BarsWanted(bare, state, count) : Bars{};
    // The list view hears WM_SIZE with the client area a bar gives or takes.
    if (bars.vertical != ((style & WS_VSCROLL) != 0)) ShowScrollBar(hwnd, SB_VERT, bars.vertical);
    if (bars.horizontal != ((style & WS_HSCROLL) != 0)) ShowScrollBar(hwnd, SB_HORZ, bars.horizontal);
    // Measured again, because ShowScrollBar may just have changed the client area.
    const Layout l = LayoutOf(hwnd, state);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    if (l.view == LVS_REPORT) {
        const int rows = RowsIn(l);
        // Stops the last page at the list's bottom: 50 items with 10 rows allow a top of at most
        // 40. The inner maximum keeps the upper bound from going negative when all items fit,
        // which std::clamp requires. Under LVS_NOSCROLL the offset is reset to 0.
        state.top = scrolls ? std::clamp(state.top, 0, std::max(0, count - rows)) : 0;
        const int width = ReportWidth(state);
        const int x =
            scrolls ? std::clamp(static_cast<int>(state.origin.x), 0, std::max(0, width - l.client.right)) : 0;
        // A report scrolls vertically through `top` alone, so a pixel y offset is dropped.
        state.origin = POINT{x, 0};
        // The range is inclusive. Windows lets a bar reach nMax - nPage + 1, here 49 - 10 + 1 = 40
        // for 50 items, the same limit as the clamp above.
        info.nMax = count - 1;
        info.nPage = static_cast<UINT>(rows);
        info.nPos = state.top;
        if (bars.horizontal) {
            // The columns scroll by pixels, header and rows together.
            SCROLLINFO across{sizeof(SCROLLINFO),
                              SIF_RANGE | SIF_PAGE | SIF_POS,
                              0,
                              width - 1,
                              static_cast<UINT>(l.client.right),
                              x,
                              0};
            SetScrollInfo(hwnd, SB_HORZ, &across, FALSE);
        }
    } else if (l.view == LVS_LIST) {
        const int columns = ListColumns(l, count);
        const int shown = ColumnsShown(l);
        // Counted in columns: 45 items in 10 rows fill 5, and with 3 shown whole `top` is at most
        // 2.
        state.top = scrolls ? std::clamp(state.top, 0, std::max(0, columns - shown)) : 0;
        state.origin = POINT{};
        info.nMax = columns - 1;
        info.nPage = static_cast<UINT>(shown);
        info.nPos = state.top;
    } else {
        const SIZE extent = IconExtent(l, count);
        // The same clamp in pixels for either axis: 700 pixels of cells in a 300 pixel list scroll
        // by at most 400.
        const auto keep = [scrolls](LONG offset, LONG size, LONG shown) {
            return scrolls ? std::clamp<LONG>(offset, 0, std::max<LONG>(0, size - shown)) : 0;
        };
        state.origin =
            POINT{keep(state.origin.x, extent.cx, l.client.right), keep(state.origin.y, extent.cy, l.client.bottom)};
        info.nMax = extent.cy - 1;
        info.nPage = static_cast<UINT>(l.client.bottom);
        info.nPos = state.origin.y;
    }
    // The view's own bar: the report's and icon views' vertical, the list's horizontal.
    if (l.view == LVS_LIST ? bars.horizontal : bars.vertical)
        SetScrollInfo(hwnd, l.view == LVS_LIST ? SB_HORZ : SB_VERT, &info, FALSE);
}

void ScrolledByBar(HWND hwnd, ListViewState& state, int bar, WPARAM wParam) {
    const Layout l = LayoutOf(hwnd, state);
    const int count = ItemCount(hwnd, state);
    if (l.view == LVS_REPORT && bar == SB_HORZ) {
        // Pixels: an arrow moves about a character, the track the list's width.
        const int to = controls::ScrolledOffset(wParam, static_cast<int>(state.origin.x), ScaleToScreen(kCharWidth),
                                                static_cast<int>(l.client.right), ReportWidth(state));
        if (to < 0) return;
        state.origin.x = to;
    } else if (l.view == LVS_REPORT || l.view == LVS_LIST) {
        // A list view answers only its horizontal bar; a report reaching this point, only its
        // vertical one.
        if ((l.view == LVS_LIST) != (bar == SB_HORZ)) return;
        const int to = l.view == LVS_REPORT
                           ? controls::ScrolledTop(wParam, state.top, RowsIn(l), count)
                           : controls::ScrolledTop(wParam, state.top, ColumnsShown(l), ListColumns(l, count));
        // A negative result leaves the offset and the painting as they are.
        if (to < 0) return;
        state.top = to;
    } else {
        if (bar != SB_VERT) return;
        // An arrow moves a row of cells, the track a list's height.
        const int to = controls::ScrolledOffset(wParam, static_cast<int>(state.origin.y), IconCell(l).cy,
                                                static_cast<int>(l.client.bottom), IconExtent(l, count).cy);
        if (to < 0) return;
        state.origin.y = to;
    }
    // Clamps the new offset and moves the bar's thumb to it.
    FitScrollBar(hwnd, state);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void EnsureVisible(HWND hwnd, ListViewState& state, int index) {
    if (!ValidItem(hwnd, state, index)) return;
    const Layout l = LayoutOf(hwnd, state);
    if (l.view == LVS_REPORT) {
        const int rows = RowsIn(l);
        if (index < state.top) state.top = index;
        // Scrolls just far enough: with 10 rows and top 0, item 14 gives top 5, so items 5 to 14
        // show. An item already in view changes nothing.
        if (index >= state.top + rows) state.top = index - rows + 1;
    } else if (l.view == LVS_LIST) {
        const int visible = ColumnsShown(l);
        // The same rule by columns: with 10 rows, item 34 is in column 3, and with 3 columns shown
        // `top` goes from 0 to 1.
        const int column = index / RowsIn(l);
        if (column < state.top) state.top = column;
        if (column >= state.top + visible) state.top = column - visible + 1;
    } else {
        RECT cell;
        ItemRect(hwnd, state, index, LVIR_BOUNDS, &cell);
        // The cell is in client coordinates, so its overhang is the distance to scroll: a bottom
        // at 350 in a 300 pixel list adds 50.
        if (cell.bottom > l.client.bottom) state.origin.y += cell.bottom - l.client.bottom;
        if (cell.top < 0) state.origin.y += cell.top;  // a cell taller than the list shows its top
    }
    FitScrollBar(hwnd, state);
    InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace host::commctrl
