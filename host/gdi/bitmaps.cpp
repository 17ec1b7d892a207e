// Bitmaps, BitBlt/StretchBlt/PatBlt with the ternary raster operations, and
// TransparentImage. Colour conversions follow the platform: a monochrome
// source draws its black in the text colour and its white in the background
// colour; a colour source drawn onto a monochrome target turns white where
// it matches the source context's background colour.
#include "gdi/bitmaps.h"

#include <algorithm>
#include <cstring>

#include "core/win_result.h"
#include "gdi/canvas.h"

namespace host::gdi {

// The bitmap shares the surface rather than copying it. Pixels take 32 bits in memory at either
// depth; a bits_pixel of 1 is what makes a context monochrome once the bitmap is selected into it.
HBITMAP InsertBitmap(std::shared_ptr<Surface> surface, int bits_pixel, bool dib) {
    auto b = std::make_shared<Bitmap>();
    b->type = OBJ_BITMAP;
    b->surface = std::move(surface);
    b->bits_pixel = bits_pixel;
    b->dib = dib;
    return static_cast<HBITMAP>(Insert(b));
}

// Copying goes through Row for each line, so it assumes nothing about how rows follow one another
// in memory.
std::shared_ptr<Surface> CopySurface(const Surface& s) {
    auto copy = Surface::Make(s.width, s.height);
    for (int y = 0; y < s.height; ++y) std::memcpy(copy->Row(y), s.Row(y), static_cast<size_t>(s.width) * 4);
    return copy;
}

}  // namespace host::gdi

using namespace host::gdi;

namespace {

// Applies a ternary raster operation to pattern, source and destination.
inline Pixel Rop3(DWORD rop, Pixel pat, Pixel src, Pixel dst) {
    // These cases are shortcuts for common operations and give the same result as the general
    // evaluation below.
    switch (rop) {
        case SRCCOPY:
            return src;
        case SRCPAINT:
            return src | dst;
        case SRCAND:
            return src & dst;
        case SRCINVERT:
            return src ^ dst;
        case PATCOPY:
            return pat;
        case BLACKNESS:
            return 0;
        case WHITENESS:
            return 0xFFFFFF;
        default:
            break;
    }
    // The operation's index byte holds the result for each combination of
    // pattern (bit 2), source (bit 1) and destination (bit 0) bits.
    unsigned index = (rop >> 16) & 0xFF;
    // Builds the result as an OR of AND terms, one for each set index bit. PATINVERT has index
    // 0x5A, bits 1, 3, 4 and 6: the first two terms join to ~pat & dst, the other two to pat &
    // ~dst, which together is pat ^ dst.
    Pixel result = 0;
    for (unsigned k = 0; k < 8; ++k) {
        if (!((index >> k) & 1)) continue;
        Pixel term = ((k & 4) ? pat : ~pat) & ((k & 2) ? src : ~src) & ((k & 1) ? dst : ~dst);
        result |= term;
    }
    // The complements above set the top byte, so it is cut off to keep pixels comparable as 24-bit
    // values.
    return result & 0xFFFFFF;
}

// Index entries that differ only in the source bit lie two places apart, and 0x33 picks those with
// the source bit clear. If both halves agree, the source has no effect. PATCOPY (0xF0) gives 0x30
// and 0x30, so false; SRCCOPY (0xCC) gives 0x33 and 0, so true.
bool UsesSource(DWORD rop) {
    unsigned index = (rop >> 16) & 0xFF;
    return ((index >> 2) & 0x33) != (index & 0x33);
}

// Reads a source context's pixels converted for the destination.
struct Source {
    std::shared_ptr<Dc> dc;
    std::shared_ptr<Surface> surface;
    int ox = 0, oy = 0;
    bool mono = false;
    bool dest_mono = false;
    Pixel fore = 0, back = 0xFFFFFF;  // monochrome source onto colour
    Pixel src_bk = 0xFFFFFF;          // colour source onto monochrome

    // Must succeed before Inside or At is used, as both read the surface. The colours for
    // expanding a monochrome source come from the destination context, while the colour that turns
    // white on a monochrome target comes from the source context.
    bool Open(HDC hdc, const Dc& dest) {
        dc = FindDc(hdc);
        if (!dc || !dc->target) return false;
        surface = dc->target;
        ox = dc->origin.x + dc->state.viewport.x;
        oy = dc->origin.y + dc->state.viewport.y;
        mono = dc->monochrome;
        dest_mono = dest.monochrome;
        fore = ToPixel(ResolveColor(dest.state.text));
        back = ToPixel(ResolveColor(dest.state.bk));
        src_bk = ToPixel(ResolveColor(dc->state.bk));
        return true;
    }
    // Takes the same context coordinates as At and is asked first, so that At is not called for a
    // point off the surface.
    bool Inside(int x, int y) const {
        int sx = x + ox, sy = y + oy;
        return sx >= 0 && sy >= 0 && sx < surface->width && sy < surface->height;
    }
    Pixel At(int x, int y) const {
        Pixel p = surface->At(x + ox, y + oy) & 0xFFFFFF;
        // Any non-zero pixel of a monochrome source counts as white here.
        if (mono && !dest_mono) return p ? back : fore;
        if (!mono && dest_mono) return p == src_bk ? 0xFFFFFF : 0;
        return p;
    }
};

// A missing or hollow brush yields 0, which is black. Map reduces the colour to black or white
// when the target is monochrome.
Pixel Pattern(const Dc& dc, const Canvas& c) {
    if (!dc.state.brush || dc.state.brush->hollow) return 0;
    return c.Map(dc.state.brush->color);
}

// Destination pixels of [x, x+w) x [y, y+h); `sample` maps a destination
// offset (i, j) to a source point, or returns false to leave the pixel.
template <typename Sample>
void Transfer(Canvas& c, int x, int y, int w, int h, DWORD rop, Pixel pat, Sample sample) {
    for (int j = 0; j < h; ++j) {
        c.ForSpan(y + j, x, x + w, [&](Pixel* row, int a, int b, int) {
            for (int sx = a; sx < b; ++sx) {
                // Turns the surface column back into an offset from x, so clipping the left side
                // does not shift the image. With dx 10, x 5 and a clip that starts at surface
                // column 20, the first offset is 5, not 0.
                int i = sx - c.dx() - x;
                Pixel src = 0;
                if (!sample(i, j, &src)) continue;
                Pixel out = Rop3(rop, pat, src, row[sx] & 0xFFFFFF);
                // Keeps a monochrome surface to its two values whatever the raster operation
                // produced.
                row[sx] = c.monochrome() ? ToMono(out) : out;
            }
        });
    }
}

BOOL Stretch(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
             int hSrc, DWORD rop) {
    auto dest = FindDc(hdcDest);
    if (!dest) return host::Fail(ERROR_INVALID_HANDLE);
    Canvas c(*dest);
    Pixel pat = Pattern(*dest, c);
    // Operations without a source never look at hdcSrc, so it may be null. PatBlt depends on this.
    if (!UsesSource(rop)) {
        Transfer(c, xDest, yDest, wDest, hDest, rop, pat, [](int, int, Pixel* p) {
            *p = 0;
            return true;
        });
        return TRUE;
    }
    Source src;
    if (!src.Open(hdcSrc, *dest)) return host::Fail(ERROR_INVALID_HANDLE);
    // An empty extent counts as success with nothing drawn, and past this point the divisions by
    // wDest and hDest cannot hit zero.
    if (wDest <= 0 || hDest <= 0 || wSrc == 0 || hSrc == 0) return TRUE;
    // Nearest source pixel of each destination pixel's centre; negative
    // source extents mirror.
    Transfer(c, xDest, yDest, wDest, hDest, rop, pat, [&](int i, int j, Pixel* p) {
        // With wSrc 2 and wDest 4, offsets 0 to 3 give 0, 0, 1, 1. Division truncates toward zero,
        // so a mirrored source needs one less: with xSrc 4, wSrc -4 and wDest 4, the offsets read
        // columns 3, 2, 1, 0. The 64-bit products avoid overflow.
        int sx = xSrc + static_cast<int>(((2LL * i + 1) * wSrc) / (2LL * wDest)) - (wSrc < 0 ? 1 : 0);
        int sy = ySrc + static_cast<int>(((2LL * j + 1) * hSrc) / (2LL * hDest)) - (hSrc < 0 ? 1 : 0);
        // Destination pixels whose source point falls off the surface keep their old value.
        if (!src.Inside(sx, sy)) return false;
        *p = src.At(sx, sy);
        return true;
    });
    return TRUE;
}

}  // namespace

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
    if (!SurfaceSizeOk(nWidth, nHeight) || nPlanes != 1 || (nBitCount != 1 && nBitCount != 24 && nBitCount != 32))
        return host::Fail(ERROR_INVALID_PARAMETER, HBITMAP{});
    bool mono = nBitCount == 1;
    auto s = Surface::Make(nWidth, nHeight, 0);
    if (lpBits != nullptr) {
        // Device-dependent rows: top row first, each padded to 16 bits.
        const auto* bytes = static_cast<const uint8_t*>(lpBits);
        // Rounds the row's bits up to whole 16-bit words, then to bytes. A 1-bit row of 10 pixels
        // takes 2 bytes; a 24-bit row of 3 pixels has 72 bits and takes 10.
        size_t stride = ((static_cast<size_t>(nWidth) * nBitCount + 15) / 16) * 2;
        for (int y = 0; y < nHeight; ++y) {
            const uint8_t* row = bytes + static_cast<size_t>(y) * stride;
            Pixel* out = s->Row(y);
            for (int x = 0; x < nWidth; ++x) {
                if (mono) {
                    // The leftmost pixel is the highest bit of its byte.
                    out[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
                } else if (nBitCount == 24) {
                    out[x] = row[x * 3] | (row[x * 3 + 1] << 8) | (static_cast<Pixel>(row[x * 3 + 2]) << 16);
                } else {
                    // Rows are only promised 16-bit alignment, so the pixel is copied by bytes
                    // instead of read through a 32-bit pointer.
                    std::memcpy(&out[x], row + x * 4, 4);
                }
            }
        }
    }
    // 24-bit input has been widened by now, so the bitmap reports 32 bits.
    return InsertBitmap(s, mono ? 1 : 32);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    auto dc = FindDc(hdc);
    if (!dc) return host::Fail(ERROR_INVALID_HANDLE, HBITMAP{});
    if (!SurfaceSizeOk(cx, cy)) return host::Fail(ERROR_INVALID_PARAMETER, HBITMAP{});
    // Compatible with a memory context means with the bitmap selected into it.
    return InsertBitmap(Surface::Make(cx, cy, 0), dc->monochrome ? 1 : 32);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD) {
    // Cleared before the checks, so a failed call leaves the caller with a null pointer.
    if (ppvBits) *ppvBits = nullptr;
    if (pbmi == nullptr || usage != DIB_RGB_COLORS || hSection != nullptr)
        return host::Fail(ERROR_INVALID_PARAMETER, HBITMAP{});
    const BITMAPINFOHEADER& h = pbmi->bmiHeader;
    // 32-bit sections only: every drawing surface here has that layout.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biWidth > 16384 || h.biHeight > 16384 || h.biHeight < -16384 ||
        (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS))
        return host::Fail(ERROR_INVALID_PARAMETER, HBITMAP{});
    // The range check above makes the negation safe from overflow. The sign is only the row order:
    // positive means the bottom row comes first in memory.
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (!SurfaceSizeOk(h.biWidth, height)) return host::Fail(ERROR_NOT_ENOUGH_MEMORY, HBITMAP{});
    auto s = Surface::Make(h.biWidth, height, 0);
    s->bottom_up = h.biHeight > 0;
    // This points at the surface's own pixels, so what the caller writes is what later drawing
    // reads. It is usable only while that surface lives.
    if (ppvBits) *ppvBits = s->bits;
    return InsertBitmap(s, 32, true);
}

// With equal extents the sampling in Stretch reduces to offset i reading source column x1 + i, so
// nothing is scaled. A zero or negative extent draws nothing.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    return Stretch(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
    // A negative destination extent mirrors too: fold it into the source.
    if (wDest < 0) {
        // With xDest 10, wDest -4, xSrc 0 and wSrc 4, this gives xDest 6, wDest 4, xSrc 4 and wSrc
        // -4: the same area, read from right to left. If both extents were negative, the two
        // mirrorings cancel.
        xDest += wDest;
        wDest = -wDest;
        xSrc += wSrc;
        wSrc = -wSrc;
    }
    if (hDest < 0) {
        yDest += hDest;
        hDest = -hDest;
        ySrc += hSrc;
        hSrc = -hSrc;
    }
    return Stretch(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    // There is no source context to read from, so an operation that depends on one is refused
    // before any drawing.
    if (UsesSource(rop)) return host::Fail(ERROR_INVALID_PARAMETER);
    // A negative extent only moves the corner. Nothing needs mirroring, because the pattern is a
    // single colour.
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    return Stretch(hdc, x, y, w, h, nullptr, 0, 0, w, h, rop);
}

BOOL TransparentImage(HDC hdcDest, LONG DstX, LONG DstY, LONG DstCx, LONG DstCy, HANDLE hSrc, LONG SrcX, LONG SrcY,
                      LONG SrcCx, LONG SrcCy, COLORREF TransparentColor) {
    auto dest = FindDc(hdcDest);
    if (!dest || DstCx < 0 || DstCy < 0 || SrcCx <= 0 || SrcCy <= 0) return host::Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<Surface> surface;
    int ox = 0, oy = 0;
    // The source may be a bitmap or a context. A bitmap is read from its own corner, so the
    // offsets stay 0; a context adds its origin and viewport.
    if (auto bitmap = FindAs<Bitmap>(hSrc, OBJ_BITMAP)) {
        surface = bitmap->surface;
    } else if (auto src = FindDc(static_cast<HDC>(hSrc))) {
        surface = src->target;
        ox = src->origin.x + src->state.viewport.x;
        oy = src->origin.y + src->state.viewport.y;
    }
    if (!surface) return host::Fail(ERROR_INVALID_HANDLE);
    Pixel key = ToPixel(ResolveColor(TransparentColor));
    Canvas c(*dest);
    // A zero DstCx or DstCy passes the check above, but it gives no pixels to visit, so the
    // divisions in the sampler are never reached with it.
    Transfer(c, DstX, DstY, DstCx, DstCy, SRCCOPY, 0, [&](int i, int j, Pixel* p) {
        int sx = SrcX + static_cast<int>(((2LL * i + 1) * SrcCx) / (2LL * DstCx)) + ox;
        int sy = SrcY + static_cast<int>(((2LL * j + 1) * SrcCy) / (2LL * DstCy)) + oy;
        if (sx < 0 || sy < 0 || sx >= surface->width || sy >= surface->height) return false;
        *p = surface->At(sx, sy) & 0xFFFFFF;
        // Returning false for the key colour makes Transfer skip the pixel, and that is the whole
        // transparency effect.
        return *p != key;
    });
    return TRUE;
}
