// DIB decoding with every size checked against the input.
#include "gdi/dib_decode.h"

#include <cstring>
#include <vector>

namespace host::gdi {
namespace {

// Turns packed DIBs into surfaces of 0xRRGGBB pixels, top row first, and lists the images of an
// icon file. DecodeDib settles header, masks, palette and row sizes against the input length
// before it allocates a surface, so its pixel loops carry no checks of their own. DecodeBmpFile
// strips the file header and any gap before the bits, then hands the packed result to DecodeDib.
// ReadIcoDirectory decodes no pixels; it reports where each image's bytes lie.
constexpr int kMaxSide = 8192;

// Copies through memcpy because fields and pixels in the input need not be aligned for T. The
// caller must already have checked that sizeof(T) bytes lie at p.
template <typename T>
T Read(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The shift and width of a bit-field mask, to scale its value to 8 bits.
struct Field {
    DWORD mask = 0;
    int shift = 0;
    int bits = 0;
    // A zero mask has to return early, since the search for its lowest set bit would never end.
    // Mask 0x03E0 gives shift 5 and bits 5.
    explicit Field(DWORD m) : mask(m) {
        if (m == 0) return;
        while (!((m >> shift) & 1)) ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    // Scales with rounding, so that the field's largest value becomes 255: a 5-bit 16 gives (16 *
    // 255 + 15) / 31 = 132. An empty field reads as 0, which also avoids dividing by zero.
    uint32_t Get(DWORD v) const {
        if (bits == 0) return 0;
        uint32_t x = (v & mask) >> shift;
        // Shifting a 32-bit value by 32 is undefined, so a full-width mask gets its maximum
        // spelled out.
        uint32_t max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
        return static_cast<uint32_t>((static_cast<uint64_t>(x) * 255 + max / 2) / max);
    }
};

}  // namespace

// Each failure returns before the first write to out, so a false result leaves the caller's struct
// as it was.
bool DecodeDib(const uint8_t* data, size_t size, bool icon, DecodedDib* out) {
    if (data == nullptr || out == nullptr || size < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, sizeof h);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size || h.biPlanes != 1) return false;
    // The height may reach twice the side limit because an icon's height counts colour and mask
    // rows together. Bounding the negative side here also keeps the negation below from
    // overflowing.
    if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight > 2 * kMaxSide ||
        h.biHeight < -kMaxSide)
        return false;
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32))) return false;
    bool bottom_up = h.biHeight > 0;
    int total_height = bottom_up ? h.biHeight : -h.biHeight;
    if (icon && (!bottom_up || total_height % 2 != 0)) return false;
    int height = icon ? total_height / 2 : total_height;
    int width = h.biWidth;

    size_t offset = h.biSize;
    DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
    // The default masks are 5-5-5 for 16 bits; these are the 8-8-8 ones for 32 bits. BI_BITFIELDS
    // replaces either set.
    if (bpp == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }
    if (h.biCompression == BI_BITFIELDS) {
        // The masks follow a plain header; later headers carry them inside.
        const uint8_t* m = data + (h.biSize == sizeof(BITMAPINFOHEADER) ? offset : sizeof(BITMAPINFOHEADER));
        if (static_cast<size_t>(m - data) + 12 > size) return false;
        for (int i = 0; i < 3; ++i) masks[i] = Read<DWORD>(m + 4 * i);
        // Only masks that follow a plain header take up room of their own; inside a larger header
        // biSize has already counted them.
        if (h.biSize == sizeof(BITMAPINFOHEADER)) offset += 12;
    }
    std::vector<Pixel> palette;
    if (bpp <= 8) {
        // A colour count of 0 means the full table for the depth, such as 16 entries for 4 bits.
        size_t entries = h.biClrUsed ? h.biClrUsed : (size_t{1} << bpp);
        if (entries > (size_t{1} << bpp)) return false;
        if (offset + entries * 4 > size) return false;
        for (size_t i = 0; i < entries; ++i) {
            const uint8_t* q = data + offset + i * 4;
            palette.push_back(q[0] | (q[1] << 8) | (static_cast<Pixel>(q[2]) << 16));
        }
        offset += entries * 4;
        // A short table is padded with black to the full 2^bpp entries, so whatever index a pixel
        // holds stays inside the palette.
        palette.resize(size_t{1} << bpp, 0);
    }
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so 12
    // bytes. The mask has 1 bit per pixel under the same padding.
    size_t stride = ((static_cast<size_t>(width) * static_cast<size_t>(bpp) + 31) / 32) * 4;
    size_t mask_stride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    size_t needed = stride * static_cast<size_t>(height) + (icon ? mask_stride * static_cast<size_t>(height) : 0);
    // Testing offset first keeps the unsigned subtraction from wrapping round.
    if (offset > size || size - offset < needed) return false;

    auto color = Surface::Make(width, height);
    Field fr(masks[0]), fg(masks[1]), fb(masks[2]);
    bool any_alpha = false;
    const uint8_t* bits = data + offset;
    for (int y = 0; y < height; ++y) {
        // Surface rows run from the top down, so a bottom-up image is read from its last stored
        // row backwards.
        int memory_row = bottom_up ? height - 1 - y : y;
        const uint8_t* row = bits + stride * static_cast<size_t>(memory_row);
        Pixel* dst = color->Row(y);
        for (int x = 0; x < width; ++x) {
            switch (bpp) {
                case 1:
                    // The leftmost pixel sits in the highest bit: x = 10 reads byte 1, shifted
                    // right by 5.
                    dst[x] = palette[(row[x / 8] >> (7 - x % 8)) & 1];
                    break;
                case 4:
                    // An even x takes the high half of the byte, an odd x the low half.
                    dst[x] = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
                    break;
                case 8:
                    dst[x] = palette[row[x]];
                    break;
                case 16: {
                    DWORD v = Read<uint16_t>(row + x * 2);
                    dst[x] = (fr.Get(v) << 16) | (fg.Get(v) << 8) | fb.Get(v);
                    break;
                }
                case 24:
                    dst[x] = row[x * 3] | (row[x * 3 + 1] << 8) | (static_cast<Pixel>(row[x * 3 + 2]) << 16);
                    break;
                default: {
                    DWORD v = Read<DWORD>(row + x * 4);
                    // With bit fields just the three colour masks are read, so such an image never
                    // reports alpha. Plain 32-bit pixels are copied whole, and one non-zero top
                    // byte marks the image as having alpha.
                    if (h.biCompression == BI_BITFIELDS) {
                        dst[x] = (fr.Get(v) << 16) | (fg.Get(v) << 8) | fb.Get(v);
                    } else {
                        dst[x] = v;
                        if (v >> 24) any_alpha = true;
                    }
                    break;
                }
            }
        }
    }
    out->color = color;
    out->bits_pixel = bpp;
    out->alpha = any_alpha;
    out->x_pels_per_meter = h.biXPelsPerMeter;
    out->y_pels_per_meter = h.biYPelsPerMeter;
    if (!any_alpha) {
        for (int y = 0; y < height; ++y) {
            Pixel* row = color->Row(y);
            for (int x = 0; x < width; ++x) row[x] &= 0xFFFFFF;
        }
    }
    if (icon) {
        auto mask = Surface::Make(width, height);
        // The mask rows start right after the last colour row and are bottom-up too, as icons with
        // a negative height were refused above. A set bit becomes white, meaning transparent.
        const uint8_t* mbits = bits + stride * static_cast<size_t>(height);
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = mbits + mask_stride * static_cast<size_t>(height - 1 - y);
            Pixel* dst = mask->Row(y);
            for (int x = 0; x < width; ++x) dst[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
        }
        out->mask = mask;
    }
    return true;
}

// The bits of a file may start beyond the end of its tables, while DecodeDib expects them directly
// behind. This rebuilds the packed form and leaves the pixel size checks to DecodeDib.
bool DecodeBmpFile(const uint8_t* data, size_t size, DecodedDib* out) {
    if (data == nullptr || size < sizeof(BITMAPFILEHEADER) || data[0] != 'B' || data[1] != 'M') return false;
    BITMAPFILEHEADER f;
    std::memcpy(&f, data, sizeof f);
    size_t info = sizeof(BITMAPFILEHEADER);
    if (f.bfOffBits < info + sizeof(BITMAPINFOHEADER) || f.bfOffBits > size) return false;
    // Decode as a packed DIB whose bits start where the file says.
    BITMAPINFOHEADER h;
    std::memcpy(&h, data + info, sizeof h);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || info + h.biSize > size) return false;
    if (h.biBitCount > 32 || h.biClrUsed > 256) return false;
    size_t table = f.bfOffBits - info;  // header + masks + colours as laid out
    std::vector<uint8_t> packed(data + info, data + size);
    // Colour tables shorter than the depth's are allowed through biClrUsed; a
    // gap between table and bits is dropped.
    size_t declared = h.biSize + (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0);
    if (h.biBitCount <= 8) declared += 4 * (h.biClrUsed ? h.biClrUsed : (size_t{1} << h.biBitCount));
    if (declared > table) return false;
    // With a 40-byte header, 4 bits per pixel and a full table, declared is 40 + 64 = 104. If
    // bfOffBits is 128, table is 114 and the 10 bytes between are cut out.
    packed.erase(packed.begin() + static_cast<ptrdiff_t>(declared), packed.begin() + static_cast<ptrdiff_t>(table));
    return DecodeDib(packed.data(), packed.size(), false, out);
}

// Two images need at least 6 + 2 * 16 = 38 bytes. The list is cleared once the header passes; if a
// later entry is bad, the entries read before it remain in out.
bool ReadIcoDirectory(const uint8_t* data, size_t size, std::vector<IcoImage>* out) {
    // ICONDIR: reserved 0, type 1 (icon) or 2 (cursor), count; then 16-byte entries.
    if (data == nullptr || out == nullptr || size < 6) return false;
    WORD reserved = Read<WORD>(data), type = Read<WORD>(data + 2), count = Read<WORD>(data + 4);
    if (reserved != 0 || (type != 1 && type != 2) || count == 0 || 6 + size_t{count} * 16 > size) return false;
    out->clear();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + i * 16;
        IcoImage image;
        image.width = e[0] ? e[0] : 256;
        image.height = e[1] ? e[1] : 256;
        image.bit_count = Read<WORD>(e + 6);
        image.size = Read<DWORD>(e + 8);
        image.offset = Read<DWORD>(e + 12);
        // Comparing against what is left after the offset avoids a sum of two file values that
        // could overflow.
        if (image.offset > size || size - image.offset < image.size) return false;
        out->push_back(image);
    }
    return true;
}

}  // namespace host::gdi
