// How windows stack on the screen, as the user sees them, and what a window
// that moves, hides or goes uncovers in the windows beneath it.
#include <algorithm>
#include <mutex>

#include "window/window_hooks.h"
#include "window/window_state.h"

namespace host::window {
namespace {

bool Shows(const Window& w) { return (w.style & WS_VISIBLE) != 0 && !w.destroying; }

bool OwnedBy(Manager& m, const Window& w, HWND owner) {
    int depth = 0;  // owner chains are short; a cycle must not hang
    for (HWND o = w.owner; o != nullptr && depth < 64; ++depth) {
        if (o == owner) return true;
        Window* ow = m.Find(o);
        o = ow != nullptr ? ow->owner : nullptr;
    }
    return false;
}

RECT ScreenRect(Manager& m, const Window& w) {
    RECT r = w.rect;
    const POINT origin = ClientOriginOnScreen(m, w.parent);
    OffsetRect(&r, origin.x, origin.y);
    return r;
}

RECT Overlap(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return (r.right <= r.left || r.bottom <= r.top) ? RECT{} : r;
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

struct Desktop {
    std::mutex lock;
    DesktopPainter painter;
};

Desktop& TheDesktop() {
    static Desktop* desktop = new Desktop;
    return *desktop;
}

struct Repair {
    HWND hwnd;
    RECT area;  // client coordinates
};

// The parts of `family` (visible windows only) that `area` (screen) covers.
void CollectRepairs(Manager& m, const std::vector<HWND>& family, const RECT& area, std::vector<Repair>* out) {
    for (HWND h : family) {
        Window* w = m.Find(h);
        if (w == nullptr || !Shows(*w)) continue;
        const RECT hit = Overlap(ScreenRect(m, *w), area);
        if (IsEmpty(hit)) continue;
        const POINT origin = ClientOriginOnScreen(m, h);
        RECT client = ClientSize(*w);
        OffsetRect(&client, origin.x, origin.y);
        RECT inside = Overlap(client, hit);
        // Only the frame uncovered: the whole window repaints, frame and all.
        if (IsEmpty(inside)) inside = client;
        OffsetRect(&inside, -origin.x, -origin.y);
        out->push_back(Repair{h, inside});
    }
}

}  // namespace

std::vector<HWND> FrontToBack(Manager& m, HWND also) {
    std::vector<HWND> order;
    for (HWND h : m.top_level) {
        Window* w = m.Find(h);
        if (w != nullptr && (h == also || Shows(*w))) order.push_back(h);
    }
    std::stable_partition(order.begin(), order.end(),
                          [&](HWND h) { return (m.Find(h)->ex_style & WS_EX_TOPMOST) != 0; });
    // Owned pop-ups in front of their owners: each pass moves one that lies
    // behind its owner to just in front of it.
    for (size_t pass = 0; pass < order.size() * order.size(); ++pass) {
        bool moved = false;
        for (size_t i = 0; i < order.size() && !moved; ++i) {
            Window* w = m.Find(order[i]);
            for (size_t j = 0; j < i; ++j) {
                if (!OwnedBy(m, *w, order[j])) continue;
                HWND owned = order[i];
                order.erase(order.begin() + static_cast<std::ptrdiff_t>(i));
                order.insert(order.begin() + static_cast<std::ptrdiff_t>(j), owned);
                moved = true;
                break;
            }
        }
        if (!moved) break;
    }
    return order;
}

void InvalidateUncovered(HWND hwnd, const RECT& area) {
    if (IsEmpty(area)) return;
    std::vector<Repair> repairs;
    bool top_level = false;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hwnd);
        if (w == nullptr) return;
        std::vector<HWND> beneath;
        top_level = w->parent == nullptr;
        if (top_level) {
            // The top-level windows behind it, with their children.
            const std::vector<HWND> order = FrontToBack(m, hwnd);
            auto self = std::find(order.begin(), order.end(), hwnd);
            for (auto it = self == order.end() ? self : self + 1; it != order.end(); ++it)
                if (Window* t = m.Find(*it)) m.CollectFamily(*t, &beneath);
        } else if (Window* parent = m.Find(w->parent)) {
            // Its parent and its siblings, without itself and its children.
            std::vector<HWND> own;
            m.CollectFamily(*w, &own);
            m.CollectFamily(*parent, &beneath);
            std::erase_if(beneath, [&](HWND h) { return std::find(own.begin(), own.end(), h) != own.end(); });
        }
        CollectRepairs(m, beneath, area, &repairs);
    }
    for (const Repair& r : repairs) Invalidate(r.hwnd, &r.area, true);
    // Where no window lies beneath, the desktop shows again.
    if (top_level) PaintDesktop(area);
}

void InvalidateFamily(HWND hwnd) {
    std::vector<HWND> family;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        if (Window* w = m.Find(hwnd)) m.CollectFamily(*w, &family);
    }
    for (HWND h : family) Invalidate(h, nullptr, true);
}

void PaintDesktop(const RECT& area) {
    DesktopPainter painter;
    {
        Desktop& d = TheDesktop();
        std::lock_guard<std::mutex> guard(d.lock);
        painter = d.painter;
    }
    if (painter) painter(area);
}

RECT ScreenRectOf(HWND hwnd) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hwnd);
    return w == nullptr ? RECT{} : ScreenRect(m, *w);
}

}  // namespace host::window

namespace host {

void SetDesktopPainter(DesktopPainter painter) {
    window::Desktop& d = window::TheDesktop();
    std::lock_guard<std::mutex> guard(d.lock);
    d.painter = std::move(painter);
}

std::vector<HWND> TopLevelWindowsFrontToBack() {
    window::Manager& m = window::Windows();
    window::Guard guard(m.lock);
    return window::FrontToBack(m, nullptr);
}

}  // namespace host
