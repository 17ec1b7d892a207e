// The list view in the platform's handheld look, in each view: images from
// its image lists (with overlays and state images, or check boxes), labels
// under large icons or beside small ones, report rows under a grey column
// header with their sub-items, the selection highlighted and the focus item
// framed while the list has the focus. Texts and images the parent keeps
// are asked for as the items are drawn.
#include <algorithm>

#include "commctrl/list_view.h"
#include "controls/control_paint.h"

namespace host::commctrl {
namespace {

using controls::FillColor;
using controls::FrameBox;
using controls::Scaled;

UINT AlignmentOf(int format) {
    switch (format & (LVCFMT_RIGHT | LVCFMT_CENTER)) {
        case LVCFMT_RIGHT:
            return DT_RIGHT;
        case LVCFMT_CENTER:
            return DT_CENTER;
        default:
            return DT_LEFT;
    }
}

void Header(HDC dc, const ListViewState& state, const ListViewMetrics& m, const RECT& client) {
    RECT band{client.left, client.top, client.right, client.top + m.header};
    FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
    FillColor(dc, RECT{band.left, band.bottom - 1, band.right, band.bottom}, GetSysColor(COLOR_BTNSHADOW));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int x = -state.origin.x;
    for (const ListViewColumn& column : state.columns) {
        RECT cell{x, band.top, x + column.width, band.bottom - 1};
        FillColor(dc, RECT{cell.right - 1, cell.top + 2, cell.right, cell.bottom - 2}, GetSysColor(COLOR_BTNSHADOW));
        RECT text = cell;
        InflateRect(&text, -Scaled(dc, 4), 0);
        DrawTextW(dc, column.text.c_str(), -1, &text,
                  AlignmentOf(column.format) | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        x += column.width;
    }
}

// A check box as a state image: 1 unchecked, 2 checked.
void CheckBox(HDC dc, const RECT& cell, bool checked) {
    const int size = std::min<int>(Scaled(dc, 11), cell.bottom - cell.top);
    RECT box{cell.left + (cell.right - cell.left - size) / 2, cell.top + (cell.bottom - cell.top - size) / 2, 0, 0};
    box.right = box.left + size;
    box.bottom = box.top + size;
    RECT inside = box;
    FrameBox(dc, &inside, GetSysColor(COLOR_WINDOWFRAME));
    FillColor(dc, inside, GetSysColor(COLOR_WINDOW));
    if (!checked) return;
    POINT pts[3] = {{box.left + size / 4, box.top + size / 2},
                    {box.left + size / 2 - 1, box.bottom - size / 4 - 1},
                    {box.right - size / 5 - 1, box.top + size / 5}};
    HPEN pen = CreatePen(PS_SOLID, std::max(2, size / 6), GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, pts, 3);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void Images(HWND hwnd, ListViewState& state, HDC dc, int index, int view, const ListViewMetrics& m) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE | LVIF_STATE;
    item.iItem = index;
    item.stateMask = LVIS_OVERLAYMASK | LVIS_STATEIMAGEMASK;
    if (!GetItem(hwnd, state, item)) return;
    RECT icon{};
    if (!ItemRect(hwnd, state, index, LVIR_ICON, &icon)) return;
    const int state_image = static_cast<int>((item.state & LVIS_STATEIMAGEMASK) >> 12);
    const RECT state_cell{icon.left - m.small_icon, icon.top, icon.left, icon.bottom};
    if (view != LVS_ICON && (state.ex_style & LVS_EX_CHECKBOXES) && state_image > 0) {
        CheckBox(dc, state_cell, state_image == 2);
    } else if (view != LVS_ICON && state.images[LVSIL_STATE] && state_image > 0) {
        ImageList_Draw(state.images[LVSIL_STATE], state_image - 1, dc, state_cell.left, state_cell.top,
                       ILD_TRANSPARENT);
    }
    HIMAGELIST list = state.images[view == LVS_ICON ? LVSIL_NORMAL : LVSIL_SMALL];
    if (list != nullptr && item.iImage >= 0) {
        ImageList_Draw(list, item.iImage, dc, icon.left, icon.top, ILD_TRANSPARENT | (item.state & LVIS_OVERLAYMASK));
    }
}

// Where an item's label is written and what its selection and focus cover.
struct LabelPlace {
    RECT text{};  // the rectangle the text is drawn in
    RECT mark{};  // what the selection and the focus cover
    UINT format = 0;
};

LabelPlace PlaceLabel(HWND hwnd, ListViewState& state, HDC dc, int index, int view, const std::u16string& text) {
    LabelPlace place;
    RECT label{};
    if (!ItemRect(hwnd, state, index, LVIR_LABEL, &label)) return place;
    const int pad = Scaled(dc, 2);
    place.format = DT_NOPREFIX | DT_END_ELLIPSIS;
    if (view == LVS_ICON) {
        // Centred under the icon, wrapped, as wide as the text; measured in
        // the very rectangle it is drawn in, so the lines break alike and the
        // selection holds all of them with a margin.
        place.format |= DT_CENTER | DT_WORDBREAK;
        place.text = RECT{label.left + pad, label.top, label.right - pad, label.top};
        RECT calc = place.text;
        DrawTextW(dc, text.c_str(), -1, &calc, place.format | DT_CALCRECT);
        place.text.bottom = std::min(label.bottom, calc.bottom);
        const int width = std::min<int>(calc.right - calc.left, place.text.right - place.text.left);
        const int centre = (place.text.left + place.text.right) / 2;
        place.mark = RECT{std::max<LONG>(label.left, centre - width / 2 - pad), label.top,
                          std::min<LONG>(label.right, centre + (width + 1) / 2 + pad),
                          std::min<LONG>(label.bottom, place.text.bottom + 1)};
        return place;
    }
    place.format |= DT_SINGLELINE | DT_VCENTER;
    place.text = label;
    place.text.left += pad;
    place.mark = label;
    if (view != LVS_REPORT || !(state.ex_style & LVS_EX_FULLROWSELECT)) {
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        place.mark.right = std::min<LONG>(label.right, label.left + extent.cx + 2 * pad);
    } else {
        ItemRect(hwnd, state, index, LVIR_SELECTBOUNDS, &place.mark);
    }
    return place;
}

// The item: the selection first, so that images and text lie on it.
void Item(HWND hwnd, ListViewState& state, HDC dc, int index, int view, const ListViewMetrics& m, bool selected,
          bool focus) {
    const std::u16string text = ItemText(hwnd, state, index, 0);
    LabelPlace place = PlaceLabel(hwnd, state, dc, index, view, text);
    if (selected) FillColor(dc, place.mark, GetSysColor(COLOR_HIGHLIGHT));
    Images(hwnd, state, dc, index, view, m);
    const COLORREF text_color = GetTextColor(dc);
    if (selected) SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    DrawTextW(dc, text.c_str(), -1, &place.text, place.format);
    SetTextColor(dc, text_color);
    if (focus) DrawFocusRect(dc, &place.mark);
}

void SubItems(HWND hwnd, ListViewState& state, HDC dc, int index, bool selected_row) {
    const COLORREF text_color = GetTextColor(dc);
    if (selected_row) SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    for (size_t c = 1; c < state.columns.size(); ++c) {
        RECT cell{};
        if (!SubItemRect(hwnd, state, index, static_cast<int>(c), &cell)) break;
        const UINT align = AlignmentOf(state.columns[c].format);
        const std::u16string text = ItemText(hwnd, state, index, static_cast<int>(c));
        InflateRect(&cell, -Scaled(dc, 4), 0);
        DrawTextW(dc, text.c_str(), -1, &cell, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    SetTextColor(dc, text_color);
}

void GridLines(HDC dc, const ListViewState& state, const ListViewMetrics& m, const RECT& client) {
    const COLORREF line = GetSysColor(COLOR_BTNFACE);
    for (int y = m.header + m.row - 1; y < client.bottom; y += m.row)
        FillColor(dc, RECT{client.left, y, client.right, y + 1}, line);
    int x = -state.origin.x;
    for (const ListViewColumn& column : state.columns) {
        x += column.width;
        FillColor(dc, RECT{x - 1, m.header, x, client.bottom}, line);
    }
}

}  // namespace

void PaintListView(HWND hwnd, ListViewState& state, HDC dc) {
    RECT client{};
    GetClientRect(hwnd, &client);
    FillColor(dc, client, state.background);
    const int view = ViewOf(hwnd);
    const ListViewMetrics m = MetricsOf(hwnd, state);
    const bool focused = GetFocus() == hwnd;
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    SetBkMode(dc, TRANSPARENT);
    const bool report = view == LVS_REPORT;
    if (report && (state.ex_style & LVS_EX_GRIDLINES)) GridLines(dc, state, m, client);
    // Re-counted each time: the parent's answers may change the items.
    for (int i = 0; i < ItemCount(hwnd, state); ++i) {
        RECT bounds{};
        if (!ItemRect(hwnd, state, i, LVIR_BOUNDS, &bounds)) continue;
        if (bounds.bottom <= (report ? m.header : 0) || bounds.top >= client.bottom || bounds.right <= 0 ||
            bounds.left >= client.right)
            continue;
        const UINT item_state = ItemState(hwnd, state, i, LVIS_SELECTED | LVIS_FOCUSED);
        // The selection shows without the focus only with LVS_SHOWSELALWAYS.
        const bool selected =
            (item_state & LVIS_SELECTED) && (focused || (StyleOf(hwnd) & LVS_SHOWSELALWAYS)) && enabled;
        SetTextColor(dc, enabled ? state.text_color : GetSysColor(COLOR_GRAYTEXT));
        Item(hwnd, state, dc, i, view, m, selected, focused && (item_state & LVIS_FOCUSED));
        if (report) SubItems(hwnd, state, dc, i, selected && (state.ex_style & LVS_EX_FULLROWSELECT));
    }
    if (report && m.header > 0) Header(dc, state, m, client);
}

}  // namespace host::commctrl
