// Scroll bars in the platform's handheld look: flat arrow boxes with black
// frames at both ends, the track between, and a framed thumb whose length
// and place follow the range, page and position; the part the stylus holds
// turns grey.
#include <algorithm>

#include "gdi/gdi_services.h"

namespace host {
namespace {

// A framed box; grey while the stylus holds it down.
void Box(HDC dc, const RECT& r, bool enabled, bool pressed = false) {
    HBRUSH face = GetSysColorBrush(pressed ? COLOR_BTNSHADOW : COLOR_BTNFACE);
    FillRect(dc, &r, face);
    HBRUSH frame = CreateSolidBrush(GetSysColor(enabled ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
}

int TrackLength(const ScrollBarLayout& l) {
    return l.vertical ? l.track.bottom - l.track.top : l.track.right - l.track.left;
}

// The positions the thumb moves through beyond the first.
long long Steps(const SCROLLINFO& info) {
    return static_cast<long long>(info.nMax) - info.nMin + 1 - std::max<long long>(info.nPage, 1);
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

ScrollBarLayout LayOutScrollBar(const RECT& r, bool vertical, const SCROLLINFO& info, bool enabled) {
    ScrollBarLayout l;
    l.vertical = vertical;
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    const int thickness = vertical ? r.right - r.left : r.bottom - r.top;
    const int arrow = std::min(thickness, length / 2);
    l.first = l.second = r;
    if (vertical) {
        l.first.bottom = r.top + arrow;
        l.second.top = r.bottom - arrow;
        l.track = RECT{r.left, l.first.bottom, r.right, l.second.top};
    } else {
        l.first.right = r.left + arrow;
        l.second.left = r.right - arrow;
        l.track = RECT{l.first.right, r.top, l.second.left, r.bottom};
    }
    const int room = TrackLength(l);
    const long long span = static_cast<long long>(info.nMax) - info.nMin + 1;
    l.active = enabled && info.nMax > info.nMin && !(info.nPage > 0 && info.nPage >= span);
    if (!l.active || room < 6) return l;
    // At least half an arrow long, so a stylus can hold it.
    const int least = std::max(4, arrow / 2);
    int size = info.nPage > 0 ? static_cast<int>(room * static_cast<long long>(info.nPage) / span) : arrow;
    size = std::clamp(size, least, room);
    const long long steps = Steps(info);
    const long long at = std::clamp<long long>(info.nPos - info.nMin, 0, std::max<long long>(steps, 0));
    const int offset = steps > 0 ? static_cast<int>((room - size) * at / steps) : 0;
    l.thumb = l.track;
    if (vertical) {
        l.thumb.top = l.track.top + offset;
        l.thumb.bottom = l.thumb.top + size;
    } else {
        l.thumb.left = l.track.left + offset;
        l.thumb.right = l.thumb.left + size;
    }
    return l;
}

ScrollPart ScrollPartAt(const ScrollBarLayout& l, POINT p) {
    if (!l.active) return ScrollPart::kNone;
    if (PtInRect(&l.first, p)) return ScrollPart::kLineUp;
    if (PtInRect(&l.second, p)) return ScrollPart::kLineDown;
    if (!PtInRect(&l.track, p) || IsRectEmpty(&l.thumb)) return ScrollPart::kNone;
    if (PtInRect(&l.thumb, p)) return ScrollPart::kThumb;
    const bool before = l.vertical ? p.y < l.thumb.top : p.x < l.thumb.left;
    return before ? ScrollPart::kPageUp : ScrollPart::kPageDown;
}

int ScrollPosAtThumbOffset(const ScrollBarLayout& l, const SCROLLINFO& info, int offset) {
    const int size = l.vertical ? l.thumb.bottom - l.thumb.top : l.thumb.right - l.thumb.left;
    const int slack = TrackLength(l) - size;
    const long long steps = std::max<long long>(Steps(info), 0);
    if (slack <= 0 || steps == 0) return info.nMin;
    // Rounded to the nearest position, the inverse of placing the thumb.
    const long long at = (std::clamp(offset, 0, slack) * steps + slack / 2) / slack;
    return static_cast<int>(info.nMin + at);
}

void DrawScrollBar(HDC dc, const RECT& r, bool vertical, const SCROLLINFO& info, bool enabled, HBRUSH track,
                   ScrollPart pressed) {
    const ScrollBarLayout l = LayOutScrollBar(r, vertical, info, enabled);
    FillRect(dc, &l.track, track ? track : GetSysColorBrush(COLOR_SCROLLBAR));
    if (pressed == ScrollPart::kPageUp || pressed == ScrollPart::kPageDown) {
        // The stretch of track between the thumb and the stylus's end.
        RECT held = l.track;
        if (pressed == ScrollPart::kPageUp)
            (vertical ? held.bottom : held.right) = vertical ? l.thumb.top : l.thumb.left;
        else
            (vertical ? held.top : held.left) = vertical ? l.thumb.bottom : l.thumb.right;
        FillRect(dc, &held, GetSysColorBrush(COLOR_BTNSHADOW));
    }
    // The track's own frame lines join the arrow boxes.
    HBRUSH frame = CreateSolidBrush(GetSysColor(enabled ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
    Box(dc, l.first, enabled, pressed == ScrollPart::kLineUp);
    Box(dc, l.second, enabled, pressed == ScrollPart::kLineDown);
    DrawArrowGlyph(dc, l.first, vertical, false, l.active);
    DrawArrowGlyph(dc, l.second, vertical, true, l.active);
    if (IsRectEmpty(&l.thumb)) return;
    // It overlaps the track's frame so that its own frame closes it.
    RECT thumb = l.thumb;
    if (vertical)
        InflateRect(&thumb, 0, 1);
    else
        InflateRect(&thumb, 1, 0);
    Box(dc, thumb, true, pressed == ScrollPart::kThumb);
}

}  // namespace host
