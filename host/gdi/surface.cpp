// Surfaces and rectangle sets.
#include "gdi/surface.h"

#include <algorithm>

#include "gdi/objects.h"

namespace host::gdi {

// Allocates pixel surfaces, resolves colours, and does the set arithmetic on rectangles behind
// regions and clips. A RectSet relies on its rectangles being disjoint and not empty: Of and
// Intersect drop empty results, Subtract cuts around a hole, and Unite adds only what is not yet
// covered. Edges are half-open, with right and bottom outside.
std::shared_ptr<Surface> Surface::Make(int width, int height, Pixel fill) {
    auto s = std::make_shared<Surface>();
    s->width = std::max(width, 0);
    s->height = std::max(height, 0);
    // Both sides are widened before multiplying, so the product is not computed in int.
    s->owned.assign(static_cast<size_t>(s->width) * static_cast<size_t>(s->height), fill);
    s->bits = reinterpret_cast<uint8_t*>(s->owned.data());
    s->pitch = static_cast<ptrdiff_t>(s->width) * 4;
    return s;
}

COLORREF ResolveColor(COLORREF c) {
    // The low byte holds the index of the system colour.
    if (c & SYS_COLOR_INDEX_FLAG) return SystemColor(static_cast<int>(c & 0xFF));
    return c & 0x00FFFFFF;
}

bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT RectIntersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet give all zeros rather than inverted edges.
    if (RectEmpty(r)) r = RECT{};
    return r;
}

RectSet RectSet::Of(const RECT& r) {
    RectSet s;
    if (!RectEmpty(r)) s.rects.push_back(r);
    return s;
}

RECT RectSet::Bounds() const {
    if (rects.empty()) return RECT{};
    RECT b = rects[0];
    for (const RECT& r : rects) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

void RectSet::Intersect(const RECT& clip) {
    std::vector<RECT> out;
    for (const RECT& r : rects) {
        RECT i = RectIntersect(r, clip);
        if (!RectEmpty(i)) out.push_back(i);
    }
    rects = std::move(out);
}

void RectSet::Intersect(const RectSet& other) {
    std::vector<RECT> out;
    for (const RECT& a : rects) {
        // Pairs from two disjoint sets stay disjoint, so no merging is needed.
        for (const RECT& b : other.rects) {
            RECT i = RectIntersect(a, b);
            if (!RectEmpty(i)) out.push_back(i);
        }
    }
    rects = std::move(out);
}

void RectSet::Subtract(const RECT& hole) {
    std::vector<RECT> out;
    for (const RECT& r : rects) {
        RECT i = RectIntersect(r, hole);
        if (RectEmpty(i)) {
            out.push_back(r);
            continue;
        }
        // Up to four pieces around the hole: above, below, left, right.
        if (r.top < i.top) out.push_back({r.left, r.top, r.right, i.top});
        // The side pieces below span just the hole's rows, so the pieces never overlap. Taking
        // {3,0,4,2} out of {2,0,6,2} leaves {2,0,3,2} and {4,0,6,2}.
        if (i.bottom < r.bottom) out.push_back({r.left, i.bottom, r.right, r.bottom});
        if (r.left < i.left) out.push_back({r.left, i.top, i.left, i.bottom});
        if (i.right < r.right) out.push_back({i.right, i.top, r.right, i.bottom});
    }
    rects = std::move(out);
}

void RectSet::Subtract(const RectSet& other) {
    for (const RECT& r : other.rects) Subtract(r);
}

void RectSet::Unite(const RectSet& other) {
    // Works on a copy, since the other set is const and the parts already covered must be cut away
    // to keep the result disjoint.
    RectSet extra = other;
    for (const RECT& r : rects) extra.Subtract(r);
    rects.insert(rects.end(), extra.rects.begin(), extra.rects.end());
}

void RectSet::Offset(int dx, int dy) {
    for (RECT& r : rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

bool RectSet::Contains(int x, int y) const {
    for (const RECT& r : rects) {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    }
    return false;
}

int RectSet::Complexity() const {
    if (rects.empty()) return NULLREGION;
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace host::gdi
