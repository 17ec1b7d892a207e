// Device contexts of windows: every window draws onto the one screen surface
// at its own origin, clipped to what of it is visible (children and the
// parts outside its parents cut away, as the platform always clips them).
#pragma once

#include <windows.h>

#include <memory>

#include "gdi/objects.h"

namespace host::gdi {

// Adds a context with the default objects selected.
HDC InsertDc(std::shared_ptr<Dc> dc);

// Draws a window's frame: borders, edges, caption and scroll bar tracks.
void PaintNonClient(HWND hwnd);
// Paints the caption buttons of a window of these styles on `bar` (its
// caption or the top bar) in `ink`; gives where the bar's title must end.
LONG PaintCaptionButtons(HDC dc, const RECT& bar, DWORD style, DWORD ex_style, COLORREF ink);

// The screen surface, sized to the screen's current metrics.
std::shared_ptr<Surface> Screen();

}  // namespace host::gdi
