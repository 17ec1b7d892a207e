// The screen variants of a dialog template: "<base>_P" portrait, "_L"
// landscape, "_S" square, "_W" wide screens, and "_F", which no rule picks.
#pragma once

#include <windows.h>

namespace nrvn {

enum TemplateVariant { kVariantPortrait, kVariantLandscape, kVariantSquare, kVariantWide, kVariantFixed };
inline constexpr int kVariantCount = 5;
inline constexpr size_t kTemplateNameChars = 64;
inline constexpr size_t kMaxBaseNameChars = 61;  // "_P" and the terminator fill the rest

// The variant that fits the screen: its shape, or "_W" when it is more than
// 320 pixels wide.
TemplateVariant ChooseVariant();
// The variant of the screen's shape alone ("_P", "_L" or "_S").
TemplateVariant ShapeVariant();
// The one retry of a dialog whose variant is missing: "_P" when the screen
// is narrower than tall, else "_L" (so a square screen takes "_L").
TemplateVariant DialogFallbackVariant();
// A property page's: "_L" when the screen is wider than tall, else "_P".
TemplateVariant PageFallbackVariant();

// Writes the five names for `base`; false (names left empty) when `base`
// is null or longer than kMaxBaseNameChars.
bool FormatVariantNames(LPCWSTR base, WCHAR (*names)[kTemplateNameChars]);

}  // namespace nrvn
