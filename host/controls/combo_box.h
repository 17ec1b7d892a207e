// The "COMBOBOX" class: a list with a selection shown as the control's text
// (drop-down lists), or an editable text (drop-down and simple combos), with
// CBN_* notifications.
#pragma once

#include "controls/control_base.h"
#include "controls/item_list.h"

namespace host::controls {

struct ComboBoxState : ControlBase {
    ItemList items;
    int current = -1;
    bool dropped = false;
    size_t limit = 0;  // of the edit text; 0: none
    bool focused = false;
    int drop_height = 0;  // the window's height while the list is dropped
    int top = 0;          // the dropped list's first row shown
    HWND bar = nullptr;   // the dropped list's scroll bar, made once it is needed
};

// The height of the closed field, from the control's font: the window's own
// height while the list is closed.
int ComboFieldHeight(HWND hwnd);

// The dropped list (combo_list.cpp): the inside of its frame below the
// field, in client coordinates, and the rows shown whole there.
RECT ComboListRect(HWND hwnd);
int ComboListRows(HWND hwnd);
// Keeps the list's top row within its items and, while the items overflow
// the rows of the dropped list, shows its scroll bar (a child control at the
// list's right edge) with their range; hides it otherwise.
void FitComboList(HWND hwnd, ComboBoxState& state);
// Scrolls the dropped list so that item `index` shows.
void ShowComboItem(HWND hwnd, ComboBoxState& state, int index);
// WM_VSCROLL from the list's bar.
void ScrollComboList(HWND hwnd, ComboBoxState& state, WPARAM wParam);
// The item on the dropped list's row under `p`, or -1.
int ComboItemAt(HWND hwnd, const ComboBoxState& state, POINT p);

LRESULT ComboBoxHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PaintComboBox(HWND hwnd, const ComboBoxState& state, HDC dc, HBRUSH brush);

// What a user's choice of item `index` from the list does: selects it (its
// text becomes the control's) and notifies the parent: CBN_SELCHANGE, then
// CBN_SELENDOK and CBN_CLOSEUP when the list was dropped.
void ChooseComboItem(HWND hwnd, int index);

}  // namespace host::controls
