// Clipped pixel writes.
#include "gdi/canvas.h"

#include <algorithm>

namespace host::gdi {

// Without a target the clip list stays empty, so ForSpan has nothing to visit and drawing calls do
// nothing.
Canvas::Canvas(Dc& dc) {
    if (!dc.target) return;
    keep_ = dc.target;
    surface_ = keep_.get();
    mono_ = dc.monochrome;
    rop2_ = dc.state.rop2;
    dx_ = dc.origin.x + dc.state.viewport.x;
    dy_ = dc.origin.y + dc.state.viewport.y;
    RectSet clip = dc.visible;
    if (dc.state.clip) clip.Intersect(*dc.state.clip);
    // The clip is held in context coordinates without the viewport, so only the origin is added
    // here, while dx_ and dy_ include both. The surface bounds come last and keep every span
    // inside the pixel rows.
    clip.Offset(dc.origin.x, dc.origin.y);
    clip.Intersect(RECT{0, 0, surface_->width, surface_->height});
    clip_ = std::move(clip.rects);
}

Pixel Canvas::Map(COLORREF color) const {
    Pixel p = ToPixel(ResolveColor(color));
    return mono_ ? ToMono(p) : p;
}

void Canvas::Span(int y, int x0, int x1, Pixel p) {
    ForSpan(y, x0, x1, [&](Pixel* row, int a, int b, int) {
        // Modes not listed here draw as a plain copy.
        switch (rop2_) {
            case R2_XORPEN:
                for (int x = a; x < b; ++x) row[x] ^= p;
                break;
            case R2_NOT:
                for (int x = a; x < b; ++x) row[x] ^= 0xFFFFFF;
                break;
            case R2_BLACK:
                std::fill(row + a, row + b, Pixel{0});
                break;
            case R2_WHITE:
                std::fill(row + a, row + b, Pixel{0xFFFFFF});
                break;
            default:
                std::fill(row + a, row + b, p);
                break;
        }
    });
}

void Canvas::Fill(const RECT& r, Pixel p) {
    for (int y = r.top; y < r.bottom; ++y) Span(y, r.left, r.right, p);
}

}  // namespace host::gdi
