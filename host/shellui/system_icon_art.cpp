// The system icons, drawn with GDI: folders, a page with a folded corner,
// and a mark on the page for each kind of file. Shapes are laid out on a
// 16 x 16 grid of cells and scaled to the icon's size; outlines stay one
// pixel thin (two from 64 pixels up) so large icons are as crisp as small.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "shellui/system_icons.h"

namespace host::shellui {
namespace {

constexpr int kGrid = 16;

constexpr COLORREF kFolderFill = RGB(255, 210, 72);
constexpr COLORREF kFolderBack = RGB(232, 172, 40);
constexpr COLORREF kFolderLight = RGB(255, 238, 166);
constexpr COLORREF kFolderEdge = RGB(150, 100, 0);
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kPaperEdge = RGB(96, 96, 96);
constexpr COLORREF kFold = RGB(208, 208, 208);
constexpr COLORREF kInk = RGB(64, 64, 64);
constexpr COLORREF kNavy = RGB(0, 40, 150);
constexpr COLORREF kRed = RGB(210, 40, 40);
constexpr COLORREF kGreen = RGB(40, 150, 40);
constexpr COLORREF kSky = RGB(140, 200, 255);
constexpr COLORREF kSun = RGB(255, 170, 0);
constexpr COLORREF kSea = RGB(40, 110, 220);
constexpr COLORREF kCream = RGB(255, 246, 214);
constexpr COLORREF kSkin = RGB(220, 140, 90);
constexpr COLORREF kCarton = RGB(206, 150, 80);
constexpr COLORREF kCartonLight = RGB(230, 186, 120);
constexpr COLORREF kCartonEdge = RGB(110, 70, 20);

// One icon's square on the strip, addressed in grid cells (inclusive).
class Pad {
public:
    Pad(HDC dc, int x, int size) : dc_(dc), x_(x), size_(size), k_(std::max(1, size / kGrid)) {}

    // A cell's pixels fill the rectangle; the outline is `line` thick.
    void Box(int l, int t, int r, int b, COLORREF fill) const { Fill(Cells(l, t, r, b), fill); }
    void Frame(int l, int t, int r, int b, COLORREF fill, COLORREF edge) const {
        RECT outer = Cells(l, t, r, b);
        Fill(outer, edge);
        InflateRect(&outer, -Line(), -Line());
        Fill(outer, fill);
    }
    // A thin rule across cells l..r in the middle of row `y`, or down cells t..b of column `x`.
    void Rule(int l, int r, int y, COLORREF color) const {
        const int top = y * k_ + (k_ - Line()) / 2;
        Fill(RECT{x_ + l * k_, top, x_ + (r + 1) * k_, top + Line()}, color);
    }
    void Post(int x, int t, int b, COLORREF color) const {
        const int left = x_ + x * k_ + (k_ - Line()) / 2;
        Fill(RECT{left, t * k_, left + Line(), (b + 1) * k_}, color);
    }
    void Disc(int l, int t, int r, int b, COLORREF fill, COLORREF edge) const {
        const RECT box = Cells(l, t, r, b);
        Draw(fill, edge, [&] { Ellipse(dc_, box.left, box.top, box.right, box.bottom); });
    }
    // Corners name cells; one in the right or bottom half of the grid
    // stands for its cell's far pixel, so shapes meet boxes edge to edge.
    void Shape(std::initializer_list<POINT> cells, COLORREF fill, COLORREF edge) const {
        std::vector<POINT> points;
        for (POINT c : cells) points.push_back(POINT{x_ + Far(c.x), Far(c.y)});
        Draw(fill, edge, [&] { Polygon(dc_, points.data(), static_cast<int>(points.size())); });
    }

private:
    int Line() const { return std::max(1, size_ / 32); }
    int Far(int cell) const { return cell * k_ + (cell * 2 >= kGrid ? k_ - 1 : 0); }
    RECT Cells(int l, int t, int r, int b) const { return RECT{x_ + l * k_, t * k_, x_ + (r + 1) * k_, (b + 1) * k_}; }
    void Fill(const RECT& r, COLORREF color) const {
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc_, &r, brush);
        DeleteObject(brush);
    }
    template <typename F>
    void Draw(COLORREF fill, COLORREF edge, F paint) const {
        HBRUSH brush = CreateSolidBrush(fill);
        HPEN pen = CreatePen(PS_SOLID, Line(), edge);
        HGDIOBJ old_brush = SelectObject(dc_, brush);
        HGDIOBJ old_pen = SelectObject(dc_, pen);
        paint();
        SelectObject(dc_, old_brush);
        SelectObject(dc_, old_pen);
        DeleteObject(brush);
        DeleteObject(pen);
    }

    HDC dc_;
    int x_;
    int size_;
    int k_;
};

void ClosedFolder(const Pad& p) {
    p.Frame(1, 1, 6, 4, kFolderBack, kFolderEdge);
    p.Frame(1, 3, 14, 14, kFolderFill, kFolderEdge);
    p.Rule(2, 13, 4, kFolderLight);
}

void OpenFolder(const Pad& p) {
    p.Frame(1, 1, 6, 4, kFolderBack, kFolderEdge);
    p.Frame(1, 3, 13, 14, kFolderBack, kFolderEdge);
    p.Shape({{4, 6}, {15, 6}, {13, 14}, {1, 14}}, kFolderFill, kFolderEdge);
}

void Page(const Pad& p) {
    p.Shape({{2, 0}, {9, 0}, {13, 4}, {13, 15}, {2, 15}}, kPaper, kPaperEdge);
    p.Shape({{9, 0}, {9, 4}, {13, 4}}, kFold, kPaperEdge);
}

void Application(const Pad& p) {
    Page(p);
    p.Frame(4, 6, 11, 12, kPaper, kNavy);
    p.Box(4, 6, 11, 7, kNavy);
}

void Text(const Pad& p) {
    Page(p);
    for (int y : {6, 8, 10}) p.Rule(4, 11, y, kInk);
    p.Rule(4, 8, 12, kInk);
}

void VCard(const Pad& p) {
    Page(p);
    p.Frame(3, 7, 12, 12, kCream, kCartonEdge);
    p.Disc(4, 8, 6, 10, kSkin, kSkin);
    p.Box(4, 10, 6, 11, kNavy);
    p.Rule(8, 11, 9, kInk);
    p.Rule(8, 10, 11, kInk);
}

void VCalendar(const Pad& p) {
    Page(p);
    p.Frame(3, 6, 12, 13, kPaper, kInk);
    p.Box(3, 6, 12, 7, kRed);
    for (int x : {6, 9}) p.Post(x, 8, 13, kInk);
    p.Rule(3, 12, 10, kInk);
}

void Sound(const Pad& p) {
    Page(p);
    p.Box(7, 5, 11, 6, kNavy);
    p.Post(7, 5, 11, kNavy);
    p.Post(11, 5, 10, kNavy);
    p.Disc(4, 11, 7, 13, kNavy, kNavy);
    p.Disc(8, 10, 11, 12, kNavy, kNavy);
}

void Image(const Pad& p) {
    Page(p);
    p.Frame(3, 6, 12, 13, kSky, kInk);
    p.Disc(9, 7, 10, 8, kSun, kSun);
    p.Shape({{4, 12}, {7, 9}, {10, 12}}, kGreen, kGreen);
}

void Html(const Pad& p) {
    Page(p);
    p.Disc(3, 5, 12, 14, kSea, kNavy);
    p.Box(5, 7, 6, 9, kGreen);
    p.Box(8, 10, 9, 11, kGreen);
    p.Box(9, 7, 10, 7, kGreen);
}

void Setup(const Pad& p) {
    Page(p);
    p.Frame(4, 8, 11, 13, kCarton, kCartonEdge);
    p.Frame(3, 6, 12, 8, kCartonLight, kCartonEdge);
    p.Box(7, 9, 8, 12, kCartonLight);
}

using Art = void (*)(const Pad&);
// In the order of the system image lists' indexes.
constexpr Art kArt[kSystemIconCount] = {ClosedFolder, OpenFolder, Page,  Application, Text, VCard,
                                        VCalendar,    Sound,      Image, Html,        Setup};

}  // namespace

void DrawSystemIcon(HDC dc, int x, int size, int index) {
    if (index < 0 || index >= kSystemIconCount) return;
    // Thick outlines at the edge of the square stay out of the next icon's.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, x, 0, x + size, size);
    kArt[index](Pad(dc, x, size));
    RestoreDC(dc, saved);
}

}  // namespace host::shellui
