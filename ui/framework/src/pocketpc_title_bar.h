// The title bar that a Pocket PC framework dialog draws along its top: the
// icon, the title, a separator and (with a help file) the help icon, whose
// rectangle the frame's tap test uses.
#pragma once

#include "nrvnapp.h"

namespace nrvn {

// The band's height: 26 pixels, 52 above 96 dots per inch.
int TitleBandHeight();
// Draws the bar with bitmap `icon_id` (0: the default icon) and `title`,
// and keeps the help icon's rectangle in the module's state (empty without
// a help file).
void DrawTitleBar(HDC dc, DWORD icon_id, LPCWSTR title);

}  // namespace nrvn
