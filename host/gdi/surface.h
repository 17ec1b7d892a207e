// A 32-bit surface (bytes blue, green, red, unused per pixel, as a 32-bit
// DIB), and the rectangle sets that clip drawing onto it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace host::gdi {

using Pixel = uint32_t;  // 0x00RRGGBB

inline Pixel ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ToColor(Pixel p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }
// A colour with SYS_COLOR_INDEX_FLAG names a system colour.
COLORREF ResolveColor(COLORREF c);

struct Surface {
    int width = 0;
    int height = 0;
    std::vector<Pixel> owned;  // empty when the bits belong to a DIB section
    uint8_t* bits = nullptr;   // the first row in memory
    ptrdiff_t pitch = 0;       // bytes between rows in memory
    bool bottom_up = false;    // memory rows run from the bottom row up

    Pixel* Row(int y) { return reinterpret_cast<Pixel*>(bits + (bottom_up ? height - 1 - y : y) * pitch); }
    const Pixel* Row(int y) const {
        return reinterpret_cast<const Pixel*>(bits + (bottom_up ? height - 1 - y : y) * pitch);
    }
    Pixel At(int x, int y) const { return Row(y)[x]; }

    static std::shared_ptr<Surface> Make(int width, int height, Pixel fill = 0);
};

// A set of disjoint rectangles (a region, a clip).
struct RectSet {
    std::vector<RECT> rects;

    static RectSet Of(const RECT& r);
    bool Empty() const { return rects.empty(); }
    RECT Bounds() const;
    void Intersect(const RECT& r);
    void Intersect(const RectSet& other);
    void Subtract(const RECT& r);
    void Subtract(const RectSet& other);
    void Unite(const RectSet& other);
    void Offset(int dx, int dy);
    bool Contains(int x, int y) const;
    int Complexity() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
};

bool RectEmpty(const RECT& r);
RECT RectIntersect(const RECT& a, const RECT& b);

}  // namespace host::gdi
