// The dialogs SHInitDialog sized to the work area: one without a menu bar
// fills it to the bottom, and a menu bar made for it later takes its band
// from the bottom, so the bar never covers the dialog's own controls.
#pragma once

#include <windows.h>

namespace host::shellui {

// Notes the dialog as sized over the work area above a menu bar to come, or
// forgets it (sized to the whole work area).
void NoteFullScreenDialog(HWND dialog, bool above_bar);
// Shrinks a noted dialog that reaches under its new menu bar `bar`.
void KeepAboveMenuBar(HWND dialog, HWND bar);

}  // namespace host::shellui
