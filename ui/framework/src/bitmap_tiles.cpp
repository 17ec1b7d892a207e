// The resolution stored in a bitmap resource, and rescaling a bitmap made
// of equal tiles.
#include <stdlib.h>

#include "nrvnapp.h"

namespace {

// Reads the resolution a bitmap resource declares and rescales bitmaps that consist of a grid of
// equal tiles. GetBitmapResourceDpi works on the resource's header alone, without creating a
// bitmap, while StretchBitmapTiles takes a bitmap handle and builds a second bitmap from it. The
// two share no state and can be called in either order.
constexpr LONGLONG kMinPelsPerMeter = 3780;  // 96 dots per inch

// A metre is 39.37 inches, so dpi is value x 100 / 3937, with 1968 added to round to nearest: 7559
// gives 757868 / 3937 = 192. Zero or negative input is raised to 3780, which gives 96. The 64-bit
// type keeps the multiplication from overflowing.
int DpiOf(LONG pels_per_meter) {
    LONGLONG value = pels_per_meter < kMinPelsPerMeter ? kMinPelsPerMeter : pels_per_meter;
    return static_cast<int>((value * 100 + 1968) / 3937);
}

// `size` with `sign`'s sign.
int WithSign(int size, int sign) { return sign < 0 ? -size : size; }

// The other side of a tile kept in proportion: (|known| x other + side / 2) / side.
int InProportion(int known, int other, int side) { return WithSign((abs(known) * other + side / 2) / side, known); }

}  // namespace

int GetBitmapResourceDpi(HINSTANCE hInstance, LPCWSTR lpszName, int* pnDpiX, int* pnDpiY) {
    if (pnDpiX != nullptr) *pnDpiX = 0;
    if (pnDpiY != nullptr) *pnDpiY = 0;
    HRSRC found = FindResourceW(hInstance, lpszName, RT_BITMAP);
    HGLOBAL loaded = found != nullptr ? LoadResource(hInstance, found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) return 0;
    // A header too short to hold a resolution (a core header) counts as 96.
    BITMAPINFOHEADER header{};
    if (SizeofResource(hInstance, found) >= sizeof(header)) memcpy(&header, data, sizeof(header));
    if (header.biSize < sizeof(header)) header.biXPelsPerMeter = header.biYPelsPerMeter = 0;
    if (pnDpiX != nullptr) *pnDpiX = DpiOf(header.biXPelsPerMeter);
    if (pnDpiY != nullptr) *pnDpiY = DpiOf(header.biYPelsPerMeter);
    return 1;
}

int StretchBitmapTiles(HBITMAP hbmSource, HBITMAP* phbmOut, int cxTile, int cyTile, int nAcross, int nDown) {
    if (phbmOut == nullptr || (cxTile == 0 && cyTile == 0) || nAcross <= 0 || nDown <= 0 || hbmSource == nullptr) {
        return 0;
    }
    BITMAP bm{};
    int size = GetObjectW(hbmSource, sizeof(bm), &bm);
    if (size != static_cast<int>(sizeof(bm))) {
        WCHAR text[64];
        wsprintfW(text, u"nSize = %d, sizeof(bm) = %d.", size, static_cast<int>(sizeof(bm)));
        MessageBoxW(nullptr, text, u"Status", MB_TOPMOST);
        return 0;
    }
    int tile_width = bm.bmWidth / nAcross;
    int tile_height = abs(bm.bmHeight) / nDown;
    if (tile_width == 0 || tile_height == 0) return 0;  // more tiles than pixels
    // Success without a new bitmap: *phbmOut is not written, so the caller should set it
    // beforehand to tell the cases apart. A size passed as 0 never matches here, so a copy is made
    // even if the other side already fits.
    if (tile_width == cxTile && tile_height == cyTile) return 1;
    // For 16 x 32 tiles and cyTile 48, the width becomes (48 x 16 + 16) / 32 = 24.
    if (cxTile == 0) cxTile = InProportion(cyTile, tile_width, tile_height);
    if (cyTile == 0) cyTile = InProportion(cxTile, tile_height, tile_width);
    int width = abs(cxTile);
    int height = abs(cyTile);

    HDC screen = GetDC(nullptr);
    HBITMAP result = CreateCompatibleBitmap(screen, width * nAcross, height * nDown);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    bool copied = result != nullptr && from != nullptr && to != nullptr;
    if (copied) {
        HGDIOBJ old_from = SelectObject(from, hbmSource);
        HGDIOBJ old_to = SelectObject(to, result);
        // Each tile is stretched on its own, so scaling cannot mix pixels of neighbouring tiles.
        for (int row = 0; copied && row < nDown; ++row) {
            for (int column = 0; copied && column < nAcross; ++column) {
                copied = StretchBlt(to, column * width, row * height, width, height, from, column * tile_width,
                                    row * tile_height, tile_width, tile_height, SRCCOPY) != FALSE;
            }
        }
        // A bitmap still selected into a device context cannot be deleted, so both are deselected
        // before the clean-up below.
        SelectObject(from, old_from);
        SelectObject(to, old_to);
    }
    if (from != nullptr) DeleteDC(from);
    if (to != nullptr) DeleteDC(to);
    if (!copied) {
        if (result != nullptr) DeleteObject(result);
        return 0;
    }
    *phbmOut = result;
    return 1;
}
