// The per-dialog bold and underlined fonts.
#pragma once

#include "nrvnapp.h"

namespace nrvn {

// Gives `control` the dialog's bold font (made from the control's own font
// on first use); false when there is no record, control or font.
bool ApplyBoldFont(HWND dialog, HWND control);
bool ApplyUnderlineFont(HWND dialog, HWND control);

}  // namespace nrvn
