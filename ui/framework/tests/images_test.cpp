// Pictures at the screen's resolution: the resolution stored in a bitmap
// resource, image lists rescaled from strips made for another resolution
// (checked pixel by pixel), tiles stretched, and lines that keep their
// weight.
#include <string>
#include <vector>

#include "fixture_ids.h"
#include "framework_test_support.h"
#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"

namespace {

using framework_test::FrameworkTest;
using host_testing::ScopedScreen;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// The strips' colours from left to right, so that a tile's index gives its colour.
const COLORREF kTiles[] = {kRed, kGreen, kBlue, kWhite};

// A memory surface to draw on, grey before each use.
class Canvas {
public:
    Canvas(int width, int height) {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        // Made from the screen's DC, because a new memory DC holds a monochrome bitmap and a
        // bitmap compatible with it would have no colours.
        bitmap_ = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, width, height};
        // Grey is none of the strips' colours, so a pixel that was never drawn cannot pass for a
        // tile.
        HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
        FillRect(dc_, &all, grey);
        DeleteObject(grey);
    }
    ~Canvas() {
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

class FrameworkImages : public FrameworkTest {
protected:
    // The program restarted on a screen of `dpi` dots per inch.
    void At(int dpi) {
        // Assigning straight away would build the new screen while the old one still lives, and
        // the old one's destructor would then run last, over the new settings.
        screen_.reset();  // the screen as it was before, then the new one
        screen_ = std::make_unique<ScopedScreen>(480, 640, dpi);
        RestartProgram();
    }
    // `cx` is the width of one image in pixels of the current screen, not of the stored picture.
    HIMAGELIST Load(int id, int cx, COLORREF mask = CLR_NONE) {
        return Nrvn_LoadImageList(resources(), MAKEINTRESOURCEW(id), cx, 1, mask, IMAGE_BITMAP, 0);
    }
    // Each image of the list drawn alone: its colour at a few places.
    void ExpectImages(HIMAGELIST list, int width, int height, const std::vector<COLORREF>& colors) {
        // A failed ASSERT leaves only this helper. The calling test goes on and still destroys its
        // list.
        ASSERT_NE(list, nullptr);
        int cx = 0;
        int cy = 0;
        ImageList_GetIconSize(list, &cx, &cy);
        EXPECT_EQ(cx, width);
        EXPECT_EQ(cy, height);
        ASSERT_EQ(ImageList_GetImageCount(list), static_cast<int>(colors.size()));
        for (size_t i = 0; i < colors.size(); ++i) {
            // A fresh grey canvas for each image, so that an image which draws nothing is not
            // hidden by the one before.
            Canvas canvas(width, height);
            ImageList_Draw(list, static_cast<int>(i), canvas.dc(), 0, 0, ILD_NORMAL);
            // The four corners and the centre. The corners are where a strip cut or stretched at
            // the wrong place would show a neighbour's colour or a blend.
            for (POINT at : {POINT{0, 0}, POINT{width - 1, 0}, POINT{width / 2, height / 2}, POINT{0, height - 1},
                             POINT{width - 1, height - 1}}) {
                EXPECT_EQ(canvas.At(at.x, at.y), colors[i]) << "image " << i << " at " << at.x << "," << at.y;
            }
        }
    }

    // Destroyed after TearDown, so the framework exits while the test's screen is still in place.
    std::unique_ptr<ScopedScreen> screen_;
};

TEST_F(FrameworkImages, TheStoredResolutionIsReadWithNinetySixAsTheFloor) {
    struct Case {
        int id;
        int dpi;
    };
    // A strip without a stored resolution and one stored below 96 both read as 96, while 192 is
    // returned as it is.
    const Case cases[] = {{IDB_STRIP96, 96}, {IDB_STRIP_NODPI, 96}, {IDB_STRIP72, 96}, {IDB_STRIP192, 192}};
    for (const Case& c : cases) {
        // No valid answer is -1, so the checks pass only if the call wrote both values.
        int x = -1;
        int y = -1;
        EXPECT_EQ(GetBitmapResourceDpi(resources(), MAKEINTRESOURCEW(c.id), &x, &y), 1);
        EXPECT_EQ(x, c.dpi) << c.id;
        EXPECT_EQ(y, c.dpi) << c.id;
    }
    int x = -1;
    int y = -1;
    // A missing resource gives 0 for both values, not the floor of 96.
    EXPECT_EQ(GetBitmapResourceDpi(resources(), MAKEINTRESOURCEW(IDS_MISSING), &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(FrameworkImages, APictureForNinetySixIsDoubledOnADoubleResolutionScreen) {
    At(192);
    // Counted after the restart, so that only objects made while loading and destroying the lists
    // can show up as a change.
    auto counts = host_testing::CountGdiObjects();
    // 480 pixels at 96 dots per inch in images 240 wide on this screen: four of
    // 120 pixels each, stretched at once to 960 by twice the height.
    HIMAGELIST list = Load(IDB_WIDE96, 240);
    ExpectImages(list, 240, 8, {kRed, kGreen, kBlue, kWhite});
    ImageList_Destroy(list);
    // 16 pixels here are 8 of the picture's, which is exactly one tile, so each 8 x 8 tile becomes
    // 16 x 16.
    list = Load(IDB_STRIP96, 16);
    ExpectImages(list, 16, 16, {kRed, kGreen, kBlue, kWhite});
    ImageList_Destroy(list);
    // Any bitmap made on the way to the stretched list must be gone by now, as well as the lists
    // themselves.
    EXPECT_EQ(host_testing::DescribeGdiChange(counts, host_testing::CountGdiObjects()), "no change");
}

TEST_F(FrameworkImages, AnUnevenRatioStretchesImageByImage) {
    At(144);
    // 12 pixels here are 8 of the picture's; 8 rows become 12.
    HIMAGELIST list = Load(IDB_STRIP96, 12);
    ExpectImages(list, 12, 12, {kRed, kGreen, kBlue, kWhite});
    ImageList_Destroy(list);
    At(96);
    // A picture for 192 on a 96 screen: halved, image by image.
    list = Load(IDB_STRIP192, 4);
    ExpectImages(list, 4, 4, {kRed, kGreen, kBlue, kWhite});
    ImageList_Destroy(list);
}

TEST_F(FrameworkImages, APictureAtTheScreensResolutionGoesToThePlatformLoader) {
    At(96);
    HIMAGELIST list = Load(IDB_STRIP96, 8);
    ExpectImages(list, 8, 8, {kRed, kGreen, kBlue, kWhite});
    ImageList_Destroy(list);
    At(192);
    // The same width of 8 on a screen of 192 shows that the picture is compared with the screen
    // and not with a fixed 96.
    list = Load(IDB_STRIP192, 8);
    ExpectImages(list, 8, 8, {kRed, kGreen, kBlue, kWhite});
    ImageList_Destroy(list);
    list = Nrvn_LoadImageList(resources(), MAKEINTRESOURCEW(IDB_STRIP96), 0, 1, CLR_NONE, IMAGE_BITMAP, 0);
    HIMAGELIST platform =
        ImageList_LoadImageW(resources(), MAKEINTRESOURCEW(IDB_STRIP96), 0, 1, CLR_NONE, IMAGE_BITMAP, 0);
    // The test does not say what width 0 should give, only that both loaders agree on whether
    // there is a list.
    EXPECT_EQ(list == nullptr, platform == nullptr) << "width 0 is the platform's to answer";
    if (list != nullptr) ImageList_Destroy(list);
    if (platform != nullptr) ImageList_Destroy(platform);
    EXPECT_EQ(Load(IDS_MISSING, 8), nullptr);
}

TEST_F(FrameworkImages, AMaskColourMakesItsPixelsTransparent) {
    At(192);
    HIMAGELIST list = Load(IDB_STRIP96, 16, kWhite);
    ASSERT_NE(list, nullptr);
    Canvas canvas(16, 16);
    // Image 3 is the white tile. Its pixels all match the mask colour, so the grey canvas shows
    // through.
    ImageList_Draw(list, 3, canvas.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(canvas.At(8, 8), RGB(128, 128, 128)) << "the white image is all mask";
    // The same canvas can be used again because the white image left it untouched.
    ImageList_Draw(list, 0, canvas.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(canvas.At(8, 8), kRed);
    ImageList_Destroy(list);
}

TEST_F(FrameworkImages, TilesAreStretchedOrLeftAlone) {
    // Width and height 0 without LR_DEFAULTSIZE load the bitmap at its own size, here 32 x 8.
    auto strip = static_cast<HBITMAP>(
        LoadImageW(resources(), MAKEINTRESOURCEW(IDB_STRIP96), IMAGE_BITMAP, 0, 0, 0));  // four tiles of 8 x 8
    ASSERT_NE(strip, nullptr);
    HBITMAP out = nullptr;
    EXPECT_EQ(StretchBitmapTiles(strip, nullptr, 8, 8, 4, 1), 0);
    EXPECT_EQ(StretchBitmapTiles(strip, &out, 0, 0, 4, 1), 0);
    EXPECT_EQ(StretchBitmapTiles(strip, &out, 8, 8, 0, 1), 0);
    EXPECT_EQ(StretchBitmapTiles(nullptr, &out, 8, 8, 4, 1), 0);
    // 64 tiles across 32 pixels would leave less than one pixel for each.
    EXPECT_EQ(StretchBitmapTiles(strip, &out, 8, 8, 64, 1), 0) << "more tiles than pixels";
    // A marker that is only compared, never used as a bitmap. It shows that a result of 1 does not
    // promise a new bitmap: when the size already fits, `out` is left as it was, so callers must
    // set it beforehand.
    auto untouched = reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(0x1234));
    out = untouched;
    EXPECT_EQ(StretchBitmapTiles(strip, &out, 8, 8, 4, 1), 1);
    EXPECT_EQ(out, untouched) << "tiles of that size already";

    out = nullptr;
    // The height goes from 8 to 16, so the missing width doubles as well: four tiles of 16 make 64
    // pixels.
    ASSERT_EQ(StretchBitmapTiles(strip, &out, 0, 16, 4, 1), 1) << "the width kept in proportion";
    BITMAP bm{};
    GetObjectW(out, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 64);
    EXPECT_EQ(bm.bmHeight, 16);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, out);
    for (int tile = 0; tile < 4; ++tile) {
        // The first and last pixel of each tile, 0 and 15 for the first and 16 and 31 for the
        // second, show that no colour crosses a border.
        EXPECT_EQ(GetPixel(dc, tile * 16, 0), kTiles[tile]);
        EXPECT_EQ(GetPixel(dc, tile * 16 + 15, 15), kTiles[tile]);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(out);
    DeleteObject(strip);
}

TEST_F(FrameworkImages, AnObjectThatIsNoBitmapIsReported) {
    HBRUSH brush = CreateSolidBrush(kRed);
    HBITMAP out = nullptr;
    // GetObject fills in a LOGBRUSH for a brush, so the size it returns differs from that of a
    // BITMAP.
    EXPECT_EQ(StretchBitmapTiles(reinterpret_cast<HBITMAP>(brush), &out, 8, 8, 1, 1), 0);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    // The two sizes are written digit by digit, tens and then units: 24 becomes 2 and 4. This
    // holds for sizes from 10 to 99 and keeps the test independent of the pointer size.
    EXPECT_EQ(boxes_.boxes()[0].text, u"nSize = " + std::u16string(1, u'0' + sizeof(LOGBRUSH) / 10) +
                                          std::u16string(1, u'0' + sizeof(LOGBRUSH) % 10) + u", sizeof(bm) = " +
                                          std::u16string(1, u'0' + sizeof(BITMAP) / 10) +
                                          std::u16string(1, u'0' + sizeof(BITMAP) % 10) + u".");
    EXPECT_EQ(boxes_.boxes()[0].caption, u"Status");
    EXPECT_EQ(boxes_.boxes()[0].type, static_cast<UINT>(MB_TOPMOST));
    EXPECT_EQ(boxes_.boxes()[0].owner, nullptr);
    DeleteObject(brush);
}

TEST_F(FrameworkImages, LinesKeepTheirWeightOnHighResolutionScreens) {
    for (int dpi : {96, 192}) {
        At(dpi);
        Canvas canvas(32, 32);
        HPEN thin = CreatePen(PS_SOLID, 1, kBlack);
        HGDIOBJ old = SelectObject(canvas.dc(), thin);
        auto counts = host_testing::CountGdiObjects();
        // The coordinates are meant for 96 dots per inch. At 192 the line from (2, 4) to (10, 4)
        // is expected from (4, 8) to (20, 8).
        EXPECT_TRUE(DrawDpiLine(canvas.dc(), 2, 4, 10, 4));
        EXPECT_EQ(host_testing::DescribeGdiChange(counts, host_testing::CountGdiObjects()), "no change");
        EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), thin) << "the pen is put back";
        int scale = dpi > 96 ? 2 : 1;
        EXPECT_EQ(canvas.At(2 * scale + 1, 4 * scale), kBlack);
        EXPECT_EQ(canvas.At(9 * scale, 4 * scale), kBlack);
        // At 192 this is x = 23, far enough past the end at 20 that the thicker pen's cap does not
        // reach it.
        EXPECT_NE(canvas.At(11 * scale + 1, 4 * scale), kBlack);
        // Counts the black pixels in one column through the line, which is its thickness: 1 at 96
        // and 2 at 192.
        int rows = 0;
        for (int y = 0; y < 32; ++y) rows += canvas.At(6 * scale, y) == kBlack;
        EXPECT_EQ(rows, scale) << dpi;
        SelectObject(canvas.dc(), old);
        DeleteObject(thin);
    }
}

}  // namespace
