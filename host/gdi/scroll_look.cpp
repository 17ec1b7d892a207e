// Scroll bars in the platform's handheld look: flat arrow boxes with black
// frames at both ends, the track between, and a framed thumb whose length
// and place follow the range, page and position.
#include <algorithm>

#include "gdi/gdi_services.h"

namespace host {
namespace {

void Box(HDC dc, const RECT& r, bool enabled) {
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    FillRect(dc, &r, face);
    HBRUSH frame = CreateSolidBrush(GetSysColor(enabled ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
}

}  // namespace

void DrawArrowGlyph(HDC dc, const RECT& r, bool vertical, bool forward, bool enabled) {
    const int size = std::min(r.right - r.left, r.bottom - r.top);
    const int n = std::max(2, size / 4);  // the triangle's height
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    POINT pts[3];
    if (vertical) {
        const int tip = forward ? cy + n / 2 : cy - n / 2, base = forward ? tip - n + 1 : tip + n - 1;
        pts[0] = POINT{cx, tip};
        pts[1] = POINT{cx - (n - 1), base};
        pts[2] = POINT{cx + (n - 1), base};
    } else {
        const int tip = forward ? cx + n / 2 : cx - n / 2, base = forward ? tip - n + 1 : tip + n - 1;
        pts[0] = POINT{tip, cy};
        pts[1] = POINT{base, cy - (n - 1)};
        pts[2] = POINT{base, cy + (n - 1)};
    }
    const COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    HBRUSH brush = CreateSolidBrush(ink);
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ old_brush = SelectObject(dc, brush), old_pen = SelectObject(dc, pen);
    Polygon(dc, pts, 3);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void DrawScrollBar(HDC dc, const RECT& r, bool vertical, const SCROLLINFO& info, bool enabled, HBRUSH track) {
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    const int thickness = vertical ? r.right - r.left : r.bottom - r.top;
    // Arrows are square unless the bar is too short for two of them.
    const int arrow = std::min(thickness, length / 2);
    RECT first = r, second = r, middle = r;
    if (vertical) {
        first.bottom = r.top + arrow;
        second.top = r.bottom - arrow;
        middle = RECT{r.left, first.bottom, r.right, second.top};
    } else {
        first.right = r.left + arrow;
        second.left = r.right - arrow;
        middle = RECT{first.right, r.top, second.left, r.bottom};
    }
    FillRect(dc, &middle, track ? track : GetSysColorBrush(COLOR_SCROLLBAR));
    // The track's own frame lines join the arrow boxes.
    HBRUSH frame = CreateSolidBrush(GetSysColor(enabled ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
    Box(dc, first, enabled);
    Box(dc, second, enabled);
    const bool usable = enabled && info.nMax > info.nMin;
    DrawArrowGlyph(dc, first, vertical, false, usable);
    DrawArrowGlyph(dc, second, vertical, true, usable);

    const int room = vertical ? middle.bottom - middle.top : middle.right - middle.left;
    const long long span = static_cast<long long>(info.nMax) - info.nMin + 1;
    if (!usable || room < 6 || (info.nPage > 0 && info.nPage >= span)) return;
    // The thumb: as long as the page is of the range (at least half an
    // arrow), placed as the position is between the ends.
    const int least = std::max(4, arrow / 2);
    int size = info.nPage > 0 ? static_cast<int>(room * static_cast<long long>(info.nPage) / span) : arrow;
    size = std::clamp(size, least, room);
    const long long steps = span - std::max<long long>(info.nPage, 1);
    const long long at = std::clamp<long long>(info.nPos - info.nMin, 0, std::max<long long>(steps, 0));
    const int offset = steps > 0 ? static_cast<int>((room - size) * at / steps) : 0;
    RECT thumb = middle;
    if (vertical) {
        thumb.top = middle.top + offset;
        thumb.bottom = thumb.top + size;
    } else {
        thumb.left = middle.left + offset;
        thumb.right = thumb.left + size;
    }
    // It overlaps the track's frame so that its own frame closes it.
    if (vertical)
        InflateRect(&thumb, 0, 1);
    else
        InflateRect(&thumb, 1, 0);
    Box(dc, thumb, true);
}

}  // namespace host
