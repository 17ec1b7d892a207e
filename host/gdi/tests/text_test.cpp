// Text: metrics from the font file, extents, word breaks, alignment, ellipsis
// and prefixes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "gdi_canvas.h"
#include "host_testing/gdi.h"
#include "gdi/gdi_services.h"

using host_gdi_test::MemoryCanvas;

namespace {

// Tests that select no font measure and draw with the one the canvas's DC already has. Handles
// from Font belong to the caller, which must deselect them before deleting.
class HostGdiText : public host_gdi_test::LeakCheckedTest {
protected:
    // A negative height asks for the character height, a positive one for the whole cell including
    // internal leading. The zeroed LOGFONTW supplies the terminator after the copied name, so a
    // face must stay shorter than LF_FACESIZE.
    HFONT Font(LONG height, LONG weight = FW_NORMAL, BYTE underline = 0) {
        LOGFONTW lf{};
        lf.lfHeight = height;
        lf.lfWeight = weight;
        lf.lfUnderline = underline;
        std::u16string face = u"Tahoma";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        return CreateFontIndirectW(&lf);
    }
    // Measures with whichever font is selected in dc. The text is taken literally: unlike
    // DrawTextW, it counts an & as a character.
    int Width(HDC dc, const std::u16string& s) {
        SIZE size{};
        GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
        return size.cx;
    }
};

// The first two fields are the font request, the rest the pixel values expected back.
struct MetricsCase {
    LONG height;
    LONG weight;
    LONG tm_height, ascent, internal_leading, hello_width;
};

// The same numbers on every machine: they depend only on the font file,
// the size and the DPI.
TEST_F(HostGdiText, MetricsAndExtentsFollowTheFontFile) {
    // Cell height less internal leading gives the character height: 13 - 2 = 11, 19 - 3 = 16. That
    // is why -11 and 13 select the same size and share a row of numbers. Bold at -12 changes only
    // the width, 28 to 31.
    const MetricsCase cases[] = {
        {-11, FW_NORMAL, 13, 10, 2, 25}, {-12, FW_NORMAL, 14, 11, 2, 28}, {-12, FW_BOLD, 14, 11, 2, 31},
        {-16, FW_NORMAL, 19, 15, 3, 37}, {13, FW_NORMAL, 13, 10, 2, 25},
    };
    MemoryCanvas c(4, 4);
    for (const MetricsCase& k : cases) {
        HFONT f = Font(k.height, k.weight);
        HGDIOBJ old = SelectObject(c.dc(), f);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
        EXPECT_EQ(tm.tmHeight, k.tm_height) << k.height;
        EXPECT_EQ(tm.tmAscent, k.ascent) << k.height;
        EXPECT_EQ(tm.tmInternalLeading, k.internal_leading) << k.height;
        EXPECT_EQ(Width(c.dc(), u"Hello"), k.hello_width) << k.height << " " << k.weight;
        // A font must not be deleted while a DC still has it selected, so the old one goes back
        // first.
        SelectObject(c.dc(), old);
        DeleteObject(f);
    }
}

TEST_F(HostGdiText, ExtentExReportsHowManyCharactersFit) {
    MemoryCanvas c(4, 4);
    std::u16string s = u"abcdef";
    int dx[6] = {};
    int fit = 0;
    SIZE size{};
    // The limit is exactly the width of "abc", which tests the boundary: a character that ends
    // right on the limit still fits.
    int ab = Width(c.dc(), u"abc");
    ASSERT_TRUE(GetTextExtentExPointW(c.dc(), s.c_str(), 6, ab, &fit, dx, &size));
    EXPECT_EQ(fit, 3);
    // dx holds running totals, not single widths, so dx[2] is the width of the first three
    // characters. The total at dx[5] and size cover the whole string, beyond the three that fit.
    EXPECT_EQ(dx[2], ab);
    EXPECT_EQ(dx[5], size.cx);
}

TEST_F(HostGdiText, WordBreakWrapsAtSpacesAndCalcRectMeasures) {
    MemoryCanvas c(4, 4);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc(), &tm);
    std::u16string text = u"one two three four";
    // Two spare pixels let "one two" fit but leave no room for "three".
    int width = Width(c.dc(), u"one two") + 2;
    RECT r{0, 0, width, 0};
    int height = DrawTextW(c.dc(), text.c_str(), -1, &r, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(height, 3 * tm.tmHeight);  // "one two" / "three" / "four"
    EXPECT_EQ(r.bottom, 3 * tm.tmHeight);
    // DT_CALCRECT draws nothing. It sets the right edge to the widest line, dropping the two spare
    // pixels, and the space at the break is not counted.
    EXPECT_EQ(r.right, Width(c.dc(), u"one two"));
    RECT single{0, 0, 1000, 0};
    // A newline starts a new line even without DT_WORDBREAK; DT_SINGLELINE below turns that off.
    DrawTextW(c.dc(), u"a\nb", -1, &single, DT_CALCRECT);
    EXPECT_EQ(single.bottom, 2 * tm.tmHeight);
    DrawTextW(c.dc(), u"a\nb", -1, &single, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(single.bottom, tm.tmHeight);
    // A word longer than the line stands alone.
    RECT narrow{0, 0, 5, 0};
    EXPECT_EQ(DrawTextW(c.dc(), u"longword x", -1, &narrow, DT_WORDBREAK | DT_CALCRECT), 2 * tm.tmHeight);
}

// The leftmost and rightmost columns with ink in a row band.
std::pair<int, int> InkColumns(const MemoryCanvas& c, int width, int y0, int y1) {
    // Both stay -1 when the band has no ink, which callers use as the test for an empty row. Rows
    // run from y0 up to but not including y1, and anything not pure white counts as ink, so the
    // canvas must start white.
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x) {
        for (int y = y0; y < y1; ++y) {
            if (c.At(x, y) != RGB(255, 255, 255)) {
                if (first < 0) first = x;
                last = x;
                // One inked pixel settles the column. Columns are visited left to right, so the
                // final value of last is the rightmost.
                break;
            }
        }
    }
    return {first, last};
}

TEST_F(HostGdiText, AlignmentPlacesTheLineAndTextIsRealGlyphs) {
    MemoryCanvas c(100, 20);
    SetBkMode(c.dc(), TRANSPARENT);
    RECT r{0, 0, 100, 20};
    DrawTextW(c.dc(), u"Mi", -1, &r, DT_SINGLELINE | DT_LEFT);
    auto left = InkColumns(c, 100, 0, 20);
    EXPECT_GE(left.first, 0);
    EXPECT_LT(left.first, 3);
    // A fresh canvas for each alignment keeps the ink of one from widening the measured span of
    // another.
    MemoryCanvas d(100, 20);
    SetBkMode(d.dc(), TRANSPARENT);
    DrawTextW(d.dc(), u"Mi", -1, &r, DT_SINGLELINE | DT_RIGHT);
    auto right = InkColumns(d, 100, 0, 20);
    EXPECT_GT(right.second, 95);
    MemoryCanvas e(100, 20);
    SetBkMode(e.dc(), TRANSPARENT);
    DrawTextW(e.dc(), u"Mi", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    auto centre = InkColumns(e, 100, 0, 20);
    // The glyphs' side bearings need not be equal, so the middle of the ink may sit a little off
    // 50.
    EXPECT_NEAR((centre.first + centre.second) / 2.0, 50, 3);
    // Anti-aliased glyphs: some pixels between ink and paper.
    bool grey = false;
    for (int x = 0; x < 100 && !grey; ++x)
        for (int y = 0; y < 20 && !grey; ++y) {
            COLORREF p = e.At(x, y);
            grey = p != RGB(255, 255, 255) && p != RGB(0, 0, 0);
        }
    EXPECT_TRUE(grey);
}

TEST_F(HostGdiText, EndEllipsisShortensToFitAndPrefixUnderlines) {
    MemoryCanvas c(200, 20);
    std::u16string text = u"A rather long caption";
    // Narrower than the full caption, so text has to be dropped to fit. The result must also stay
    // above 0, so shortening may not remove everything.
    int width = Width(c.dc(), u"A rather");
    RECT r{0, 0, width, 20};
    DrawTextW(c.dc(), text.c_str(), -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(r.right, width);
    EXPECT_GT(r.right, 0);
    // "&File": the F is underlined below the baseline; with DT_NOPREFIX the & shows.
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc(), &tm);
    RECT line{0, 0, 200, 20};
    SetBkMode(c.dc(), TRANSPARENT);
    DrawTextW(c.dc(), u"&File", -1, &line, DT_SINGLELINE);
    int fw = Width(c.dc(), u"F");
    // The text starts at row 0, so this row lies just below the baseline. None of the letters in
    // "File" descends, so black here can only be the underline.
    int underline_row = tm.tmAscent + 1;
    EXPECT_EQ(c.At(fw / 2, underline_row), RGB(0, 0, 0));
    // Just past the "i", so this catches an underline that runs on beyond the F.
    EXPECT_EQ(c.At(fw + Width(c.dc(), u"i") + 1, underline_row), RGB(255, 255, 255));
    RECT calc{0, 0, 200, 0};
    // A prefix & takes no width, so the result is that of "File" alone; with DT_NOPREFIX it is
    // measured like any other character.
    DrawTextW(c.dc(), u"&File", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(calc.right, Width(c.dc(), u"File"));
    DrawTextW(c.dc(), u"&File", -1, &calc, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(calc.right, Width(c.dc(), u"&File"));
}

// Weight, italic and underline each reach the metrics, the font's own
// description and the ink: italics lean, underlines run the whole text.
TEST_F(HostGdiText, StylesShowInTheMetricsAndTheInk) {
    struct Case {
        const char* name;
        LONG weight;
        BYTE italic, underline;
    } cases[] = {
        {"regular", FW_NORMAL, 0, 0},
        {"bold", FW_BOLD, 0, 0},
        {"italic", FW_NORMAL, 1, 0},
        {"underlined", FW_NORMAL, 0, 1},
        {"bold italic underlined", FW_BOLD, 1, 1},
    };
    // Upright strokes with no descenders: their left edge shows the slant, and ink below the
    // baseline can only be an underline.
    const std::u16string text = u"lll";
    // Set by the regular case, which must stay ahead of the italic ones because they compare
    // against it.
    int regular_lean = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LOGFONTW lf{};
        lf.lfHeight = -16;
        lf.lfWeight = k.weight;
        lf.lfItalic = k.italic;
        lf.lfUnderline = k.underline;
        HFONT f = CreateFontIndirectW(&lf);
        ASSERT_NE(f, nullptr);
        LOGFONTW back{};
        ASSERT_EQ(GetObjectW(f, sizeof back, &back), static_cast<int>(sizeof back));
        EXPECT_EQ(back.lfItalic, k.italic);
        EXPECT_EQ(back.lfUnderline, k.underline);
        MemoryCanvas c(60, 24);
        HGDIOBJ old = SelectObject(c.dc(), f);
        TEXTMETRICW tm{};
        GetTextMetricsW(c.dc(), &tm);
        EXPECT_EQ(tm.tmWeight, k.weight);
        EXPECT_EQ(tm.tmItalic, k.italic);
        EXPECT_EQ(tm.tmUnderlined, k.underline);
        SetBkMode(c.dc(), TRANSPARENT);
        // Starting at x = 4 leaves room on the left for ink that reaches outside the first cell.
        ExtTextOutW(c.dc(), 4, 0, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
        const int width = Width(c.dc(), text);
        // How far right the strokes' ink starts at their top compared with their foot.
        const int lean = InkColumns(c, 60, 2, 4).first - InkColumns(c, 60, tm.tmAscent - 3, tm.tmAscent - 1).first;
        // Lean is the left edge near the top minus the left edge near the foot, so a slant to the
        // right makes it larger. With an ascent of 15 the foot band is rows 12 and 13. The
        // underlined case also passes this test and sets the value again.
        if (k.italic == 0 && k.weight == FW_NORMAL) regular_lean = lean;
        if (k.italic) {
            EXPECT_GT(lean, regular_lean);
        }
        // Below the baseline "l" has no ink; an underline fills most of the run there.
        int below = 0;
        // Keeps the widest span of ink found in any single row under the baseline, and stays 0 if
        // every row is blank.
        for (int y = tm.tmAscent + 1; y < tm.tmHeight; ++y) {
            auto [first, last] = InkColumns(c, 60, y, y + 1);
            if (first >= 0) below = std::max(below, last - first + 1);
        }
        if (k.underline) {
            // Two columns of slack, so the line need not reach both ends of the measured width
            // exactly.
            EXPECT_GE(below, width - 2);
        } else {
            EXPECT_EQ(below, 0);
        }
        SelectObject(c.dc(), old);
        DeleteObject(f);
    }
}

TEST_F(HostGdiText, DialogFontsAreMeasuredFromTheirText) {
    host::DialogFont tahoma{u"Tahoma", 8, FW_NORMAL, false};
    host::DialogFontMetrics metrics = host::MeasureDialogFontWithText(tahoma);
    // DejaVu Sans Condensed at 11 pixels: as wide as the platform's Tahoma.
    EXPECT_EQ(metrics.base_units.cx, 6);
    EXPECT_EQ(metrics.base_units.cy, 13);
    ASSERT_NE(metrics.font, nullptr);
    // Later calls return this same handle, so deleting it here would break them.
    EXPECT_EQ(host::MeasureDialogFontWithText(tahoma).font, metrics.font) << "made once";
    LOGFONTW lf{};
    GetObjectW(metrics.font, sizeof lf, &lf);
    // 8 points at 96 DPI is 8 * 96 / 72 = 10.67, rounded to 11; the minus sign asks for character
    // height.
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tahoma");
    host::DialogFont bold{u"", 10, FW_BOLD, false};
    // Bigger and bolder, so only the order of the widths is checked, not an exact figure.
    EXPECT_GT(host::MeasureDialogFontWithText(bold).base_units.cx, metrics.base_units.cx);
}

TEST_F(HostGdiText, OpaqueBackgroundFillsTheCellAndClippingHolds) {
    MemoryCanvas c(60, 20);
    SetBkColor(c.dc(), RGB(0, 0, 255));
    SetTextColor(c.dc(), RGB(255, 255, 255));
    // A new DC's background mode is OPAQUE, so the text cell is filled even without ETO_OPAQUE.
    // The corner at (0, 0) lies outside the strokes of the "x" and shows that fill.
    ExtTextOutW(c.dc(), 0, 0, 0, nullptr, u"x", 1, nullptr);
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255));
    RECT clip{0, 0, 2, 20};
    // ETO_OPAQUE fills only the clip rectangle, columns 0 and 1, while the text starts at column
    // 10, wholly outside it. Unclipped, its cell would have put blue background around the glyph.
    ExtTextOutW(c.dc(), 10, 0, ETO_CLIPPED | ETO_OPAQUE, &clip, u"x", 1, nullptr);
    EXPECT_EQ(c.At(12, 5), RGB(255, 255, 255));  // clipped away: untouched paper
}

}  // namespace
