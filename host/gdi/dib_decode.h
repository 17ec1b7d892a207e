// Decoding of device-independent bitmaps as resources, files and icons hold
// them: a BITMAPINFOHEADER (or a later, larger one), its colour table and
// bottom-up or top-down rows of 1, 4, 8, 16, 24 or 32 bits per pixel.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

// One image of an .ico file: its size and depth as the directory gives them
// and where its packed DIB lies (checked to be inside the file).
struct IcoImage {
    int width = 0;  // 0 in the file means 256
    int height = 0;
    int bit_count = 0;
    size_t offset = 0;
    size_t size = 0;
};
// The directory of an .ico file; false when it is malformed.
bool ReadIcoDirectory(const uint8_t* data, size_t size, std::vector<IcoImage>* out);

}  // namespace host::gdi
