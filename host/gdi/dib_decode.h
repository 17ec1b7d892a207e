// Decoding of device-independent bitmaps as resources, files and icons hold
// them: a BITMAPINFOHEADER (or a later, larger one), its colour table and
// bottom-up or top-down rows of 1, 4, 8, 16, 24 or 32 bits per pixel.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "gdi/surface.h"

namespace host::gdi {

struct DecodedDib {
    std::shared_ptr<Surface> color;
    std::shared_ptr<Surface> mask;  // icons: white where transparent
    int bits_pixel = 0;             // as stored
    bool alpha = false;             // 32 bits with a non-zero alpha somewhere
    LONG x_pels_per_meter = 0;
    LONG y_pels_per_meter = 0;
};

// A packed DIB (header, colours, bits). With `icon` the height counts the
// colour rows and the AND-mask rows that follow them. False on bad input.
bool DecodeDib(const uint8_t* data, size_t size, bool icon, DecodedDib* out);

// A .bmp file (BITMAPFILEHEADER first).
bool DecodeBmpFile(const uint8_t* data, size_t size, DecodedDib* out);

}  // namespace host::gdi
