// List boxes and combo boxes in the platform's handheld look: rows of text
// with the selection highlighted and the focus rectangle on the current
// row; a combo box is a framed field with a down arrow box at its right,
// and its dropped list hangs below the field.
#include <algorithm>

#include "controls/combo_box.h"
#include "controls/control_paint.h"
#include "controls/list_box.h"
#include "gdi/gdi_services.h"

namespace host::controls {
namespace {

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

// An owner-drawn list asks its parent to draw each row shown.
void DrawRowByOwner(HWND hwnd, HDC dc, const RECT& row, int index, ULONG_PTR data, UINT item_state) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = item_state;
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = row;
    dis.itemData = data;
    SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

}  // namespace

void PaintListBox(HWND hwnd, const ListBoxState& state, HDC dc, HBRUSH brush) {
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, brush);
    const DWORD style = StyleOf(hwnd);
    const bool multiple = (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
    const bool focused = GetFocus() == hwnd;
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    const int height = RowHeight(hwnd, state);
    const int focus_item = multiple ? state.caret : state.current;
    const bool by_owner = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    int y = client.top;
    for (int i = std::max(0, state.top); i < state.items.count() && y < client.bottom; ++i, y += height) {
        const bool selected =
            multiple ? state.selected[static_cast<size_t>(i)] : (state.current == i && !(style & LBS_NOSEL));
        const RECT row{client.left, y, client.right, y + height};
        if (by_owner) {
            DrawRowByOwner(hwnd, dc, row, i, state.items.At(i)->data,
                           (selected ? ODS_SELECTED : 0u) | (focused && i == focus_item ? ODS_FOCUS : 0u) |
                               (enabled ? 0u : ODS_DISABLED));
        } else {
            DrawListRow(dc, row, state.items.At(i)->text, selected, focused && i == focus_item, enabled);
        }
    }
}

int ComboFieldHeight(HWND hwnd) {
    const int line = FontLineHeight(hwnd);
    return line + line / 3 + 2;
}

void PaintComboBox(HWND hwnd, const ComboBoxState& state, HDC dc, HBRUSH brush) {
    RECT client{};
    GetClientRect(hwnd, &client);
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    const bool focused = GetFocus() == hwnd;
    const COLORREF frame = GetSysColor(enabled ? COLOR_WINDOWFRAME : COLOR_GRAYTEXT);
    RECT field{client.left, client.top, client.right, std::min<LONG>(client.bottom, ComboFieldHeight(hwnd))};
    RECT inside = field;
    FrameBox(dc, &inside, frame);
    FillRect(dc, &inside, brush);
    // The arrow box: as wide as a scroll bar, with its own frame line.
    const int arrow_width = std::min<int>(GetSystemMetrics(SM_CXVSCROLL), inside.right - inside.left);
    RECT arrow{inside.right - arrow_width, inside.top, inside.right, inside.bottom};
    FillRect(dc, &arrow, GetSysColorBrush(state.dropped ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    FillColor(dc, RECT{arrow.left - 1, arrow.top, arrow.left, arrow.bottom}, frame);
    host::DrawArrowGlyph(dc, arrow, true, true, enabled);
    RECT text{inside.left, inside.top, arrow.left - 1, inside.bottom};
    InflateRect(&text, -1, -1);
    // A drop-down list with the focus shows its selection highlighted.
    const bool list_only = (StyleOf(hwnd) & 3) == CBS_DROPDOWNLIST;
    DrawListRow(dc, text, WindowTextOf(hwnd), focused && list_only && !state.dropped, false, enabled);
    if (!state.dropped || client.bottom <= field.bottom) return;
    RECT list{client.left, field.bottom - 1, client.right, client.bottom};
    FrameBox(dc, &list, frame);
    FillColor(dc, list, GetSysColor(COLOR_WINDOW));
    // Rows leave room for the list's own bar (a child control) while it shows.
    if (state.bar != nullptr && IsWindowVisible(state.bar)) list.right -= GetSystemMetrics(SM_CXVSCROLL);
    const int height = ListItemHeight(hwnd);
    int y = list.top;
    for (int i = std::max(0, state.top); i < state.items.count() && y < list.bottom; ++i, y += height) {
        DrawListRow(dc, RECT{list.left, y, list.right, std::min<LONG>(y + height, list.bottom)},
                    state.items.At(i)->text, i == state.current, false, enabled);
    }
}

}  // namespace host::controls
