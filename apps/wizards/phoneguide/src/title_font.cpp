/*
 * Sizes the title font by measuring text on a device context rather than trusting the resolution
 * alone. MakeTitleFont scales the wanted height by how much the body font really grows, and
 * FitTitleFont takes such a font and steps it down until the wrapped title fits its box. Both hand
 * the caller a font to delete, and keep nothing between calls.
 */
#include "title_font.h"

namespace phoneguide {
namespace {

// The pages' font, whose height makes their vertical dialog units.
constexpr int kPagePoints = 8;
// Smaller than this the title would be no bigger than the body text.
constexpr int kLeastTitlePixels = 12;

int CellHeight(HDC dc, int lfHeight) {
    LOGFONTW face = {};
    face.lfHeight = lfHeight;
    lstrcpyW(face.lfFaceName, u"Tahoma");
    HFONT font = CreateFontIndirectW(&face);
    if (font == nullptr) return 0;
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteObject(font);
    return metrics.tmHeight;
}

LOGFONTW TitleFace(int pixels) {
    LOGFONTW font = {};
    // A positive height asks for the whole cell, so FitTitleFont can read it back and count down
    // from it.
    font.lfHeight = pixels;
    font.lfWeight = FW_EXTRABOLD;
    font.lfPitchAndFamily = FF_SWISS;
    return font;
}

// The height `text` takes wrapped to `width` in `font`.
int WrappedHeight(HDC dc, HFONT font, const WCHAR* text, int width) {
    HGDIOBJ old = SelectObject(dc, font);
    RECT box = {0, 0, width, 0};
    DrawTextW(dc, text, -1, &box, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    return box.bottom - box.top;
}

}  // namespace

HFONT MakeTitleFont(int pixelsAt96) {
    HDC screen = GetDC(nullptr);
    int pixels = pixelsAt96;
    if (screen != nullptr) {
        const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
        // The minus sign asks for character height without internal leading; adding 36 rounds to
        // the nearest pixel. At 96 dots per inch, 804 / 72 gives 11.
        const int now = CellHeight(screen, -(kPagePoints * dpi + 36) / 72);
        const int at96 = CellHeight(screen, -(kPagePoints * 96 + 36) / 72);
        // Rounded to nearest: cells of 13 and 26 pixels turn 18 into (468 + 6) / 13 = 36. If
        // either measurement failed, the height stays unscaled.
        if (now > 0 && at96 > 0) pixels = (pixelsAt96 * now + at96 / 2) / at96;
        ReleaseDC(nullptr, screen);
    }
    LOGFONTW face = TitleFace(pixels);
    return CreateFontIndirectW(&face);
}

HFONT FitTitleFont(HWND title, HFONT font) {
    LOGFONTW face = {};
    if (title == nullptr || font == nullptr || GetObjectW(font, sizeof(face), &face) != sizeof(face)) return nullptr;
    WCHAR text[256] = {};
    GetWindowTextW(title, text, 256);
    RECT box = {};
    GetClientRect(title, &box);
    HDC dc = GetDC(title);
    if (dc == nullptr) return nullptr;
    HFONT fitted = nullptr;
    if (WrappedHeight(dc, font, text, box.right) > box.bottom) {
        for (int pixels = face.lfHeight - 1; pixels >= kLeastTitlePixels; --pixels) {
            face.lfHeight = pixels;
            // WrappedHeight has already deselected the last try, so it can be deleted here. If
            // even the smallest size is too tall, that smallest font is returned.
            if (fitted != nullptr) DeleteObject(fitted);
            fitted = CreateFontIndirectW(&face);
            if (fitted == nullptr || WrappedHeight(dc, fitted, text, box.right) <= box.bottom) break;
        }
    }
    ReleaseDC(title, dc);
    return fitted;
}

}  // namespace phoneguide
