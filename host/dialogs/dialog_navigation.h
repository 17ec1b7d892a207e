// Moving between a dialog's controls: focus (edits select their text when
// they get it this way), the tab and group order, and the default button.
#pragma once

#include <windows.h>

namespace host::dialogs {

void FocusControl(HWND dialog, HWND control);
// Gives the focus back to the control that last had it, or to the first
// tab stop.
void RestoreFocus(HWND dialog);
// Remembers the focused control when the dialog is deactivated or hidden.
void SaveFocus(HWND dialog);

// The default button's id: DM_SETDEFID's, else the first BS_DEFPUSHBUTTON's;
// 0 when there is none.
int DefaultButtonId(HWND dialog);
void SetDefaultButton(HWND dialog, int id);

}  // namespace host::dialogs
