// Images come from resource files and from files of the device: every byte
// of a packed DIB, a .bmp file, an icon image or an .ico file is outside
// input. The first byte picks which decoder sees the rest.
#include <cstddef>
#include <cstdint>

#include "gdi/dib_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    host::gdi::DecodedDib out;
    std::vector<host::gdi::IcoImage> images;
    switch (data[0] % 4) {
        case 0:
            host::gdi::DecodeDib(data + 1, size - 1, false, &out);
            break;
        case 1:
            host::gdi::DecodeDib(data + 1, size - 1, true, &out);
            break;
        default:
            host::gdi::DecodeBmpFile(data + 1, size - 1, &out);
            break;
    }
    return 0;
}
