// Page bodies on a device context: wrapped heights in whole lines, the lines
// from the scroll position on copied into the area, whole lines only, and
// nothing drawn outside the area.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "body_text.h"

namespace {

using namespace pairguide;

constexpr int kSize = 200;

class PairguideBody : public ::testing::Test {
protected:
    void SetUp() override {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kSize;
        info.bmiHeader.biHeight = -kSize;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        old = SelectObject(dc, bitmap);
        LOGFONTW lf = {};
        lf.lfHeight = -12;  // 9 points at 96 dots per inch
        lf.lfWeight = FW_NORMAL;
        wcsncpy_s(lf.lfFaceName, LF_FACESIZE, u"Tahoma", _TRUNCATE);
        font = CreateFontIndirectW(&lf);
        Clear();
    }
    void TearDown() override {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteObject(font);
        DeleteDC(dc);
    }
    void Clear() {
        for (int i = 0; i < kSize * kSize; ++i) bits[i] = 0x00FFFFFF;
    }
    // Rows [top, bottom) that hold any non-white pixel.
    bool Inked(int top, int bottom, int left = 0, int right = kSize) const {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if ((bits[y * kSize + x] & 0xFFFFFF) != 0xFFFFFF) return true;
        return false;
    }
    std::vector<uint32_t> Band(int top, int height) const {
        return std::vector<uint32_t>(bits + top * kSize, bits + (top + height) * kSize);
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    HFONT font = nullptr;
    uint32_t* bits = nullptr;
};

TEST_F(PairguideBody, HeightsAreWholeLinesOfTheWrappedText) {
    RECT wide = {0, 0, 190, 100}, narrow = {0, 0, 60, 100};
    BodyMeasure one = MeasureBody(dc, font, u"Hello", wide);
    ASSERT_GT(one.lineHeight, 0);
    EXPECT_EQ(one.height, one.lineHeight);
    EXPECT_EQ(MeasureBody(dc, font, u"Hello\r\n\r\nWorld", wide).height, 3 * one.lineHeight);
    const char16_t* sentence = u"The quick brown fox jumps over the lazy dog";
    BodyMeasure w = MeasureBody(dc, font, sentence, wide), n = MeasureBody(dc, font, sentence, narrow);
    EXPECT_EQ(w.height % one.lineHeight, 0);
    EXPECT_EQ(n.height % one.lineHeight, 0);
    EXPECT_GT(n.height, w.height);  // narrower wraps into more lines
}

TEST_F(PairguideBody, LinesFromTheScrollPositionFillTheAreaInWholeLines) {
    const int lh = MeasureBody(dc, font, u"x", {0, 0, 100, 100}).lineHeight;
    const char16_t* text = u"first\r\nsecond\r\nthird";
    RECT area = {10, 10, 150, 10 + 2 * lh + lh / 2};  // room for two and a half lines
    ASSERT_EQ(DrawBody(dc, font, RGB(0, 0, 0), text, area, 0, lh), BodyDrawResult::kDrawn);
    EXPECT_TRUE(Inked(10, 10 + lh));
    EXPECT_TRUE(Inked(10 + lh, 10 + 2 * lh));
    EXPECT_FALSE(Inked(10 + 2 * lh, kSize));  // the half line stays empty
    EXPECT_FALSE(Inked(0, 10));
    EXPECT_FALSE(Inked(0, kSize, 0, 10));
    EXPECT_FALSE(Inked(0, kSize, 150, kSize));
    std::vector<uint32_t> second = Band(10 + lh, lh);

    Clear();
    ASSERT_EQ(DrawBody(dc, font, RGB(0, 0, 0), text, area, 1, lh), BodyDrawResult::kDrawn);
    EXPECT_EQ(Band(10, lh), second);  // scrolled by one line, the second line is on top
    EXPECT_TRUE(Inked(10 + lh, 10 + 2 * lh));

    Clear();
    ASSERT_EQ(DrawBody(dc, font, RGB(0, 0, 0), text, area, 2, lh), BodyDrawResult::kDrawn);
    EXPECT_TRUE(Inked(10, 10 + lh));
    EXPECT_FALSE(Inked(10 + lh, kSize));  // past the last line nothing is copied
}

TEST_F(PairguideBody, TheColourIsTheOneAskedFor) {
    const int lh = MeasureBody(dc, font, u"x", {0, 0, 100, 100}).lineHeight;
    ASSERT_EQ(DrawBody(dc, font, RGB(0, 0, 0x9C), u"Blue", {0, 0, 100, lh}, 0, lh), BodyDrawResult::kDrawn);
    bool found = false;
    for (int i = 0; i < kSize * lh; ++i) {
        int blue = bits[i] & 0xFF, green = (bits[i] >> 8) & 0xFF, red = (bits[i] >> 16) & 0xFF;
        found = found || (blue > red + 0x40 && red == green);  // dark blue, blended with white at the edges
    }
    EXPECT_TRUE(found);
}

}  // namespace
