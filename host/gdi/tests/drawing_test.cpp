// Pixel checks of the drawing calls on small memory surfaces.
#include <gtest/gtest.h>
#include <windows.h>

#include "gdi_canvas.h"
#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"

using host_gdi_test::MemoryCanvas;

namespace {

// Draws on small MemoryCanvas surfaces and reads the pixels back to check the platform's drawing
// calls. Row turns a stretch of one row into text, with '#' where a pixel has the asked colour and
// '.' elsewhere, so expected shapes read as pictures, and At gives a single pixel. The tests count
// on a new canvas being white, with a thin black pen selected. Where a test selects an object that
// it later deletes, it first selects the old one back.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class HostGdiDraw : public host_gdi_test::LeakCheckedTest {};

TEST_F(HostGdiDraw, FillRectCoversLeftTopInclusiveRightBottomExclusive) {
    MemoryCanvas c(6, 4);
    HBRUSH red = CreateSolidBrush(kRed);
    // Covers columns 1 to 3 and rows 1 to 2. Rows 0 and 3 are read as well, to show that the
    // neighbours stay untouched.
    RECT r{1, 1, 4, 3};
    EXPECT_EQ(FillRect(c.dc(), &r, red), 1);
    EXPECT_EQ(c.Row(0, 0, 6, kRed), "......");
    EXPECT_EQ(c.Row(1, 0, 6, kRed), ".###..");
    EXPECT_EQ(c.Row(2, 0, 6, kRed), ".###..");
    EXPECT_EQ(c.Row(3, 0, 6, kRed), "......");
    DeleteObject(red);
}

TEST_F(HostGdiDraw, RectangleFramesWithPenAndFillsWithBrush) {
    MemoryCanvas c(6, 5);
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ old_brush = SelectObject(c.dc(), red);
    Rectangle(c.dc(), 0, 0, 5, 4);
    EXPECT_EQ(c.Row(0, 0, 6, RGB(0, 0, 0)), "#####.");
    EXPECT_EQ(c.Row(1, 0, 6, RGB(0, 0, 0)), "#...#.");
    // The same row is read once for black and once for red, which tells the frame from the fill.
    EXPECT_EQ(c.Row(1, 0, 6, kRed), ".###..");
    EXPECT_EQ(c.Row(3, 0, 6, RGB(0, 0, 0)), "#####.");
    EXPECT_EQ(c.Row(4, 0, 6, RGB(0, 0, 0)), "......");
    // Without a pen the filled area is one pixel smaller on the right and bottom.
    SelectObject(c.dc(), old_brush);
    MemoryCanvas d(6, 5);
    SelectObject(d.dc(), GetStockObject(NULL_PEN));
    SelectObject(d.dc(), GetStockObject(BLACK_BRUSH));
    Rectangle(d.dc(), 0, 0, 5, 4);
    // The pen is null, so 0,0,5,4 shrinks to columns 0 to 3 and rows 0 to 2.
    EXPECT_EQ(d.Row(0, 0, 6, RGB(0, 0, 0)), "####..");
    EXPECT_EQ(d.Row(2, 0, 6, RGB(0, 0, 0)), "####..");
    EXPECT_EQ(d.Row(3, 0, 6, RGB(0, 0, 0)), "......");
    DeleteObject(red);
}

TEST_F(HostGdiDraw, LinesLeaveOutTheirLastPointAndDashesRunEighteenOnSixOff) {
    MemoryCanvas c(40, 3);
    MoveToEx(c.dc(), 0, 0, nullptr);
    LineTo(c.dc(), 5, 0);
    EXPECT_EQ(c.Row(0, 0, 7, RGB(0, 0, 0)), "#####..");
    POINT pos{};
    MoveToEx(c.dc(), 0, 0, &pos);
    // The position is the end point of the line, although that pixel was not drawn.
    EXPECT_EQ(pos.x, 5);
    HPEN dash = CreatePen(PS_DASH, 1, kBlue);
    HGDIOBJ old = SelectObject(c.dc(), dash);
    MoveToEx(c.dc(), 0, 2, nullptr);
    LineTo(c.dc(), 30, 2);
    // Thirty steps make 18 on, 6 off and 6 on again. Column 30 is the end point and stays blank.
    EXPECT_EQ(c.Row(2, 0, 31, kBlue), std::string(18, '#') + std::string(6, '.') + std::string(6, '#') + ".");
    SelectObject(c.dc(), old);
    DeleteObject(dash);
}

TEST_F(HostGdiDraw, WidePenPolylineIsAsThickAsThePen) {
    MemoryCanvas c(10, 7);
    HPEN wide = CreatePen(PS_SOLID, 3, kRed);
    HGDIOBJ old = SelectObject(c.dc(), wide);
    // Points 2 to 7 are plotted, 8 being left out, and the 3-pixel square reaches one further on
    // both sides: columns 1 to 8, rows 2 to 4.
    POINT pts[] = {{2, 3}, {8, 3}};
    Polyline(c.dc(), pts, 2);
    EXPECT_EQ(c.Row(1, 0, 10, kRed), "..........");
    // Each point is a square of the pen's width: the line grows by half the width at its ends.
    for (int y = 2; y <= 4; ++y) EXPECT_EQ(c.Row(y, 0, 10, kRed), ".########.") << y;
    SelectObject(c.dc(), old);
    DeleteObject(wide);
}

TEST_F(HostGdiDraw, EllipseAndRoundRectAreSymmetricAndLeaveCornersAlone) {
    MemoryCanvas c(11, 11);
    SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    Ellipse(c.dc(), 0, 0, 11, 11);
    // An odd size puts the centre of the ellipse exactly on the centre of pixel 5.
    EXPECT_EQ(c.At(5, 5), RGB(0, 0, 0));
    EXPECT_EQ(c.At(0, 0), kWhite);
    EXPECT_EQ(c.At(10, 10), kWhite);
    for (int y = 0; y < 11; ++y) {
        std::string row = c.Row(y, 0, 11, RGB(0, 0, 0));
        // Comparing a row with its own reverse checks the symmetry without fixing the exact curve.
        EXPECT_EQ(row, std::string(row.rbegin(), row.rend())) << y;
    }
    MemoryCanvas d(12, 8);
    SelectObject(d.dc(), GetStockObject(BLACK_BRUSH));
    // The corner radii are 3, so (6,0) and (0,4) lie on the straight sides, while (0,0) falls
    // outside the curve.
    RoundRect(d.dc(), 0, 0, 12, 8, 6, 6);
    EXPECT_EQ(d.At(0, 0), kWhite);
    EXPECT_EQ(d.At(6, 0), RGB(0, 0, 0));
    EXPECT_EQ(d.At(0, 4), RGB(0, 0, 0));
}

TEST_F(HostGdiDraw, PolygonFillsPixelCentresInside) {
    MemoryCanvas c(8, 8);
    // With no pen, the outline cannot hide mistakes in the fill.
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    SelectObject(c.dc(), GetStockObject(BLACK_BRUSH));
    // Right and bottom are left out: columns 1 to 4, rows 1 to 3.
    POINT square[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
    Polygon(c.dc(), square, 4);
    EXPECT_EQ(c.Row(0, 0, 8, RGB(0, 0, 0)), "........");
    EXPECT_EQ(c.Row(1, 0, 8, RGB(0, 0, 0)), ".####...");
    EXPECT_EQ(c.Row(3, 0, 8, RGB(0, 0, 0)), ".####...");
    EXPECT_EQ(c.Row(4, 0, 8, RGB(0, 0, 0)), "........");
}

TEST_F(HostGdiDraw, ClipRectsAndSavedStatesLimitDrawing) {
    MemoryCanvas c(8, 2);
    int saved = SaveDC(c.dc());
    EXPECT_EQ(IntersectClipRect(c.dc(), 2, 0, 6, 2), SIMPLEREGION);
    // The clip was columns 2 to 5; cutting out column 3 leaves two rectangles, hence a complex
    // region.
    EXPECT_EQ(ExcludeClipRect(c.dc(), 3, 0, 4, 2), COMPLEXREGION);
    RECT all{0, 0, 8, 2};
    FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.Row(0, 0, 8, RGB(0, 0, 0)), "..#.##..");
    RECT box{};
    EXPECT_EQ(GetClipBox(c.dc(), &box), COMPLEXREGION);
    // The box spans both pieces and ignores the hole between them.
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 6);
    // Drops both clip changes; otherwise column 7 below would still be clipped away.
    RestoreDC(c.dc(), saved);
    HRGN region = CreateRectRgn(7, 0, 8, 1);
    SelectClipRgn(c.dc(), region);
    DeleteObject(region);  // the context keeps its own copy
    FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    // Grey appears in column 7 alone, so the new clip holds even though its region handle is gone.
    EXPECT_EQ(c.Row(0, 0, 8, RGB(128, 128, 128)), ".......#");
    // A null region removes the clip, so the next fill reaches the whole surface.
    SelectClipRgn(c.dc(), nullptr);
    FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    EXPECT_EQ(c.Row(1, 0, 8, RGB(128, 128, 128)), "########");
}

// One raster operation, with the source and destination colours before it and the destination
// colour wanted after it.
struct RopCase {
    DWORD rop;
    COLORREF src, dst, expected;
};

TEST_F(HostGdiDraw, BitBltAppliesEachRasterOperation) {
    // The channels differ so that a wrong operation shows: for SRCAND, green is 0xF0 & 0x3C =
    // 0x30. SRCCOPY must ignore the destination, and BLACKNESS must ignore both colours.
    const RopCase cases[] = {
        {SRCCOPY, RGB(0x12, 0x34, 0x56), RGB(0xF0, 0xF0, 0xF0), RGB(0x12, 0x34, 0x56)},
        {SRCAND, RGB(0x0F, 0xF0, 0xFF), RGB(0xFF, 0x3C, 0x00), RGB(0x0F, 0x30, 0x00)},
        {SRCPAINT, RGB(0x0F, 0xF0, 0x00), RGB(0xF0, 0x01, 0x00), RGB(0xFF, 0xF1, 0x00)},
        {SRCINVERT, RGB(0xFF, 0x0F, 0x00), RGB(0x0F, 0x0F, 0x01), RGB(0xF0, 0x00, 0x01)},
        {NOTSRCCOPY, RGB(0xFF, 0x00, 0x0F), RGB(0, 0, 0), RGB(0x00, 0xFF, 0xF0)},
        {DSTINVERT, RGB(0, 0, 0), RGB(0x01, 0x02, 0x03), RGB(0xFE, 0xFD, 0xFC)},
        {BLACKNESS, RGB(9, 9, 9), RGB(9, 9, 9), RGB(0, 0, 0)},
    };
    for (const RopCase& k : cases) {
        MemoryCanvas src(2, 2, k.src), dst(2, 2, k.dst);
        EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, k.rop));
        // Prints the operation code in hex, so a failure tells which case it was.
        EXPECT_EQ(dst.At(1, 1), k.expected) << std::hex << k.rop;
    }
}

TEST_F(HostGdiDraw, MonochromeBitmapsDrawInTextAndBackgroundColours) {
    // Rows of a 1-bit bitmap, 16-bit aligned: 1 = white.
    const BYTE bits[] = {0xA0, 0x00, 0x50, 0x00};
    HBITMAP mono = CreateBitmap(4, 2, 1, 1, bits);
    BITMAP info{};
    ASSERT_EQ(GetObjectW(mono, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 1);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, mono);
    MemoryCanvas dst(4, 2);
    // Set bits take the destination's background colour and clear bits its text colour, so 1010
    // reads as blue, red, blue, red.
    SetTextColor(dst.dc(), kRed);
    SetBkColor(dst.dc(), kBlue);
    BitBlt(dst.dc(), 0, 0, 4, 2, mdc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.Row(0, 0, 4, kBlue), "#.#.");
    EXPECT_EQ(dst.Row(0, 0, 4, kRed), ".#.#");
    EXPECT_EQ(dst.Row(1, 0, 4, kBlue), ".#.#");
    // A bitmap selected into a context cannot be deleted.
    EXPECT_FALSE(DeleteObject(mono));
    // Once the old bitmap is back in the context, the same delete succeeds.
    SelectObject(mdc, old);
    EXPECT_TRUE(DeleteObject(mono));
    DeleteDC(mdc);
}

TEST_F(HostGdiDraw, ABitmapIsSelectedIntoOneContextAtATime) {
    HBITMAP b = CreateBitmap(2, 2, 1, 32, nullptr);
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(nullptr);
    HGDIOBJ old_first = SelectObject(first, b);
    ASSERT_NE(old_first, nullptr);
    // The second context is refused with a null result and ERROR_BUSY while the first still holds
    // the bitmap.
    EXPECT_EQ(SelectObject(second, b), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
    EXPECT_EQ(SelectObject(first, b), b) << "selecting it again into its own context is fine";
    // The saved state remembers b as the selected bitmap, which sets up the conflict below.
    int saved = SaveDC(first);
    SelectObject(first, old_first);
    // Returning old_first shows that both contexts began with the same default bitmap.
    EXPECT_EQ(SelectObject(second, b), old_first) << "free again";
    EXPECT_FALSE(RestoreDC(first, saved)) << "the saved bitmap went to another context";
    SelectObject(second, old_first);
    // The retry with the same number works, so the failed restore must have kept the saved state.
    EXPECT_TRUE(RestoreDC(first, saved));
    EXPECT_EQ(GetCurrentObject(first, OBJ_BITMAP), b);
    // The bitmap has to leave its context before the final delete can succeed.
    SelectObject(first, old_first);
    DeleteDC(first);
    DeleteDC(second);
    EXPECT_TRUE(DeleteObject(b));
}

TEST_F(HostGdiDraw, CompatibleBitmapOfAFreshMemoryContextIsMonochrome) {
    HDC mdc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(mdc, 3, 3);
    BITMAP info{};
    GetObjectW(b, sizeof info, &info);
    // A new memory context holds a 1-bit bitmap, and the compatible bitmap takes its depth from
    // that, not from the 32-bit screen.
    EXPECT_EQ(info.bmBitsPixel, 1);
    EXPECT_EQ(info.bmWidth, 3);
    DeleteObject(b);
    DeleteDC(mdc);
}

TEST_F(HostGdiDraw, StretchBltScalesByNearestPixelAndTransparentImageSkipsItsKey) {
    MemoryCanvas src(2, 1);
    SetPixel(src.dc(), 0, 0, kRed);
    SetPixel(src.dc(), 1, 0, kBlue);
    MemoryCanvas dst(4, 2);
    // Two source pixels over four columns: each covers two columns, and the single source row
    // fills both rows.
    StretchBlt(dst.dc(), 0, 0, 4, 2, src.dc(), 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(dst.Row(1, 0, 4, kRed), "##..");
    EXPECT_EQ(dst.Row(1, 0, 4, kBlue), "..##");
    MemoryCanvas out(2, 1, RGB(0, 255, 0));
    // Red is the key, so the left pixel keeps the green background while blue is copied on the
    // right.
    TransparentImage(out.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 2, 1, kRed);
    EXPECT_EQ(out.At(0, 0), RGB(0, 255, 0));
    EXPECT_EQ(out.At(1, 0), kBlue);
    // Now blue is the key, so red overwrites the green left pixel.
    TransparentImage(out.dc(), 0, 0, 2, 1, src.bitmap(), 0, 0, 2, 1,
                     kBlue);  // from a bitmap: it is selected, still readable
    EXPECT_EQ(out.At(0, 0), kRed);
}

TEST_F(HostGdiDraw, DibSectionBitsAreBottomUpRowsTheCallerWrites) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 2;
    // A positive height asks for rows stored from the bottom up.
    bmi.bmiHeader.biHeight = 2;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bits, nullptr);
    static_cast<uint32_t*>(bits)[0] = 0x00FF0000;  // memory row 0 is the bottom row: red
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, dib);
    // The first word in memory shows up at y = 1, the lower of the two rows, while the top row is
    // still black.
    EXPECT_EQ(GetPixel(mdc, 0, 1), kRed);
    EXPECT_EQ(GetPixel(mdc, 0, 0), RGB(0, 0, 0));
    DIBSECTION ds{};
    // Asking with the larger structure returns the DIB header along with the plain bitmap data.
    EXPECT_EQ(GetObjectW(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBmih.biHeight, 2);
    SelectObject(mdc, old);
    DeleteObject(dib);
    DeleteDC(mdc);
}

TEST_F(HostGdiDraw, StockObjectsAndCapabilities) {
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
    // Deleting a stock object reports success but does nothing, as the next check shows.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects survive
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
    LOGFONTW lf{};
    EXPECT_EQ(GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
    // A negative height gives the character height rather than the cell height.
    EXPECT_LT(lf.lfHeight, 0);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    {
        // The same context and stock font are asked again while the screen is doubled, so both
        // must follow the current screen instead of values fixed earlier.
        host_testing::ScopedScreen doubled(480, 640, 192);
        EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 192);
        EXPECT_EQ(GetObjectW(GetStockObject(SYSTEM_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
        // 8 * 192 / 72 is 21.33, which becomes 21.
        EXPECT_EQ(lf.lfHeight, -21) << "8 points at 192 dots per inch";
    }
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    HBRUSH sys = GetSysColorBrush(COLOR_BTNFACE);
    LOGBRUSH lb{};
    GetObjectW(sys, sizeof lb, &lb);
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
}

TEST_F(HostGdiDraw, SystemColourShorthandBrushesAndOversizedBitmaps) {
    MemoryCanvas c(2, 1);
    RECT r{0, 0, 1, 1};
    // The platform accepts a colour index plus one, cast to a brush handle; the added one keeps
    // index 0 apart from a null handle.
    EXPECT_EQ(FillRect(c.dc(), &r, reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_HIGHLIGHT + 1))), 1);
    EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(CreateBitmap(70000, 1, 1, 32, nullptr), nullptr);
    // This would be 268,435,456 pixels, or 1 GiB at four bytes each, and must fail with an error
    // code instead of being allocated.
    EXPECT_EQ(CreateCompatibleBitmap(c.dc(), 16384, 16384), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(HostGdiDraw, EdgesUseTheSystemColours) {
    MemoryCanvas c(6, 6);
    RECT r{0, 0, 6, 6};
    // BF_ADJUST shrinks r to what lies inside the edge. The edge is two pixels thick, so 0 to 6
    // becomes 2 to 4.
    DrawEdge(c.dc(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // A sunken edge is dark at the upper left and light at the lower right; (1,1) checks the inner
    // of its two rings.
    EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(c.At(5, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(c.At(1, 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right, 4);
}

}  // namespace
