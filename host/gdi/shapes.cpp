// Rectangles, lines, ellipses and polygons with the selected pen and brush.
// Shapes fill pixel centres inside the outline; lines leave out their last
// point, as on the platform.
#include <algorithm>
#include <cmath>

#include "core/win_result.h"
#include "gdi/canvas.h"

using namespace host::gdi;

namespace {

// Carries the drawing calls along one path: Open turns a handle into a device context paired with
// a Canvas, Map converts colours, and Fill, Span, Put or ForSpan touch the pixels. Curved shapes
// are reduced to an inside test that FillShape turns into spans, while lines and dashed outlines
// go through PenLine. Pen, brush and current position are read from dc.state, so what was selected
// beforehand decides the result. In Target the context is declared before the canvas because the
// canvas is built from it.
struct Target {
    std::shared_ptr<Dc> dc;
    Canvas canvas;
    explicit Target(std::shared_ptr<Dc> d) : dc(std::move(d)), canvas(*dc) {}
};

// Builds the Target in place inside the optional. An unknown handle gives an empty result, so
// callers test it before use and choose their own error code.
std::optional<Target> Open(HDC hdc) {
    auto dc = FindDc(hdc);
    if (!dc) return std::nullopt;
    return std::optional<Target>(std::in_place, std::move(dc));
}

// Callers dereference state.pen only after this returns true. A missing pen and a PS_NULL pen
// count as the same thing.
bool HasPen(const Dc& dc) { return dc.state.pen && dc.state.pen->style != PS_NULL; }
// A hollow brush may be selected but paints nothing, so it counts as no brush.
bool HasBrush(const Dc& dc) { return dc.state.brush && !dc.state.brush->hollow; }

// One pixel of a pen: a square of the pen's width centred on the point.
void PenDot(Canvas& c, int x, int y, int width, Pixel p) {
    // Width 3 covers x-1 to x+1. With an even width the spare pixel falls to the right and below:
    // width 4 covers x-1 to x+2.
    int a = x - (width - 1) / 2;
    int top = y - (width - 1) / 2;
    for (int yy = top; yy < top + width; ++yy) c.Span(yy, a, a + width, p);
}

// A line from (x0,y0) to (x1,y1) without its last point; dashes run on.
void PenLine(Canvas& c, const Pen& pen, int x0, int y0, int x1, int y1, int* phase) {
    Pixel p = c.Map(pen.color);
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // dy is kept negative, so this one error term steers both axes and all directions of the line.
    int err = dx + dy;
    // Dash patterns of cosmetic pens: 18 on 6 off (dash), 3 on 3 off (dot).
    int on = pen.style == PS_DASH ? 18 : 3, period = pen.style == PS_DASH ? 24 : 6;
    // Styles other than dash and dot are drawn unbroken.
    bool dashed = pen.style == PS_DASH || pen.style == PS_DOT;
    // Stopping on arrival, before plotting, is what leaves out the last point. A line of zero
    // length draws nothing and leaves the phase alone.
    while (x0 != x1 || y0 != y1) {
        if (!dashed || (*phase % period) < on) {
            if (pen.width <= 1) {
                c.Put(x0, y0, p);
            } else {
                PenDot(c, x0, y0, pen.width, p);
            }
        }
        // Gaps count as well as drawn points, so a caller that passes the same counter to the next
        // segment carries the pattern round the corner.
        ++*phase;
        // Taken once before err changes, so both tests judge the same error and one step can move
        // diagonally.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Fills the rows of a shape given by an "inside" test of pixel centres.
template <typename Inside>
void FillShape(Canvas& c, const RECT& box, Pixel p, Inside inside) {
    for (int y = box.top; y < box.bottom; ++y) {
        int x = box.left;
        // A row may yield several spans: an outline ring gives a left and a right piece with the
        // hollow between them. The bound is tested before the shape, so x stays within the box.
        while (x < box.right) {
            while (x < box.right && !inside(x, y)) ++x;
            int start = x;
            while (x < box.right && inside(x, y)) ++x;
            if (start < x) c.Span(y, start, x, p);
        }
    }
}

// Inside an axis-aligned ellipse inscribed in box, shrunk by `inset` pixels.
bool InEllipse(const RECT& box, double inset, double x, double y) {
    double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    double a = (box.right - box.left) / 2.0 - inset, b = (box.bottom - box.top) / 2.0 - inset;
    // An inset that uses up a radius leaves nothing inside, which also keeps the divisions below
    // away from zero.
    if (a <= 0 || b <= 0) return false;
    double u = (x + 0.5 - cx) / a, v = (y + 0.5 - cy) / b;
    return u * u + v * v <= 1.0;
}

// Inside a rectangle with rounded corners of radii rx, ry, shrunk by inset.
bool InRoundRect(const RECT& box, double rx, double ry, double inset, double x, double y) {
    double left = box.left + inset, top = box.top + inset, right = box.right - inset, bottom = box.bottom - inset;
    double px = x + 0.5, py = y + 0.5;
    if (px < left || px > right || py < top || py > bottom) return false;
    double ax = std::max(rx - inset, 0.0), ay = std::max(ry - inset, 0.0);
    // Once the inset has used up a corner radius, the shrunk rectangle has square corners.
    if (ax <= 0 || ay <= 0) return true;
    // Moves the pixel centre to the nearest corner centre. Along the straight sides one difference
    // is zero, so the test passes. For a 12 by 8 box with radii 3, pixel (0,0) gives 2 * (2.5/3)^2
    // = 1.39 and is outside.
    double cx = px < left + ax ? left + ax : (px > right - ax ? right - ax : px);
    double cy = py < top + ay ? top + ay : (py > bottom - ay ? bottom - ay : py);
    double u = (px - cx) / ax, v = (py - cy) / ay;
    return u * u + v * v <= 1.0;
}

// Lets callers pass opposite corners in either order.
RECT Normalized(int left, int top, int right, int bottom) {
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

BOOL DrawRoundShape(HDC hdc, const RECT& box, double rx, double ry, bool ellipse) {
    auto t = Open(hdc);
    if (!t) return host::Fail(ERROR_INVALID_HANDLE);
    Dc& dc = *t->dc;
    Canvas& c = t->canvas;
    bool pen = HasPen(dc);
    // With no pen the inset is zero, so the brush fills the whole shape.
    int width = pen ? dc.state.pen->width : 0;
    // Without a pen the shape is one pixel smaller on the right and bottom.
    RECT shape = pen ? box : RECT{box.left, box.top, box.right - 1, box.bottom - 1};
    auto inside = [&](double inset, int x, int y) {
        return ellipse ? InEllipse(shape, inset, x, y) : InRoundRect(shape, rx, ry, inset, x, y);
    };
    if (HasBrush(dc)) {
        Pixel fill = c.Map(dc.state.brush->color);
        // The fill stops where the pen's ring begins, so the two passes share no pixel.
        FillShape(c, shape, fill, [&](int x, int y) { return inside(width, x, y); });
    }
    if (pen) {
        Pixel p = c.Map(dc.state.pen->color);
        // The ring is what lies inside the full shape but outside the shrunk one. A pen wide
        // enough to empty the shrunk one colours the whole shape.
        FillShape(c, shape, p, [&](int x, int y) { return inside(0, x, y) && !inside(width, x, y); });
    }
    return TRUE;
}

}  // namespace

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    auto t = Open(hDC);
    if (!t || lprc == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, 0);
    // BrushFromHandle, unlike the plain lookup in FrameRect, must also accept a system colour
    // index plus one in place of a handle.
    auto brush = BrushFromHandle(hbr);
    if (!brush) return host::Fail(ERROR_INVALID_HANDLE, 0);
    if (!brush->hollow) t->canvas.Fill(*lprc, t->canvas.Map(brush->color));
    return 1;
}

int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    auto t = Open(hDC);
    auto brush = FindAs<Brush>(hbr, OBJ_BRUSH);
    if (!t || !brush || lprc == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, 0);
    const RECT& r = *lprc;
    // An empty rectangle or a hollow brush is a success with nothing to draw.
    if (RectEmpty(r) || brush->hollow) return 1;
    Pixel p = t->canvas.Map(brush->color);
    Canvas& c = t->canvas;
    c.Span(r.top, r.left, r.right, p);
    c.Span(r.bottom - 1, r.left, r.right, p);
    // The sides skip the top and bottom rows, which the two spans have already drawn.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        c.Put(r.left, y, p);
        c.Put(r.right - 1, y, p);
    }
    return 1;
}

BOOL InvertRect(HDC hDC, const RECT* lprc) {
    auto t = Open(hDC);
    if (!t || lprc == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    for (int y = lprc->top; y < lprc->bottom; ++y) {
        t->canvas.ForSpan(y, lprc->left, lprc->right, [](Pixel* row, int a, int b, int) {
            // Flips the three colour bytes and leaves the unused top byte alone. A second call
            // with the same rectangle restores the pixels.
            for (int x = a; x < b; ++x) row[x] ^= 0xFFFFFF;
        });
    }
    return TRUE;
}

BOOL DrawFocusRect(HDC hDC, const RECT* lprc) {
    auto t = Open(hDC);
    if (!t || lprc == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    // A dotted frame drawn by inverting every other pixel.
    const RECT& r = *lprc;
    auto flip = [&](int x, int y) {
        // The pattern follows absolute coordinates, so drawing the same rectangle twice hits the
        // same pixels and erases the frame.
        if (((x + y) & 1) != 0) return;
        t->canvas.ForSpan(y, x, x + 1, [](Pixel* row, int a, int, int) { row[a] ^= 0xFFFFFF; });
    };
    for (int x = r.left; x < r.right; ++x) {
        flip(x, r.top);
        // In a rectangle one pixel high both edges are the same row, and a second flip would undo
        // the first.
        if (r.bottom - 1 > r.top) flip(x, r.bottom - 1);
    }
    // Starts a row inside the corners, which the loop above has already flipped.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        flip(r.left, y);
        if (r.right - 1 > r.left) flip(r.right - 1, y);
    }
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto t = Open(hdc);
    if (!t) return host::Fail(ERROR_INVALID_HANDLE);
    Dc& dc = *t->dc;
    RECT r = Normalized(left, top, right, bottom);
    if (!HasPen(dc)) {
        // For 0,0,5,4 this leaves columns 0 to 3 and rows 0 to 2.
        r.right -= 1;
        r.bottom -= 1;
        if (HasBrush(dc)) t->canvas.Fill(r, t->canvas.Map(dc.state.brush->color));
        return TRUE;
    }
    int w = dc.state.pen->width;
    if (HasBrush(dc)) {
        t->canvas.Fill(RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}, t->canvas.Map(dc.state.brush->color));
    }
    Pixel p = t->canvas.Map(dc.state.pen->color);
    // Dashes apply to thin pens; a wider pen gets solid bands whatever its style.
    if (dc.state.pen->style == PS_SOLID || w > 1) {
        Canvas& c = t->canvas;
        // The min and max in these four fills keep the bands inside the rectangle when the pen is
        // thicker than it. The side bands run between the top and bottom ones.
        c.Fill(RECT{r.left, r.top, r.right, std::min(r.top + w, r.bottom)}, p);
        c.Fill(RECT{r.left, std::max(r.bottom - w, r.top), r.right, r.bottom}, p);
        c.Fill(RECT{r.left, r.top + w, std::min(r.left + w, r.right), r.bottom - w}, p);
        c.Fill(RECT{std::max(r.right - w, r.left), r.top + w, r.right, r.bottom - w}, p);
        return TRUE;
    }
    // The corners are the last pixels inside, hence the minus one. PenLine omits the end of a
    // segment, and the next segment begins there, so a corner is drawn once.
    POINT pts[5] = {
        {r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, {r.left, r.top}};
    int phase = 0;
    for (int i = 0; i < 4; ++i)
        PenLine(t->canvas, *dc.state.pen, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, &phase);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    // The radii are not used for an ellipse.
    return DrawRoundShape(hdc, Normalized(left, top, right, bottom), 0, 0, true);
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    // Width and height are the full axes of the corner ellipse, so 6 gives a radius of 3.
    return DrawRoundShape(hdc, Normalized(left, top, right, bottom), std::abs(width) / 2.0, std::abs(height) / 2.0,
                          false);
}

BOOL Polyline(HDC hdc, const POINT* apt, int cpt) {
    auto t = Open(hdc);
    if (!t || apt == nullptr || cpt < 2) return host::Fail(ERROR_INVALID_PARAMETER);
    if (!HasPen(*t->dc)) return TRUE;
    // One phase for the whole polyline keeps dashes running across its joints.
    int phase = 0;
    for (int i = 0; i + 1 < cpt; ++i)
        PenLine(t->canvas, *t->dc->state.pen, apt[i].x, apt[i].y, apt[i + 1].x, apt[i + 1].y, &phase);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* apt, int cpt) {
    auto t = Open(hdc);
    if (!t || apt == nullptr || cpt < 2) return host::Fail(ERROR_INVALID_PARAMETER);
    Dc& dc = *t->dc;
    if (HasBrush(dc)) {
        // Alternate (even-odd) fill of pixel centres, scanline by scanline.
        int top = apt[0].y, bottom = apt[0].y;
        for (int i = 0; i < cpt; ++i) {
            top = std::min(top, static_cast<int>(apt[i].y));
            bottom = std::max(bottom, static_cast<int>(apt[i].y));
        }
        Pixel fill = t->canvas.Map(dc.state.brush->color);
        std::vector<double> xs;
        // The lowest y is left out because no pixel centre of that row lies inside.
        for (int y = top; y < bottom; ++y) {
            double cy = y + 0.5;
            xs.clear();
            for (int i = 0; i < cpt; ++i) {
                const POINT& a = apt[i];
                const POINT& b = apt[(i + 1) % cpt];
                // An edge counts when its ends lie on different sides of the centre line. This
                // skips horizontal edges, which would divide by zero below, and gives a closed
                // outline an even number of crossings.
                if ((a.y <= cy) == (b.y <= cy)) continue;
                xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                // Picks the first pixel whose centre is at or right of the crossing: crossings at
                // 1.0 and 5.0 give a span from 1 up to but excluding 5.
                int x0 = static_cast<int>(std::ceil(xs[i] - 0.5));
                int x1 = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
                t->canvas.Span(y, x0, x1, fill);
            }
        }
    }
    // The outline comes after the fill, so the pen wins on shared pixels. The modulo closes the
    // figure.
    if (HasPen(dc)) {
        int phase = 0;
        for (int i = 0; i < cpt; ++i) {
            const POINT& a = apt[i];
            const POINT& b = apt[(i + 1) % cpt];
            PenLine(t->canvas, *dc.state.pen, a.x, a.y, b.x, b.y, &phase);
        }
    }
    return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    auto dc = FindDc(hdc);
    if (!dc) return host::Fail(ERROR_INVALID_HANDLE);
    // The old position must be handed out before it is overwritten.
    if (lppt) *lppt = dc->state.pos;
    dc->state.pos = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    auto t = Open(hdc);
    if (!t) return host::Fail(ERROR_INVALID_HANDLE);
    POINT from = t->dc->state.pos;
    if (HasPen(*t->dc)) {
        // The dash pattern starts afresh with each call.
        int phase = 0;
        PenLine(t->canvas, *t->dc->state.pen, from.x, from.y, x, y, &phase);
    }
    // The position moves even when there is no pen to draw with.
    t->dc->state.pos = POINT{x, y};
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto t = Open(hdc);
    if (!t) return host::Fail(ERROR_INVALID_HANDLE, static_cast<COLORREF>(-1));
    Pixel p = t->canvas.Map(color);
    // Stays false when ForSpan never runs the callback, which is how a pixel that was not written
    // is reported as -1.
    bool inside = false;
    t->canvas.ForSpan(y, x, x + 1, [&](Pixel* row, int a, int, int) {
        row[a] = p;
        inside = true;
    });
    return inside ? ToColor(p) : static_cast<COLORREF>(-1);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto t = Open(hdc);
    if (!t) return CLR_INVALID;
    COLORREF result = CLR_INVALID;
    t->canvas.ForSpan(y, x, x + 1, [&](Pixel* row, int a, int, int) { result = ToColor(row[a]); });
    return result;
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
    auto region = FindAs<Region>(hrgn, OBJ_REGION);
    if (!region) return host::Fail(ERROR_INVALID_HANDLE);
    // The rectangles are disjoint, so no pixel is filled twice. An empty region succeeds without
    // drawing.
    for (const RECT& r : region->set.rects) {
        if (!FillRect(hdc, &r, hbr)) return FALSE;
    }
    return TRUE;
}
