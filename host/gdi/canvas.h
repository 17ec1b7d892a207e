// The target of one drawing call: a surface, the offset from the context's
// coordinates to the surface's, and the clip in surface coordinates. Every
// drawing call writes pixels through it.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "gdi/objects.h"
#include "gdi/surface.h"

namespace host::gdi {

class Canvas {
public:
    // The canvas of a device context; null surface when the context is gone.
    explicit Canvas(Dc& dc);

    bool Usable() const { return surface_ != nullptr && !clip_.empty(); }
    Surface* surface() const { return surface_; }
    bool monochrome() const { return mono_; }
    int dx() const { return dx_; }
    int dy() const { return dy_; }
    const std::vector<RECT>& clip() const { return clip_; }

    // The colour as stored on this surface (black or white on a monochrome one).
    Pixel Map(COLORREF color) const;
    // Context coordinates; spans end before x1.
    void Span(int y, int x0, int x1, Pixel p);
    void Put(int x, int y, Pixel p) { Span(y, x, x + 1, p); }
    void Fill(const RECT& r, Pixel p);
    // Calls f(surface row pointer, surface x0, surface x1, surface y) for each
    // clipped piece of a span in context coordinates.
    template <typename F>
    void ForSpan(int y, int x0, int x1, F&& f) {
        int sy = y + dy_;
        for (const RECT& c : clip_) {
            if (sy < c.top || sy >= c.bottom) continue;
            int a = std::max(x0 + dx_, static_cast<int>(c.left));
            int b = std::min(x1 + dx_, static_cast<int>(c.right));
            if (a < b) f(surface_->Row(sy), a, b, sy);
        }
    }

private:
    Surface* surface_ = nullptr;
    std::shared_ptr<Surface> keep_;
    int dx_ = 0;
    int dy_ = 0;
    std::vector<RECT> clip_;
    bool mono_ = false;
    int rop2_ = R2_COPYPEN;
};

// Monochrome mapping of a pixel: white when light.
inline Pixel ToMono(Pixel p) {
    unsigned sum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    return sum >= 384 ? 0xFFFFFF : 0;
}

}  // namespace host::gdi
