// What the standard controls offer the dialog manager and the test driver.
#pragma once

#include <windows.h>

namespace host::controls {

// Registers the standard classes for every process (once; also done when
// the host loads).
void RegisterStandardControls();

// The class a dialog template names by ordinal (0x0080 "BUTTON" to 0x0085
// "COMBOBOX"); null for other ordinals.
LPCWSTR ClassNameOfOrdinal(WORD ordinal);

// A static's image that a dialog template names by ordinal, loaded from
// `instance`: an icon (SS_ICON) shared with the module, or a bitmap
// (SS_BITMAP) that belongs to the static and goes with it. False when the
// control is no such static or the image is missing.
bool LoadStaticImage(HWND control, HINSTANCE instance, WORD ordinal);

// A user's choice of item `index` in a list box or combo box, run on the
// control's thread: the selection moves and the parent is notified. False
// when `control` is neither or has no such item.
bool ChooseIndex(HWND control, int index);

}  // namespace host::controls
