// What the frame procedures do to a dialog's look: bold controls and the
// header bitmap.
#pragma once

#include "nrvnapp.h"

namespace nrvn {

// Walks the dialog's children in Z order: push buttons and similar get the
// bold font (not auto radio buttons, owner-drawn buttons, auto check boxes
// or group boxes); a static with the tab-stop bit gets the bold font and
// loses the bit. Class names are compared exactly ("Button", "static").
void StyleDialogControls(HWND dialog);

// The button part of that walk alone, for buttons made after initialisation.
void BoldDialogButtons(HWND dialog);

// Draws the record's header bitmap over its placeholder, transparent where
// the mask is set. Nothing without a placeholder id.
void DrawHeaderBitmap(HWND dialog, const NrvnPageRecord* record);

}  // namespace nrvn
