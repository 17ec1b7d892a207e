// Bitmap objects and block transfers between surfaces.
#pragma once

#include <windows.h>

#include <memory>

#include "gdi/objects.h"

namespace host::gdi {

// A new bitmap object over a surface (bits_pixel 1 or 32).
HBITMAP InsertBitmap(std::shared_ptr<Surface> surface, int bits_pixel, bool dib = false);

// A copy of a surface.
std::shared_ptr<Surface> CopySurface(const Surface& s);

}  // namespace host::gdi
