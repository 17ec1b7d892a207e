// A dialog laid out again from another of its templates (when the screen
// turns): each control moves to where that template puts it.
#pragma once

#include <windows.h>

namespace nrvn {

// Moves the dialog's controls to the places template `name` (of the
// resource instance) gives them. Statics take the template's styles, list
// and combo boxes bring their selection into view again, and above 96 dots
// per inch bitmap buttons and statics get their high-resolution bitmap
// (the id kept in their user data) or their own bitmap at twice its size.
// Nothing happens when the template is missing.
void RelayoutFromTemplate(HWND dialog, LPCWSTR name);
// Takes back and deletes the bitmaps the new layouts gave the dialog's
// controls (at the dialog's end).
void ReleaseGivenBitmaps(HWND dialog);

}  // namespace nrvn
