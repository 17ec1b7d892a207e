// Image lists: masks from a colour, icons, overlays.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "gdi_canvas.h"
#include "host_testing/gdi.h"

using host_gdi_test::MemoryCanvas;

namespace {

// Fills image lists from strips, mask bitmaps and icons, draws single images onto small canvases
// and compares pixels. The sources use red or green and the canvases start blue, so a pixel tells
// whether it came from the image or was left alone. Sources are destroyed before the drawing in
// several tests, which shows that the list holds its own copy. Image lists, icons and loose
// bitmaps must be freed inside the test body, because the fixture compares object counts
// afterwards.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Canvases local to a test body are destroyed when the body returns, before TearDown counts, so
// they need no explicit clean-up.
class HostImageList : public host_gdi_test::LeakCheckedTest {};

// A strip of two 4x4 images: image 0 red with magenta in its right half,
// image 1 green with magenta everywhere but its top-left pixel.
HBITMAP Strip(const MemoryCanvas& c) {
    // The canvas must be at least 8x4. Rectangles exclude their right and bottom edges, so `left`
    // below covers columns 0 and 1.
    RECT all{0, 0, 8, 4};
    HBRUSH magenta = CreateSolidBrush(kMagenta);
    FillRect(c.dc(), &all, magenta);
    DeleteObject(magenta);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT left{0, 0, 2, 4};
    FillRect(c.dc(), &left, red);
    DeleteObject(red);
    // Column 4 is where image 1 starts, so this is its pixel (0, 0).
    SetPixel(c.dc(), 4, 0, kGreen);
    // The bitmap still belongs to the canvas and stays selected in its context; callers must not
    // delete it or use it after the canvas is gone.
    return c.bitmap();
}

TEST_F(HostImageList, AddMaskedCutsImagesAndDrawsThemTransparently) {
    HIMAGELIST list = ImageList_Create(4, 4, ILC_MASK | ILC_COLOR32, 2, 2);
    {
        MemoryCanvas strip(8, 4);
        HBITMAP b = Strip(strip);
        HGDIOBJ dummy = CreateBitmap(1, 1, 1, 32, nullptr);
        HDC other = CreateCompatibleDC(nullptr);
        // The strip is selected elsewhere; adding only reads it.
        EXPECT_EQ(ImageList_AddMasked(list, b, kMagenta), 0);
        DeleteDC(other);
        DeleteObject(dummy);
    }
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    MemoryCanvas c(4, 4, kBlue);
    ImageList_Draw(list, 0, c.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(c.Row(2, 0, 4, kRed), "##..");
    EXPECT_EQ(c.Row(2, 0, 4, kBlue), "..##");
    // ILD_NORMAL with a background colour fills the masked part with it.
    ImageList_SetBkColor(list, kGreen);
    ImageList_Draw(list, 0, c.dc(), 0, 0, ILD_NORMAL);
    EXPECT_EQ(c.Row(2, 0, 4, kGreen), "..##");
    // The mask alone: black where the image is, white where transparent.
    ImageList_Draw(list, 0, c.dc(), 0, 0, ILD_MASK);
    EXPECT_EQ(c.Row(0, 0, 4, RGB(255, 255, 255)), "..##");
    EXPECT_TRUE(ImageList_Destroy(list));
}

TEST_F(HostImageList, OverlaysDrawOverTheImage) {
    HIMAGELIST list = ImageList_Create(4, 4, ILC_MASK | ILC_COLOR32, 2, 2);
    {
        MemoryCanvas strip(8, 4);
        ImageList_AddMasked(list, Strip(strip), kMagenta);
    }
    // Image 1 becomes overlay number 1. Overlay numbers start at 1 and have four bits in the draw
    // flags, so 16 on the next line does not fit.
    ASSERT_TRUE(ImageList_SetOverlayImage(list, 1, 1));
    EXPECT_FALSE(ImageList_SetOverlayImage(list, 1, 16));
    MemoryCanvas c(4, 4, kBlue);
    ImageList_Draw(list, 0, c.dc(), 0, 0, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1));
    EXPECT_EQ(c.At(0, 0), kGreen);  // the overlay's one visible pixel
    // The overlay is transparent here, so image 0 shows; at (3, 0) both are transparent and the
    // canvas stays blue.
    EXPECT_EQ(c.At(1, 0), kRed);
    EXPECT_EQ(c.At(3, 0), kBlue);
    ImageList_Destroy(list);
}

TEST_F(HostImageList, IconsAddWithTheirMasks) {
    HIMAGELIST list = ImageList_Create(4, 4, ILC_MASK | ILC_COLOR32, 1, 1);
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, nullptr);  // all black: opaque
    HBITMAP color = CreateBitmap(4, 4, 1, 32, nullptr);
    {
        HDC mdc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mdc, mask);
        SetPixel(mdc, 3, 3, RGB(255, 255, 255));  // one transparent pixel
        // Selecting the colour bitmap pushes the mask out of the context, so `old` from the first
        // selection is still the right object to restore.
        SelectObject(mdc, color);
        RECT all{0, 0, 4, 4};
        HBRUSH red = CreateSolidBrush(kRed);
        FillRect(mdc, &all, red);
        DeleteObject(red);
        SelectObject(mdc, old);
        DeleteDC(mdc);
    }
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so the originals can go at once.
    DeleteObject(mask);
    DeleteObject(color);
    EXPECT_EQ(ImageList_AddIcon(list, icon), 0);
    DestroyIcon(icon);
    MemoryCanvas c(4, 4, kBlue);
    ImageList_Draw(list, 0, c.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(c.At(0, 0), kRed);
    // The colour bitmap is red here too; only the white mask pixel keeps it from being drawn.
    EXPECT_EQ(c.At(3, 3), kBlue);
    // This makes a new icon that the caller has to destroy.
    HICON back = ImageList_GetIcon(list, 0, ILD_NORMAL);
    EXPECT_NE(back, nullptr);
    DestroyIcon(back);
    ImageList_Destroy(list);
}

// A monochrome bitmap, white (transparent in a mask) where `white` says.
template <typename Pred>
HBITMAP MaskOf(int width, int height, Pred white) {
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    // The predicate gets coordinates of the whole bitmap, not of one image: in an 8x4 strip, image
    // 1 begins at x = 4.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(dc, x, y, white(x, y) ? RGB(255, 255, 255) : RGB(0, 0, 0));
    // Deselected so that the caller, who owns the mask, can use and delete it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return mask;
}

TEST_F(HostImageList, AddTakesAMaskBitmapAndReplaceIconSwapsOneImage) {
    HIMAGELIST list = ImageList_Create(4, 4, ILC_MASK | ILC_COLOR32, 2, 2);
    {
        MemoryCanvas strip(8, 4, kGreen);
        // Image 0 shows its left half, image 1 only its top-left pixel.
        HBITMAP mask = MaskOf(8, 4, [](int x, int y) { return x < 4 ? x >= 2 : !(x == 4 && y == 0); });
        EXPECT_EQ(ImageList_Add(list, strip.bitmap(), mask), 0);
        // The result is the index of the first image added: two are there already, and 8 / 4
        // columns add images 2 and 3.
        EXPECT_EQ(ImageList_Add(list, strip.bitmap(), nullptr), 2) << "no mask: both images opaque";
        DeleteObject(mask);
        MemoryCanvas narrow(3, 4);
        EXPECT_EQ(ImageList_Add(list, narrow.bitmap(), nullptr), -1) << "narrower than one image";
        EXPECT_EQ(ImageList_Add(list, nullptr, nullptr), -1);
    }
    EXPECT_EQ(ImageList_GetImageCount(list), 4);
    // The canvas is not cleared between the next three draws, so each result includes what the
    // earlier ones left.
    MemoryCanvas c(4, 4, kBlue);
    ImageList_Draw(list, 0, c.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(c.Row(1, 0, 4, kGreen), "##..");
    ImageList_Draw(list, 1, c.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(c.Row(0, 0, 4, kGreen), "##..") << "image 1 adds only its one pixel, which image 0 had too";
    ImageList_Draw(list, 3, c.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(c.Row(3, 0, 4, kGreen), "####");

    // A red icon with one transparent corner replaces image 3 in place.
    HBITMAP icon_mask = MaskOf(4, 4, [](int x, int y) { return x == 3 && y == 3; });
    MemoryCanvas red(4, 4, kRed);
    ICONINFO info{TRUE, 0, 0, icon_mask, red.bitmap()};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(icon_mask);
    EXPECT_EQ(ImageList_ReplaceIcon(list, 3, icon), 3);
    // Valid indexes are 0 to 3 at this point; only -1 appends.
    EXPECT_EQ(ImageList_ReplaceIcon(list, 4, icon), -1) << "no such image";
    EXPECT_EQ(ImageList_ReplaceIcon(list, -1, icon), 4) << "-1 adds it";
    DestroyIcon(icon);
    EXPECT_EQ(ImageList_GetImageCount(list), 5);
    // A fresh canvas, since `c` is green all over by now and could not show the transparent corner
    // as blue.
    MemoryCanvas d(4, 4, kBlue);
    ImageList_Draw(list, 3, d.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(d.Row(3, 0, 4, kRed), "###.");
    EXPECT_EQ(d.At(3, 3), kBlue);
    EXPECT_TRUE(ImageList_Destroy(list));
}

}  // namespace
