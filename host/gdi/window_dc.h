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

// The screen surface, sized to the screen's current metrics.
std::shared_ptr<Surface> Screen();

}  // namespace host::gdi
