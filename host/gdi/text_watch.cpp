#include "gdi/text_watch.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "text/utf8.h"

namespace host::gdi {
namespace {

// The sum of the three channels' differences above which two neighbouring
// pixels make a line: a picture's stroke on its ground, not a gradient.
constexpr int kSharpContrast = 200;
constexpr int kFewestStrokePixels = 3;  // fewer are the odd touching pixel
constexpr unsigned kStroke = 128;       // coverage from which a pixel is ink

struct Watch {
    std::atomic<bool> on{false};
    std::mutex lock;
    std::vector<std::string> noted;
};

Watch& TheWatch() {
    static Watch* watch = new Watch;
    return *watch;
}

int Contrast(Pixel a, Pixel b) {
    int sum = 0;
    for (int shift : {16, 8, 0})
        sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return sum;
}

bool InClip(const std::vector<RECT>& clip, int x, int y) {
    for (const RECT& r : clip)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

// Only the ground the text may be drawn on counts: a window's edge beside
// its clipped client area is not a picture the text runs over.
bool OnSharpContrast(const Surface& s, const std::vector<RECT>& clip, int x, int y) {
    const Pixel here = s.At(x, y);
    const int near[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& p : near) {
        if (p[0] < 0 || p[1] < 0 || p[0] >= s.width || p[1] >= s.height || !InClip(clip, p[0], p[1])) continue;
        if (Contrast(here, s.At(p[0], p[1])) > kSharpContrast) return true;
    }
    return false;
}

}  // namespace

void WatchTextOverPictures(bool on) {
    Watch& w = TheWatch();
    std::lock_guard<std::mutex> guard(w.lock);
    if (on) w.noted.clear();
    w.on = on;
}

std::vector<std::string> TextsOverPictures() {
    Watch& w = TheWatch();
    std::lock_guard<std::mutex> guard(w.lock);
    return w.noted;
}

void CheckRunGround(Canvas& c, SizedFont& f, int x, int baseline, std::u16string_view s, const INT* dx) {
    Watch& w = TheWatch();
    if (!w.on || !c.Usable()) return;
    const Surface& surface = *c.surface();
    int strokes = 0;
    int pen = x;
    for (size_t i = 0; i < s.size(); ++i) {
        const Glyph& g = f.Get(s[i]);
        const int gx = pen + g.left, gy = baseline - g.top;
        for (int row = 0; row < g.height; ++row) {
            const uint8_t* cov = g.coverage.data() + static_cast<ptrdiff_t>(row) * g.width;
            c.ForSpan(gy + row, gx, gx + g.width, [&](Pixel*, int a, int b, int sy) {
                for (int px = a; px < b; ++px)
                    if (cov[px - c.dx() - gx] >= kStroke && OnSharpContrast(surface, c.clip(), px, sy)) ++strokes;
            });
        }
        pen += dx ? dx[i] : g.advance;
    }
    if (strokes < kFewestStrokePixels) return;
    std::lock_guard<std::mutex> guard(w.lock);
    w.noted.push_back("text \"" + hosttext::Utf16ToUtf8Lossy(s) + "\" at " + std::to_string(x + c.dx()) + "," +
                      std::to_string(baseline + c.dy()) + " drawn over a picture's lines (" + std::to_string(strokes) +
                      " pixels)");
}

}  // namespace host::gdi
