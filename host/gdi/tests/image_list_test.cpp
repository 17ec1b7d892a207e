// Image lists: masks from a colour, icons, overlays.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "gdi_canvas.h"
#include "host_testing/gdi.h"

using host_gdi_test::MemoryCanvas;

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class HostImageList : public host_gdi_test::LeakCheckedTest {};

// A strip of two 4x4 images: image 0 red with magenta in its right half,
// image 1 green with magenta everywhere but its top-left pixel.
HBITMAP Strip(const MemoryCanvas& c) {
    RECT all{0, 0, 8, 4};
    HBRUSH magenta = CreateSolidBrush(kMagenta);
    FillRect(c.dc(), &all, magenta);
    DeleteObject(magenta);
    HBRUSH red = CreateSolidBrush(kRed);
    RECT left{0, 0, 2, 4};
    FillRect(c.dc(), &left, red);
    DeleteObject(red);
    SetPixel(c.dc(), 4, 0, kGreen);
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
    ASSERT_TRUE(ImageList_SetOverlayImage(list, 1, 1));
    EXPECT_FALSE(ImageList_SetOverlayImage(list, 1, 16));
    MemoryCanvas c(4, 4, kBlue);
    ImageList_Draw(list, 0, c.dc(), 0, 0, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1));
    EXPECT_EQ(c.At(0, 0), kGreen);  // the overlay's one visible pixel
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
    DeleteObject(mask);
    DeleteObject(color);
    EXPECT_EQ(ImageList_AddIcon(list, icon), 0);
    DestroyIcon(icon);
    MemoryCanvas c(4, 4, kBlue);
    ImageList_Draw(list, 0, c.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(c.At(0, 0), kRed);
    EXPECT_EQ(c.At(3, 3), kBlue);
    HICON back = ImageList_GetIcon(list, 0, ILD_NORMAL);
    EXPECT_NE(back, nullptr);
    DestroyIcon(back);
    ImageList_Destroy(list);
}

}  // namespace
