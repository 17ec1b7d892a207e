// Image lists from bitmaps made for another screen resolution, and lines
// that keep their weight on high-resolution screens.
#include <stdlib.h>

#include "nrvnapp.h"

namespace {

// The loaded bitmap's description; false when the object is no bitmap.
bool Describe(HBITMAP bitmap, DIBSECTION* out, bool* dib) {
    int size = GetObjectW(bitmap, sizeof(*out), out);
    *dib = size == static_cast<int>(sizeof(*out));
    return *dib || size == static_cast<int>(sizeof(out->dsBm));
}

HIMAGELIST ListOf(HBITMAP images, int cx, int height, int count, int grow, COLORREF mask, const DIBSECTION& look,
                  bool dib) {
    UINT flags = mask != CLR_NONE ? ILC_MASK : 0;
    if (dib) flags |= static_cast<UINT>(look.dsBm.bmBitsPixel & ~1);
    HIMAGELIST list = ImageList_Create(cx, height, flags, count, grow);
    if (list == nullptr) return nullptr;
    int added = mask != CLR_NONE ? ImageList_AddMasked(list, images, mask) : ImageList_Add(list, images, nullptr);
    if (added == -1) {
        ImageList_Destroy(list);
        return nullptr;
    }
    return list;
}

}  // namespace

HIMAGELIST Nrvn_LoadImageList(HINSTANCE hi, LPCWSTR lpbmp, int cx, int cGrow, COLORREF crMask, UINT uType,
                              UINT uFlags) {
    if (uType != IMAGE_BITMAP || cx == 0) return ImageList_LoadImageW(hi, lpbmp, cx, cGrow, crMask, uType, uFlags);
    int bitmap_dpi_x = 0;
    int bitmap_dpi_y = 0;
    if (!GetBitmapResourceDpi(hi, lpbmp, &bitmap_dpi_x, &bitmap_dpi_y)) return nullptr;
    auto bitmap = static_cast<HBITMAP>(LoadImageW(hi, lpbmp, IMAGE_BITMAP, 0, 0, uFlags));
    DIBSECTION look{};
    bool dib = false;
    if (bitmap == nullptr || !Describe(bitmap, &look, &dib)) {
        if (bitmap != nullptr) DeleteObject(bitmap);
        return nullptr;
    }
    int screen_dpi_x = GetLogPixelsX();
    if (bitmap_dpi_x == screen_dpi_x) {
        DeleteObject(bitmap);
        return ImageList_LoadImageW(hi, lpbmp, cx, cGrow, crMask, uType, uFlags);
    }
    // The image width in the bitmap's own pixels, the count, and the height on this screen.
    int own_width = (abs(cx) * bitmap_dpi_x + screen_dpi_x / 2) / screen_dpi_x;
    int count = own_width > 0 ? look.dsBm.bmWidth / own_width : 0;
    if (cx < 0) count = -count;
    int height = (abs(look.dsBm.bmHeight) * GetLogPixelsY() + bitmap_dpi_y / 2) / bitmap_dpi_y;
    if (look.dsBm.bmHeight < 0) height = -height;
    HBITMAP scaled = nullptr;
    bool stretched = false;
    if (count != 0) {
        // A whole multiple stretches the strip at once; otherwise image by
        // image, so that no image bleeds into its neighbour.
        stretched = screen_dpi_x % bitmap_dpi_x == 0 ? StretchBitmapTiles(bitmap, &scaled, count * cx, height, 1, 1)
                                                     : StretchBitmapTiles(bitmap, &scaled, cx, height, abs(count), 1);
    }
    HIMAGELIST list =
        stretched ? ListOf(scaled != nullptr ? scaled : bitmap, cx, height, abs(count), cGrow, crMask, look, dib)
                  : nullptr;
    if (scaled != nullptr) DeleteObject(scaled);
    DeleteObject(bitmap);
    return list;
}

BOOL DrawDpiLine(HDC hdc, int x1, int y1, int x2, int y2) {
    if (GetLogPixelsX() <= 96) {
        POINT line[2] = {{x1, y1}, {x2, y2}};
        return Polyline(hdc, line, 2);
    }
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(hdc, pen);
    POINT line[2] = {{x1 * 2, y1 * 2}, {x2 * 2, y2 * 2}};
    BOOL drawn = Polyline(hdc, line, 2);
    SelectObject(hdc, old);
    DeleteObject(pen);
    return drawn;
}
