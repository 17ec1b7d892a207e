// Pictures of the screen and of windows, and the kinds of drawing objects
// counted beside the platform's OBJ_* kinds: shared by the drawing service
// (gdi_services.h) and the test hooks (host_testing/gdi.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace host {

// Kinds of drawing objects counted beside OBJ_PEN,
// OBJ_BRUSH, OBJ_DC, OBJ_MEMDC, OBJ_FONT, OBJ_BITMAP and OBJ_REGION.
inline constexpr UINT kGdiIcon = 100;
inline constexpr UINT kGdiImageList = 101;

// A picture: rows top to bottom, pixels 0x00RRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

}  // namespace host
