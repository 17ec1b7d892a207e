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
};

// The height of the closed field, from the control's font: the window's own
// height while the list is closed.
int ComboFieldHeight(HWND hwnd);

LRESULT ComboBoxHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PaintComboBox(HWND hwnd, const ComboBoxState& state, HDC dc, HBRUSH brush);

// What a user's choice of item `index` from the list does: selects it (its
// text becomes the control's) and notifies the parent: CBN_SELCHANGE, then
// CBN_SELENDOK and CBN_CLOSEUP when the list was dropped.
void ChooseComboItem(HWND hwnd, int index);

}  // namespace host::controls
