// Page bodies on a device context: measuring a word-wrapped text and drawing
// it from a given line on, through an off-screen text bitmap, so that a body
// taller than its area scrolls by whole lines.
#pragma once

#include <windows.h>

namespace pairguide {

struct BodyMeasure {
    int height = 0;      // of the whole text wrapped to the area's width
    int lineHeight = 0;  // character height plus external leading
};
BodyMeasure MeasureBody(HDC dc, HFONT font, LPCWSTR text, const RECT& area);

enum class BodyDrawResult { kDrawn, kNoContext, kNoBitmap };
// Draws `text` wrapped to the area's width, lines `firstLine` on, into
// `area` of `target`, whose height is cut to whole lines.
BodyDrawResult DrawBody(HDC target, HFONT font, COLORREF colour, LPCWSTR text, const RECT& area, int firstLine,
                        int lineHeight);

}  // namespace pairguide
