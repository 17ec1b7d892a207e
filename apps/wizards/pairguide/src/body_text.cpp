/*
 * Measures word-wrapped text and paints a run of whole lines from it. DrawBody takes the full
 * height from MeasureBody, draws the entire text into a temporary bitmap and copies out the rows
 * from the requested line on. Both put the caller's font back before returning.
 */
#include "body_text.h"

namespace pairguide {
namespace {

constexpr UINT kWrap = DT_WORDBREAK | DT_NOPREFIX;

// Selects an object for the life of the holder.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~Selected() { SelectObject(dc_, old_); }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace

BodyMeasure MeasureBody(HDC dc, HFONT font, LPCWSTR text, const RECT& area) {
    BodyMeasure measure;
    Selected selected(dc, font);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    measure.lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    RECT bounds = area;
    DrawTextW(dc, text, -1, &bounds, kWrap | DT_CALCRECT);
    measure.height = bounds.bottom - bounds.top;
    return measure;
}

BodyDrawResult DrawBody(HDC target, HFONT font, COLORREF colour, LPCWSTR text, const RECT& area, int firstLine,
                        int lineHeight) {
    if (lineHeight <= 0) return BodyDrawResult::kDrawn;
    const int width = area.right - area.left;
    // Integer division drops a partial last line: an area 100 pixels tall with 15-pixel lines
    // shows 100 / 15 * 15 = 90 pixels.
    const int shown = (area.bottom - area.top) / lineHeight * lineHeight;
    const int height = MeasureBody(target, font, text, area).height;
    if (width <= 0 || height <= 0 || shown <= 0) return BodyDrawResult::kDrawn;
    HDC dc = CreateCompatibleDC(target);
    if (dc == nullptr) return BodyDrawResult::kNoContext;
    // Made compatible with the target, since a new memory context holds a monochrome bitmap and
    // would lose the text colour.
    HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    if (bitmap == nullptr) {
        DeleteDC(dc);
        return BodyDrawResult::kNoBitmap;
    }
    {
        Selected selectedBitmap(dc, bitmap);
        Selected selectedFont(dc, font);
        RECT all = {0, 0, width, height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colour);
        DrawTextW(dc, text, -1, &all, kWrap);
        const int top = firstLine * lineHeight;
        const int copied = height - top < shown ? height - top : shown;
        if (copied > 0) BitBlt(target, area.left, area.top, width, copied, dc, 0, top, SRCCOPY);
    }
    // The holders' scope has ended, so the bitmap is deselected and can be deleted.
    DeleteObject(bitmap);
    DeleteDC(dc);
    return BodyDrawResult::kDrawn;
}

}  // namespace pairguide
