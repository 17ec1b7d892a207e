// Bitmaps and icons from a module's resources (GdiSample.dll, compiled from
// sample/gdi_sample.rc by llvm-rc).
#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "gdi_canvas.h"
#include "host_testing/screen_driver.h"

using host_gdi_test::MemoryCanvas;

namespace {

// Indexed [y][x] with y counted from the top: red and blue above, green and white below.
const COLORREF kPixels[2][2] = {{RGB(255, 0, 0), RGB(0, 0, 255)}, {RGB(0, 255, 0), RGB(255, 255, 255)}};

// Holds the library for one test at a time. The two helpers only borrow the bitmap passed in, so
// each test still deletes what it loads.
class HostGdiResourceImages : public host_gdi_test::LeakCheckedTest {
protected:
    void SetUp() override {
        module_ = LoadLibraryW(u"\\Windows\\GdiSample.dll");
        ASSERT_NE(module_, nullptr) << GetLastError();
    }
    void TearDown() override {
        // Runs even when the ASSERT in SetUp failed, since gtest calls TearDown regardless, so
        // module_ may be null here. The library is released before the base class's teardown.
        FreeLibrary(module_);
        LeakCheckedTest::TearDown();
    }
    // The colour at (x, y) of a bitmap.
    static COLORREF PixelOf(HBITMAP b, int x, int y) {
        // A bitmap can be selected into only one DC at a time, so b must not be selected
        // elsewhere. Putting the old one back before DeleteDC leaves b free for the caller to
        // delete.
        HDC mdc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mdc, b);
        COLORREF c = GetPixel(mdc, x, y);
        SelectObject(mdc, old);
        DeleteDC(mdc);
        return c;
    }
    static BITMAP InfoOf(HBITMAP b) {
        // Zeroed first, so a failed GetObjectW reports width 0 and trips the caller's expectation
        // instead of handing it stray values.
        BITMAP bm{};
        GetObjectW(b, sizeof bm, &bm);
        return bm;
    }
    HMODULE module_ = nullptr;
};

TEST_F(HostGdiResourceImages, BitmapsOfEveryDepthLoad) {
    for (int depth : {4, 8, 16, 24, 32}) {
        // The id encodes the depth: 100 + 4 = 104 up to 100 + 32 = 132.
        HBITMAP b = LoadBitmapW(module_, MAKEINTRESOURCEW(100 + depth));
        ASSERT_NE(b, nullptr) << depth << " " << GetLastError();
        EXPECT_EQ(InfoOf(b).bmWidth, 2);
        // Whatever depth was stored, the loaded bitmap is 32 bits per pixel, so a lost palette or
        // a misread 16-bit pixel shows up as a wrong colour below.
        EXPECT_EQ(InfoOf(b).bmBitsPixel, 32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(PixelOf(b, x, y), kPixels[y][x]) << depth << " " << x << "," << y;
        DeleteObject(b);
    }
    // Kept out of the loop because a 1-bit bitmap stays 1-bit on loading and holds only black and
    // white, not kPixels.
    HBITMAP mono = LoadBitmapW(module_, MAKEINTRESOURCEW(101));
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(InfoOf(mono).bmBitsPixel, 1);
    EXPECT_EQ(PixelOf(mono, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(PixelOf(mono, 1, 0), RGB(255, 255, 255));
    DeleteObject(mono);
}

TEST_F(HostGdiResourceImages, NamedBitmapsKeepTheirResolution) {
    // Zero width and height without LR_DEFAULTSIZE keep the resource's own size.
    // LR_CREATEDIBSECTION matters for the next check: for a device-dependent bitmap GetObjectW
    // fills only the BITMAP part and returns a smaller size.
    HBITMAP b = static_cast<HBITMAP>(LoadImageW(module_, u"header", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(b, nullptr) << GetLastError();
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectW(b, sizeof ds, &ds), static_cast<int>(sizeof ds));
    // 7559 pixels per metre * 0.0254 is about 192 per inch.
    EXPECT_EQ(ds.dsBmih.biXPelsPerMeter, 7559);
    EXPECT_NE(ds.dsBm.bmBits, nullptr);
    DeleteObject(b);
    // Stretched on loading.
    HBITMAP big = static_cast<HBITMAP>(LoadImageW(module_, MAKEINTRESOURCEW(124), IMAGE_BITMAP, 4, 4, 0));
    EXPECT_EQ(InfoOf(big).bmWidth, 4);
    // Going from 2x2 to 4x4, each source pixel covers a 2x2 block, so (3, 3) comes from source (1,
    // 1), which is white.
    EXPECT_EQ(PixelOf(big, 3, 3), RGB(255, 255, 255));
    DeleteObject(big);
}

TEST_F(HostGdiResourceImages, MissingImagesSayWhy) {
    // The error code is read straight after each failed call, before another call can replace it.
    EXPECT_EQ(LoadBitmapW(module_, MAKEINTRESOURCEW(999)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadIconW(module_, MAKEINTRESOURCEW(999)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(HostGdiResourceImages, IconGroupsGiveTheImageOfTheWantedSize) {
    HICON large = LoadIconW(module_, MAKEINTRESOURCEW(200));
    ASSERT_NE(large, nullptr) << GetLastError();
    EXPECT_EQ(LoadIconW(module_, MAKEINTRESOURCEW(200)), large) << "loaded once, shared";
    ICONINFO info{};
    // GetIconInfo makes new copies of both bitmaps on every call. The caller owns them and must
    // delete both before info is filled again, or the earlier handles are lost.
    ASSERT_TRUE(GetIconInfo(large, &info));
    EXPECT_EQ(InfoOf(info.hbmColor).bmWidth, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(PixelOf(info.hbmColor, 1, 1), RGB(255, 0, 0));  // the 32x32 image
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_TRUE(DestroyIcon(large));  // shared: it stays
    EXPECT_NE(GetIconInfo(large, &info), FALSE);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    {
        // At twice the DPI the system's icon size doubles: the large image, scaled.
        host_testing::ScopedScreen doubled(480, 640, 192);
        // Same id as before, but the size must now be 32 * 192 / 96 = 64, so handing back the
        // shared icon at its earlier size would fail here.
        HICON hires = LoadIconW(module_, MAKEINTRESOURCEW(200));
        ASSERT_TRUE(GetIconInfo(hires, &info));
        EXPECT_EQ(InfoOf(info.hbmColor).bmWidth, GetSystemMetrics(SM_CXICON));
        EXPECT_EQ(GetSystemMetrics(SM_CXICON), 64);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }

    // Without LR_SHARED this icon belongs to the test, so the DestroyIcon at the end is required.
    HICON small = static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(200), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(small, nullptr);
    MemoryCanvas c(16, 16, RGB(0, 0, 255));
    // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size, here 16x16,
    // filling the canvas.
    DrawIconEx(c.dc(), 0, 0, small, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(c.At(2, 8), RGB(0, 255, 0));   // the 16x16 image
    EXPECT_EQ(c.At(12, 8), RGB(0, 0, 255));  // through its mask
    EXPECT_TRUE(DestroyIcon(small));
}

TEST_F(HostGdiResourceImages, ImageListsLoadFromBitmapResources) {
    // Images are 1 pixel wide, so the 2-pixel bitmap splits into two, each as tall as the bitmap.
    // CLR_NONE means no colour is masked out.
    HIMAGELIST list = ImageList_LoadImageW(module_, MAKEINTRESOURCEW(124), 1, 0, CLR_NONE, IMAGE_BITMAP, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    MemoryCanvas c(1, 2);
    // Image 1 is the right-hand column of kPixels: blue over white.
    ImageList_Draw(list, 1, c.dc(), 0, 0, ILD_NORMAL);
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(c.At(0, 1), RGB(255, 255, 255));
    ImageList_Destroy(list);
    // A mask colour makes those pixels transparent: red here.
    HIMAGELIST masked = ImageList_LoadBitmap(module_, MAKEINTRESOURCEW(124), 1, 0, RGB(255, 0, 0));
    // The canvas colour occurs nowhere in the bitmap, so finding it after drawing proves the pixel
    // was skipped. Image 0 is the left column: its red is masked, its green is drawn.
    MemoryCanvas d(1, 2, RGB(9, 9, 9));
    ImageList_Draw(masked, 0, d.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(d.At(0, 0), RGB(9, 9, 9));
    EXPECT_EQ(d.At(0, 1), RGB(0, 255, 0));
    ImageList_Destroy(masked);
}

}  // namespace
