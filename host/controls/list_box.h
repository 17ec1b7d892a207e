// The "LISTBOX" class: single or multiple selection, sorted or in order,
// with data per item, and LBN_* notifications with LBS_NOTIFY.
#pragma once

#include <vector>

#include "controls/control_base.h"
#include "controls/item_list.h"

namespace host::controls {

struct ListBoxState : ControlBase {
    ItemList items;
    int current = -1;            // the selection of a single-selection list
    std::vector<bool> selected;  // per item, for LBS_MULTIPLESEL/LBS_EXTENDEDSEL
    int top = 0;
    int caret = 0;
    bool focused = false;
    int item_height = 0;  // set by WM_MEASUREITEM or LB_SETITEMHEIGHT; 0: from the font
};

// The height of the list's rows.
int RowHeight(HWND hwnd, const ListBoxState& state);

LRESULT ListBoxHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PaintListBox(HWND hwnd, const ListBoxState& state, HDC dc, HBRUSH brush);

// What a user's choice of item `index` does: selects it and notifies the
// parent (LBN_SELCHANGE with LBS_NOTIFY).
void ChooseListItem(HWND hwnd, int index);

}  // namespace host::controls
