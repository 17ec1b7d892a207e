// The list view ("SysListView32"): its state, kept with the window so GDI
// can paint it, and the parts that act on it.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "commctrl/common_control.h"

namespace host::commctrl {

struct ListViewItem {
    std::vector<std::u16string> texts;  // by sub-item; [0] is the label
    std::vector<bool> callbacks;        // by sub-item: LPSTR_TEXTCALLBACK, asked of the parent
    int image = 0;
    LPARAM param = 0;
    UINT state = 0;  // LVIS_* including the overlay and state image bits
    int indent = 0;
};

struct ListViewColumn {
    int format = LVCFMT_LEFT;
    int width = 0;
    std::u16string text;
    int sub_item = 0;
    int image = 0;
};

struct ListViewState : ControlBase {
    std::vector<ListViewItem> items;
    std::vector<ListViewColumn> columns;
    HIMAGELIST images[3] = {};  // LVSIL_NORMAL, LVSIL_SMALL, LVSIL_STATE
    DWORD ex_style = 0;
    UINT callback_mask = 0;
    COLORREF background = 0x00FFFFFF;
    COLORREF text_color = 0;
    COLORREF text_background = 0x00FFFFFF;
    int top = 0;     // report and list views: the first row (or column) shown
    POINT origin{};  // icon views: the scrolled offset in pixels
    int selection_mark = -1;
    int list_column_width = 0;  // list view; 0: the default
    int editing = -1;           // the item whose label is being edited
    HWND edit = nullptr;
};

// Geometry, from fixed metrics at 96 dots per inch scaled to the screen
// (list_view_geometry.cpp).
struct ListViewMetrics {
    int header;      // report view's column header
    int row;         // report, list and small-icon rows
    int small_icon;  // small image and state image width
    int icon;        // large image
    int cell_width;  // icon view cell
    int cell_height;
    int list_width;  // list and small-icon views' column
};
ListViewMetrics MetricsOf(HWND hwnd, const ListViewState& state);
int ViewOf(HWND hwnd);
// What lies before an item's label in a row of the report, list and
// small-icon views: indent, state image, image and a gap.
int LabelLead(HWND hwnd, const ListViewState& state, int index);
// The rectangle of an item part (LVIR_*) in client coordinates; false for
// no such item.
bool ItemRect(HWND hwnd, const ListViewState& state, int index, int part, RECT* rect);
bool SubItemRect(HWND hwnd, const ListViewState& state, int index, int sub_item, RECT* rect);
// What lies under a point: fills flags, item and sub-item; returns the item
// or -1.
int HitTest(HWND hwnd, const ListViewState& state, LVHITTESTINFO* info);
// The column of the header under `x` (report view), or -1.
int HeaderHit(HWND hwnd, const ListViewState& state, int x);
// LVM_GETCOUNTPERPAGE: the items shown whole; in icon views, all of them.
int RowsPerPage(HWND hwnd, const ListViewState& state);
// How far an arrow key (VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN) moves the focus
// through the items as they are laid out: a row of icons, a column of the
// list; 0 for none.
int ArrowStep(HWND hwnd, const ListViewState& state, UINT vk);
// Where Page Down (`down`) or Page Up moves the focus from `focus`: in
// report and list views to the last (first) item shown whole, or a page
// further when the focus is already there; in icon views by the rows of
// cells that fit. Not clamped to the items.
int PageTarget(HWND hwnd, const ListViewState& state, int focus, bool down);
// LVM_GETTOPINDEX: the first item shown in report and list views, else 0.
int TopIndex(HWND hwnd, const ListViewState& state);
// LVM_SCROLL: pixels, whole rows in report view (its dx in pixels), columns
// in list view.
void Scroll(HWND hwnd, ListViewState& state, int dx, int dy);
void EnsureVisible(HWND hwnd, ListViewState& state, int index);
// The list's own bar while its items overflow (never with LVS_NOSCROLL):
// vertical in report view (whole rows) and icon views (rows of cells laid
// as wide as the list, scrolled in pixels), horizontal in list view (whole
// columns); in report view also a horizontal bar (pixels) while the columns
// are wider than the list. Keeps the scrolled offsets within the items.
void FitScrollBar(HWND hwnd, ListViewState& state);
// WM_VSCROLL (`bar` SB_VERT) or WM_HSCROLL (SB_HORZ) from that bar.
void ScrolledByBar(HWND hwnd, ListViewState& state, int bar, WPARAM wParam);

// Items (list_view_items.cpp).
int ItemCount(HWND hwnd, const ListViewState& state);
bool ValidItem(HWND hwnd, const ListViewState& state, int index);
LRESULT InsertItem(HWND hwnd, ListViewState& state, const LVITEMW& item);
BOOL SetItem(HWND hwnd, ListViewState& state, const LVITEMW& item);
BOOL GetItem(HWND hwnd, ListViewState& state, LVITEMW& item);
BOOL DeleteItem(HWND hwnd, ListViewState& state, int index);
BOOL DeleteAllItems(HWND hwnd, ListViewState& state);
// An item's text as shown: the callback answered by the parent.
std::u16string ItemText(HWND hwnd, ListViewState& state, int index, int sub_item);
UINT ItemState(HWND hwnd, ListViewState& state, int index, UINT mask);
// Changes the state bits under `mask` of one item (or all for -1), with
// LVN_ITEMCHANGING/LVN_ITEMCHANGED; a single-selection list deselects the
// others first and only one item holds the focus. False when refused.
bool ChangeState(HWND hwnd, ListViewState& state, int index, UINT value, UINT mask);
int NextItem(HWND hwnd, ListViewState& state, int start, UINT flags);
int FindItem(HWND hwnd, ListViewState& state, int start, const LVFINDINFOW& find);
BOOL SortItems(HWND hwnd, ListViewState& state, PFNLVCOMPARE compare, LPARAM data);
void SetItemCount(HWND hwnd, ListViewState& state, int count);

// A user's acts (list_view_input.cpp).
void SelectByUser(HWND hwnd, ListViewState& state, int index, POINT at);
void ActivateItem(HWND hwnd, ListViewState& state, int index, POINT at);
LRESULT ListViewMouse(HWND hwnd, ListViewState& state, UINT message, LPARAM lParam);
LRESULT ListViewKey(HWND hwnd, ListViewState& state, UINT vk);
HWND BeginLabelEdit(HWND hwnd, ListViewState& state, int index);
void EndLabelEdit(HWND hwnd, ListViewState& state, bool commit);

LRESULT ListViewHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Paints the list; texts and images the parent keeps are asked for.
void PaintListView(HWND hwnd, ListViewState& state, HDC dc);

}  // namespace host::commctrl
