// The platform's look: 3-D edges and frame controls (check boxes, radio
// buttons, push buttons, scroll arrows), drawn with the system colours.
#include "core/win_result.h"
#include "gdi/canvas.h"

using namespace host::gdi;

namespace {

// Paints 3-D edges and frame controls on a Canvas in system colours. DrawEdge lays a Ring for each
// border asked for, and each Ring shrinks the rectangle so that the next one falls inside it.
// DrawFrameControl uses DrawEdge for push buttons, check boxes and scroll arrows, then adds the
// mark, while radio buttons are worked out pixel by pixel. Right and bottom are exclusive
// throughout, as in the platform's RECT.
void Line(Canvas& c, int x0, int y0, int x1, int y1, COLORREF color) {
    Pixel p = c.Map(color);
    if (y0 == y1) {
        c.Span(y0, std::min(x0, x1), std::max(x0, x1), p);
    } else {
        // Whatever is not horizontal is drawn as a vertical line at x0; x1 plays no part.
        for (int y = std::min(y0, y1); y < std::max(y0, y1); ++y) c.Put(x0, y, p);
    }
}

// One ring of an edge: top-left in one colour, bottom-right in another.
void Ring(Canvas& c, RECT& r, UINT flags, COLORREF tl, COLORREF br) {
    if (flags & BF_TOP) Line(c, r.left, r.top, r.right, r.top, tl);
    if (flags & BF_LEFT) Line(c, r.left, r.top, r.left, r.bottom, tl);
    // Bottom and right come after top and left, so the top-right and bottom-left corners take the
    // br colour.
    if (flags & BF_BOTTOM) Line(c, r.left, r.bottom - 1, r.right, r.bottom - 1, br);
    if (flags & BF_RIGHT) Line(c, r.right - 1, r.top, r.right - 1, r.bottom, br);
    // Only sides that were drawn move inward: with all four, 0,0,20,20 becomes 1,1,19,19.
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_RIGHT) --r.right;
    if (flags & BF_BOTTOM) --r.bottom;
}

}  // namespace

BOOL DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
    auto dc = FindDc(hdc);
    if (!dc || qrc == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    Canvas c(*dc);
    // A copy, so the caller's rectangle changes only when BF_ADJUST is given.
    RECT r = *qrc;
    COLORREF light = GetSysColor(COLOR_3DLIGHT), hi = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
    if (grfFlags & (BF_FLAT | BF_MONO)) {
        COLORREF frame = (grfFlags & BF_MONO) ? dark : shadow;
        if (edge & BDR_OUTER) Ring(c, r, grfFlags, frame, frame);
        if (edge & BDR_INNER) Ring(c, r, grfFlags, frame, frame);
    } else {
        // Outer rings must come before inner ones, because each moves r inward. EDGE_RAISED gives
        // light and dark outside, highlight and shadow inside.
        if (edge & BDR_RAISEDOUTER) Ring(c, r, grfFlags, light, dark);
        if (edge & BDR_SUNKENOUTER) Ring(c, r, grfFlags, shadow, hi);
        if (edge & BDR_RAISEDINNER) Ring(c, r, grfFlags, hi, shadow);
        if (edge & BDR_SUNKENINNER) Ring(c, r, grfFlags, dark, light);
    }
    // By now r lies within the rings, so the fill does not cover them.
    if (grfFlags & BF_MIDDLE) c.Fill(r, c.Map(GetSysColor(COLOR_BTNFACE)));
    if (grfFlags & BF_ADJUST) *qrc = r;
    return TRUE;
}

BOOL DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState) {
    auto dc = FindDc(hdc);
    if (!dc || lprc == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    RECT r = *lprc;
    bool inactive = (uState & DFCS_INACTIVE) != 0;
    COLORREF ink = GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    // Push is tested first, then radio; any other DFC_BUTTON state is drawn as a check box.
    if (uType == DFC_BUTTON && (uState & DFCS_BUTTONPUSH)) {
        DrawEdge(hdc, &r, (uState & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
        return TRUE;
    }
    Canvas c(*dc);
    COLORREF face = GetSysColor((uState & DFCS_PUSHED) || inactive ? COLOR_BTNFACE : COLOR_WINDOW);
    if (uType == DFC_BUTTON && (uState & DFCS_BUTTONRADIO)) {
        int size = std::min(r.right - r.left, r.bottom - r.top);
        double cx = r.left + size / 2.0, cy = r.top + size / 2.0, radius = size / 2.0;
        for (int y = r.top; y < r.top + size; ++y) {
            for (int x = r.left; x < r.left + size; ++x) {
                double u = x + 0.5 - cx, v = y + 0.5 - cy, d2 = u * u + v * v;
                if (d2 > radius * radius) continue;
                bool ring = d2 > (radius - 1) * (radius - 1);
                // The dot's radius is the circle's divided by 2.5: a 13-pixel button has radius
                // 6.5 and a dot of 2.6.
                bool dot = (uState & DFCS_CHECKED) && d2 <= (radius / 2.5) * (radius / 2.5);
                c.Put(x, y, c.Map(ring ? GetSysColor(COLOR_BTNSHADOW) : dot ? ink : face));
            }
        }
        return TRUE;
    }
    if (uType == DFC_BUTTON) {  // check box
        int size = std::min(r.right - r.left, r.bottom - r.top);
        RECT box{r.left, r.top, r.left + size, r.top + size};
        c.Fill(box, c.Map(face));
        DrawEdge(hdc, &box, (uState & DFCS_FLAT) ? BDR_SUNKENOUTER : EDGE_SUNKEN,
                 BF_RECT | ((uState & DFCS_FLAT) ? BF_FLAT : 0));
        if (uState & DFCS_CHECKED) {
            // A tick: down-right then up-right, three pixels thick.
            Pixel p = c.Map(ink);
            // For a 13-pixel box at 0,0 the tick starts at 3,5, turns at 5,7 and climbs to 10,2.
            int x0 = box.left + size / 4, y0 = box.top + size / 2 - 1, mid = box.left + size / 2 - 1;
            for (int x = x0; x < box.right - size / 5; ++x) {
                int y = x <= mid ? y0 + (x - x0) : y0 + (mid - x0) - (x - mid);
                c.Span(y, x, x + 1, p);
                c.Span(y + 1, x, x + 1, p);
                c.Span(y + 2, x, x + 1, p);
            }
        }
        return TRUE;
    }
    if (uType == DFC_SCROLL) {
        // BF_ADJUST leaves r as the area inside the edge, where the arrow is centred.
        DrawEdge(hdc, &r, (uState & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
        // A small solid triangle pointing the arrow's way.
        Pixel p = c.Map(ink);
        int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        int n = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
        // The low two bits hold the direction. DFCS_SCROLLCOMBOBOX is 5, so it comes out as a down
        // arrow.
        UINT dir = uState & 3;
        for (int i = 0; i < n; ++i) {
            switch (dir) {
                case DFCS_SCROLLUP:
                    // Row i is 2i + 1 pixels wide, growing from the tip: 1, 3, 5, 7 when n is 4.
                    c.Span(cy - n / 2 + i, cx - i, cx + i + 1, p);
                    break;
                case DFCS_SCROLLDOWN:
                    c.Span(cy + n / 2 - i, cx - i, cx + i + 1, p);
                    break;
                case DFCS_SCROLLLEFT:
                    for (int y = cy - i; y <= cy + i; ++y) c.Put(cx - n / 2 + i, y, p);
                    break;
                default:
                    for (int y = cy - i; y <= cy + i; ++y) c.Put(cx + n / 2 - i, y, p);
                    break;
            }
        }
        return TRUE;
    }
    return host::Fail(ERROR_INVALID_PARAMETER);
}
