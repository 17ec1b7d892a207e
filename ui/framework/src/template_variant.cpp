/*
 * Maps the screen's size and orientation to a template variant, and builds the suffixed template
 * names for a base name. The choosers read the live screen at each call and keep nothing, so an
 * answer can change once the screen turns.
 */
#include "template_variant.h"

#include "app_state.h"
#include "nrvnapp.h"

namespace nrvn {
namespace {

// Wider than this many pixels at 96 dots per inch takes "_W" whatever its
// shape: a 480-pixel screen at 192 holds the handheld's own layouts.
constexpr int kWideScreen = 320;

// Indexed by TemplateVariant, so the order must follow that enum.
constexpr const WCHAR* kVariantFormats[kVariantCount] = {u"%s_P", u"%s_L", u"%s_S", u"%s_W", u"%s_F"};

}  // namespace

TemplateVariant ChooseVariant() {
    if (GetSystemMetrics(SM_CXSCREEN) > ScaledPixels(kWideScreen)) return kVariantWide;
    return ShapeVariant();
}

TemplateVariant ShapeVariant() {
    switch (GetScreenOrientation()) {
        case 1:
            return kVariantPortrait;
        case -1:
            return kVariantLandscape;
        default:
            return kVariantSquare;
    }
}

TemplateVariant DialogFallbackVariant() {
    return GetSystemMetrics(SM_CXSCREEN) < GetSystemMetrics(SM_CYSCREEN) ? kVariantPortrait : kVariantLandscape;
}

TemplateVariant PageFallbackVariant() {
    return GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN) ? kVariantLandscape : kVariantPortrait;
}

bool FormatVariantNames(LPCWSTR base, WCHAR (*names)[kTemplateNameChars]) {
    for (int i = 0; i < kVariantCount; ++i) names[i][0] = 0;
    if (base == nullptr || wcsnlen(base, kMaxBaseNameChars + 1) > kMaxBaseNameChars) return false;
    for (int i = 0; i < kVariantCount; ++i) {
        _snwprintf(names[i], kTemplateNameChars, kVariantFormats[i], base);
        // _snwprintf writes no terminator when the text fills the buffer; a 61-character base plus
        // "_P" takes 63 places and leaves the last for this zero.
        names[i][kTemplateNameChars - 1] = 0;
    }
    return true;
}

}  // namespace nrvn
