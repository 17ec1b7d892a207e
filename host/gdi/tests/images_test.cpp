// Bitmaps of each depth from .bmp files, icons from .ico files, icon drawing.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "gdi_canvas.h"
#include "host_testing/device.h"
#include "host_testing/gdi.h"

using host_gdi_test::MemoryCanvas;

namespace {

// Builds .bmp and .ico files byte by byte, writes them to the device and loads them back through
// LoadImageW to compare pixels and properties. The little-endian writers feed InfoHeader, which
// MakeBmp and MakeIco extend with palette, masks and pixels before putting the file header in
// front. kPixels is both the source of the colour bitmaps and the expected result, so a change
// there moves both sides. Loaded bitmaps and icons must be freed in the test body, before the
// fixture compares object counts.
void Put16(std::vector<uint8_t>& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
// Lowest byte first: 0xF800 is stored as 00 F8 00 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

// A 2x2 image: top row red, blue; bottom row green, white.
const COLORREF kPixels[2][2] = {{RGB(255, 0, 0), RGB(0, 0, 255)}, {RGB(0, 255, 0), RGB(255, 255, 255)}};

// Writes the 40 bytes of a BITMAPINFOHEADER in field order. A positive height means bottom-up
// rows. A depth of 16 selects BI_BITFIELDS, so the caller must append three colour masks right
// after the header.
std::vector<uint8_t> InfoHeader(int w, int h, int bpp, uint32_t colors, int32_t ppm) {
    std::vector<uint8_t> b;
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(w));
    Put32(b, static_cast<uint32_t>(h));
    Put16(b, 1);
    Put16(b, static_cast<uint16_t>(bpp));
    Put32(b, bpp == 16 ? BI_BITFIELDS : BI_RGB);
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(ppm));
    Put32(b, static_cast<uint32_t>(ppm));
    Put32(b, colors);
    Put32(b, 0);
    return b;
}

// A .bmp file of the 2x2 image at a depth (bottom-up rows, 32-bit aligned).
std::vector<uint8_t> MakeBmp(int bpp, int32_t ppm = 3780) {
    std::vector<uint8_t> dib = InfoHeader(2, 2, bpp, bpp <= 8 ? 4 : 0, ppm);
    // Two colours instead of four at one bit, so the header agrees with the two-entry palette
    // chosen below.
    if (bpp == 1) dib = InfoHeader(2, 2, 1, 2, ppm);
    std::vector<COLORREF> palette = {kPixels[0][0], kPixels[0][1], kPixels[1][0], kPixels[1][1]};
    if (bpp == 1) palette = {RGB(0, 0, 0), RGB(255, 255, 255)};
    if (bpp == 16) {
        // Red, green and blue masks in that order: 5, 6 and 5 bits, matching the shifts used for
        // the 16-bit pixels.
        Put32(dib, 0xF800);
        Put32(dib, 0x07E0);
        Put32(dib, 0x001F);
    }
    // A palette entry is stored blue, green, red, zero, while a COLORREF keeps red in its low
    // byte; hence the swap.
    if (bpp <= 8)
        for (COLORREF c : palette) Put32(dib, (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    for (int y = 1; y >= 0; --y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 2; ++x) {
            COLORREF c = kPixels[y][x];
            int index = y * 2 + x;
            switch (bpp) {
                case 1:
                    break;
                // Two pixels share a byte, the left one in the high half: the bottom row, with
                // indexes 2 and 3, becomes 0x23.
                case 4:
                    if (x == 0)
                        row.push_back(static_cast<uint8_t>(index << 4));
                    else
                        row.back() |= static_cast<uint8_t>(index);
                    break;
                case 8:
                    row.push_back(static_cast<uint8_t>(index));
                    break;
                case 16:
                    // Components of 0 or 255 survive the shortening: green 255 becomes 63, giving
                    // 0x07E0, and expands to 255 again.
                    Put16(row, static_cast<uint16_t>(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) |
                                                     (GetBValue(c) >> 3)));
                    break;
                case 24:
                    row.insert(row.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
                    break;
                default:
                    Put32(row, (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
                    break;
            }
        }
        if (bpp == 1) row.push_back(y == 0 ? 0x40 : 0x40);  // black, white in both rows
        while (row.size() % 4) row.push_back(0);
        // Padding has made the row a multiple of four bytes: at 24 bits, 6 bytes grew to 8.
        dib.insert(dib.end(), row.begin(), row.end());
    }
    std::vector<uint8_t> file = {'B', 'M'};
    Put32(file, static_cast<uint32_t>(14 + dib.size()));
    Put32(file, 0);
    // Distance from the info header to the pixels. With the 14-byte file header, the pixels start
    // at 70 for 8 bits (14 + 40 + 16) and at 66 for 16 bits (14 + 40 + 12).
    size_t table = 40 + (bpp == 16 ? 12 : 0) + (bpp <= 8 ? 4 * palette.size() : 0);
    Put32(file, static_cast<uint32_t>(14 + table));
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

void WriteDeviceFile(const char16_t* path, const std::vector<uint8_t>& bytes) {
    // CREATE_ALWAYS replaces an earlier file of the same name, which the depth loop relies on. The
    // file is opened without sharing, so it must be closed before anything loads it.
    HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
}

class HostGdiImages : public host_gdi_test::LeakCheckedTest {
protected:
    host_testing::TempDeviceRoot root_;
};

TEST_F(HostGdiImages, BmpFilesOfEveryDepthDecodeToTheSamePixels) {
    // One bit is left out because two colours cannot hold the four of kPixels.
    for (int bpp : {4, 8, 16, 24, 32}) {
        WriteDeviceFile(u"\\image.bmp", MakeBmp(bpp));
        HBITMAP b = static_cast<HBITMAP>(LoadImageW(nullptr, u"\\image.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
        ASSERT_NE(b, nullptr) << bpp;
        HDC mdc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mdc, b);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(GetPixel(mdc, x, y), kPixels[y][x]) << bpp << " " << x << "," << y;
        SelectObject(mdc, old);
        DeleteObject(b);
        DeleteDC(mdc);
    }
}

TEST_F(HostGdiImages, OneBitImagesAreMonochromeAndResolutionIsKept) {
    WriteDeviceFile(u"\\mono.bmp", MakeBmp(1, 7559));
    HBITMAP b = static_cast<HBITMAP>(LoadImageW(nullptr, u"\\mono.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(b, nullptr);
    BITMAP bm{};
    GetObjectW(b, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(b);
    WriteDeviceFile(u"\\hi.bmp", MakeBmp(24, 7559));
    // A DIB section is needed here: only for one does GetObjectW fill a whole DIBSECTION, whose
    // header carries the resolution.
    HBITMAP dib = static_cast<HBITMAP>(
        LoadImageW(nullptr, u"\\hi.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectW(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBmih.biXPelsPerMeter, 7559);  // 192 dots per inch
    DeleteObject(dib);
}

TEST_F(HostGdiImages, DamagedFilesAreRefused) {
    std::vector<uint8_t> bmp = MakeBmp(24);
    // The file shrinks from 70 to 66 bytes while its headers still promise 70. Rows are bottom-up,
    // so the loss falls in the top row.
    bmp.resize(bmp.size() - 4);  // bits cut short
    WriteDeviceFile(u"\\short.bmp", bmp);
    EXPECT_EQ(LoadImageW(nullptr, u"\\short.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(LoadImageW(nullptr, u"\\none.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

// A .ico file with one 4x4 32-bit image: a red square with its right half
// masked out.
std::vector<uint8_t> MakeIco() {
    // The height is doubled, as icon files require: four colour rows, then four mask rows.
    std::vector<uint8_t> dib = InfoHeader(4, 8, 32, 0, 0);
    for (int i = 0; i < 16; ++i) Put32(dib, i % 4 < 2 ? 0x00FF0000 : 0);  // black under the mask, as icons are
    // 0x30 is 0011 0000 with the leftmost pixel in the high bit; Put32 also pads the row to four
    // bytes.
    for (int y = 0; y < 4; ++y) Put32(dib, 0x30);                         // mask: columns 2, 3 transparent
    std::vector<uint8_t> file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, 1);
    file.insert(file.end(), {4, 4, 0, 0});
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, static_cast<uint32_t>(dib.size()));
    // The image starts after the 6-byte directory header and one 16-byte entry.
    Put32(file, 22);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

TEST_F(HostGdiImages, IconsDrawThroughTheirMasks) {
    WriteDeviceFile(u"\\a.ico", MakeIco());
    HICON icon = static_cast<HICON>(LoadImageW(nullptr, u"\\a.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(icon, nullptr);
    MemoryCanvas c(4, 4, RGB(0, 0, 255));
    EXPECT_TRUE(DrawIcon(c.dc(), 0, 0, icon));
    EXPECT_EQ(c.Row(1, 0, 4, RGB(255, 0, 0)), "##..");
    EXPECT_EQ(c.Row(1, 0, 4, RGB(0, 0, 255)), "..##");
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    HICON copy = CreateIconIndirect(&info);
    // GetIconInfo hands out bitmaps the caller must delete; the copy has its own by now.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    MemoryCanvas d(8, 8, RGB(0, 0, 255));
    DrawIconEx(d.dc(), 0, 0, copy, 8, 8, 0, nullptr, DI_NORMAL);  // scaled twice
    // Row 3 comes from source row 1, and the two opaque columns widen to four.
    EXPECT_EQ(d.Row(3, 0, 8, RGB(255, 0, 0)), "####....");
    EXPECT_TRUE(DestroyIcon(copy));
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_NE(LoadIconW(nullptr, IDI_QUESTION), nullptr);  // the system's own, shared
}

}  // namespace
