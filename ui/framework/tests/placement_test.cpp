// Screen shape, the template variant each screen takes, and the placement
// of windows: the frame of large screens, centring, moving and growing
// children.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app_state.h"
#include "host_testing/screen_driver.h"
#include "nrvnapp.h"
#include "template_variant.h"

namespace {

using host_testing::ScopedScreen;

struct Screen {
    int width;
    int height;
    int dpi = 96;
};

// The screen as a program started on it sees it: the framework reads the
// resolution afresh.
class ProgramScreen {
public:
    // `screen_` is set up before the body runs, so the next reading of the resolution finds the
    // new screen.
    explicit ProgramScreen(const Screen& s) : screen_(s.width, s.height, s.dpi) { nrvn::ForgetScreenResolution(); }
    ProgramScreen(const ProgramScreen&) = delete;
    ProgramScreen& operator=(const ProgramScreen&) = delete;
    // The body runs before `screen_` is destroyed. Nothing reads the resolution in between, so the
    // next reading finds the restored screen.
    ~ProgramScreen() { nrvn::ForgetScreenResolution(); }

private:
    ScopedScreen screen_;
};

TEST(FrameworkScreen, OrientationAndVariantFollowTheScreen) {
    struct Case {
        Screen screen;
        int orientation;
        nrvn::TemplateVariant variant;
        nrvn::TemplateVariant dialog_fallback;
        nrvn::TemplateVariant page_fallback;
    };
    using namespace nrvn;
    // Orientation is 1 for a taller screen, -1 for a wider one and 0 for a square. One pixel over
    // 320, as in 321 x 240, already makes a screen wide. A square screen falls back to landscape
    // for dialogs but to portrait for pages. At 192 the sizes are halved first, so 642 counts as
    // 321.
    const Case cases[] = {
        {{240, 320}, 1, kVariantPortrait, kVariantPortrait, kVariantPortrait},
        {{320, 240}, -1, kVariantLandscape, kVariantLandscape, kVariantLandscape},
        {{240, 240}, 0, kVariantSquare, kVariantLandscape, kVariantPortrait},
        {{320, 320}, 0, kVariantSquare, kVariantLandscape, kVariantPortrait},
        {{640, 480}, -1, kVariantWide, kVariantLandscape, kVariantLandscape},
        {{480, 640}, 1, kVariantWide, kVariantPortrait, kVariantPortrait},
        {{321, 240}, -1, kVariantWide, kVariantLandscape, kVariantLandscape},
        {{480, 480}, 0, kVariantWide, kVariantLandscape, kVariantPortrait},
        // At 192 dots per inch a screen is wide by its size at 96: the doubled
        // handheld screens take the handheld's own layouts.
        {{480, 640, 192}, 1, kVariantPortrait, kVariantPortrait, kVariantPortrait},
        {{640, 480, 192}, -1, kVariantLandscape, kVariantLandscape, kVariantLandscape},
        {{480, 480, 192}, 0, kVariantSquare, kVariantLandscape, kVariantPortrait},
        {{642, 480, 192}, -1, kVariantWide, kVariantLandscape, kVariantLandscape},
    };
    for (const Case& c : cases) {
        // Destroyed at the end of each round, so the screens do not pile up on one another.
        ProgramScreen screen(c.screen);
        SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height) + "@" +
                     std::to_string(c.screen.dpi));
        EXPECT_EQ(GetScreenOrientation(), c.orientation);
        EXPECT_EQ(ChooseVariant(), c.variant);
        EXPECT_EQ(DialogFallbackVariant(), c.dialog_fallback);
        EXPECT_EQ(PageFallbackVariant(), c.page_fallback);
    }
}

TEST(FrameworkScreen, VariantNamesCarryTheirSuffixAndLongBaseNamesAreRefused) {
    WCHAR names[nrvn::kVariantCount][nrvn::kTemplateNameChars];
    ASSERT_TRUE(nrvn::FormatVariantNames(u"Settings", names));
    const char16_t* expected[] = {u"Settings_P", u"Settings_L", u"Settings_S", u"Settings_W", u"Settings_F"};
    for (int i = 0; i < nrvn::kVariantCount; ++i) EXPECT_EQ(std::u16string(names[i]), expected[i]);
    // The longest base name accepted: 61 characters, two for the suffix and the terminator make
    // 64.
    std::u16string longest(61, u'D');
    ASSERT_TRUE(nrvn::FormatVariantNames(longest.c_str(), names));
    EXPECT_EQ(std::u16string(names[nrvn::kVariantWide]), longest + u"_W");
    std::u16string too_long(62, u'D');
    EXPECT_FALSE(nrvn::FormatVariantNames(too_long.c_str(), names));
    // A refusal empties the first name, so the one written by the call before is not left to be
    // used by mistake.
    EXPECT_EQ(names[0][0], 0);
    EXPECT_FALSE(nrvn::FormatVariantNames(nullptr, names));
}

TEST(FrameworkPlacement, LargeScreensGetACentredFrame) {
    struct Case {
        Screen screen;
        BOOL large;
        RECT frame;
    };
    constexpr int D = CW_USEDEFAULT;
    // The frame is 240 x 320 on tall screens and 320 x 240 on the others, and a screen is large
    // once it is 20 pixels wider than that. So 259 is too narrow, while 260 x 400 gives left (260
    // - 240) / 2 = 10 and top (400 - 320) / 2 = 40. The square 400 x 400 takes the landscape
    // frame, at (40, 80). Small screens get CW_USEDEFAULT on all four sides.
    const Case cases[] = {
        {{240, 320}, FALSE, {D, D, D, D}},
        {{480, 640}, TRUE, {120, 160, 360, 480}},
        {{640, 480}, TRUE, {160, 120, 480, 360}},
        {{320, 240}, FALSE, {D, D, D, D}},
        {{259, 400}, FALSE, {D, D, D, D}},
        {{260, 400}, TRUE, {10, 40, 250, 360}},
        {{339, 240}, FALSE, {D, D, D, D}},
        {{340, 240}, TRUE, {10, 0, 330, 240}},
        {{240, 240}, FALSE, {D, D, D, D}},
        {{400, 400}, TRUE, {40, 80, 360, 320}},
        // At 192 dots per inch a screen counts by its size at 96, and the frame doubles.
        {{480, 640, 192}, FALSE, {D, D, D, D}},
        {{640, 480, 192}, FALSE, {D, D, D, D}},
        {{960, 1280, 192}, TRUE, {240, 320, 720, 960}},
        {{1280, 960, 192}, TRUE, {320, 240, 960, 720}},
    };
    for (const Case& c : cases) {
        ProgramScreen screen(c.screen);
        SCOPED_TRACE(std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height) + "@" +
                     std::to_string(c.screen.dpi));
        // Both outputs start with values no case expects, so a call that leaves them unwritten
        // fails the checks.
        RECT frame{1, 2, 3, 4};
        BOOL large = 7;
        EXPECT_EQ(Nrvn_GetFrameRect(&frame, &large), 1);
        EXPECT_EQ(large, c.large);
        EXPECT_TRUE(EqualRect(&frame, &c.frame))
            << frame.left << "," << frame.top << "," << frame.right << "," << frame.bottom;
        // Either output may be null when the caller wants only the other.
        EXPECT_EQ(Nrvn_GetFrameRect(nullptr, &large), 1);
        EXPECT_EQ(Nrvn_GetFrameRect(&frame, nullptr), 1);
    }
}

// A top-level window of the given size at (x, y), destroyed with the test.
class Window {
public:
    Window(int x, int y, int width, int height, HWND parent = nullptr) {
        // A popup has no caption or border, so the window is exactly as large as asked.
        DWORD style = parent != nullptr ? WS_CHILD | WS_VISIBLE : WS_POPUP;
        hwnd_ = CreateWindowExW(0, u"STATIC", u"", style, x, y, width, height, parent, nullptr, nullptr, nullptr);
    }
    ~Window() {
        // Destroying a parent also destroys its children, so the window may already be gone.
        if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    }
    HWND hwnd() const { return hwnd_; }
    RECT InParent() const {
        RECT rect{};
        GetWindowRect(hwnd_, &rect);
        // A top-level window has no parent here. Mapping from null to null changes nothing, and
        // its rectangle stays in screen coordinates.
        MapWindowPoints(nullptr, GetParent(hwnd_), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

private:
    HWND hwnd_ = nullptr;
};

TEST(FrameworkPlacement, CentringNeedsAWorkAreaTwentyPixelsWider) {
    {
        ProgramScreen screen({240, 320});
        // At 248 pixels it is wider than the screen's 240, so there is no margin and the window
        // must stay where it was put.
        Window dialog(-2, 0, 248, 298);
        Nrvn_CenterWindow(dialog.hwnd());
        RECT rect = dialog.InParent();
        EXPECT_EQ(rect.left, -2);
        EXPECT_EQ(rect.top, 0);
    }
    {
        ProgramScreen screen({640, 480});  // work area 640 x 454 below the top bar
        Window dialog(-2, 0, 328, 218);
        Nrvn_CenterWindow(dialog.hwnd());
        RECT rect = dialog.InParent();
        // (640 - 328) / 2 = 156 across and (454 - 218) / 2 = 118 down. The top bar's 26 pixels
        // would make it 144 if the origin were added.
        EXPECT_EQ(rect.left, 320 - 164);
        EXPECT_EQ(rect.top, 227 - 109) << "the work area's origin is not added";
        EXPECT_EQ(rect.right - rect.left, 328);
        EXPECT_EQ(rect.bottom - rect.top, 218);
    }
    {
        ProgramScreen screen({260, 320});
        Window narrow(0, 0, 241, 100);  // 19 pixels narrower than the work area
        Nrvn_CenterWindow(narrow.hwnd());
        EXPECT_EQ(narrow.InParent().left, 0);
        // Exactly 20 pixels narrower than the work area, which is just enough: (260 - 240) / 2 =
        // 10.
        Window fits(0, 0, 240, 100);
        Nrvn_CenterWindow(fits.hwnd());
        EXPECT_EQ(fits.InParent().left, 10);
    }
    {
        ProgramScreen screen({520, 640, 192});  // the margin doubles too
        // At 192 the margin needed is 40. 520 - 481 = 39 falls short, while the next window's 520
        // - 480 = 40 is enough and puts it at 20.
        Window narrow(0, 0, 481, 100);
        Nrvn_CenterWindow(narrow.hwnd());
        EXPECT_EQ(narrow.InParent().left, 0);
        Window fits(0, 0, 480, 100);
        Nrvn_CenterWindow(fits.hwnd());
        EXPECT_EQ(fits.InParent().left, 20);
    }
}

TEST(FrameworkPlacement, ChildrenMoveTogetherKeepingTheirSizes) {
    // Declared before its children, so it is destroyed after them.
    Window parent(0, 0, 200, 200);
    Window first(10, 20, 50, 14, parent.hwnd());
    Window second(70, 40, 30, 10, parent.hwnd());
    // A negative offset moves the children up: the tops go from 20 to 7 and from 40 to 27, while
    // the left edges and sizes stay.
    OffsetChildWindows(parent.hwnd(), -13);
    RECT a = first.InParent();
    RECT b = second.InParent();
    EXPECT_EQ(a.left, 10);
    EXPECT_EQ(a.top, 7);
    EXPECT_EQ(a.bottom - a.top, 14);
    EXPECT_EQ(b.left, 70);
    EXPECT_EQ(b.top, 27);
    EXPECT_EQ(b.right - b.left, 30);
    // Offsets add to the current place and not to the first one: 7 + 26 = 33.
    OffsetChildWindows(parent.hwnd(), 26);
    EXPECT_EQ(first.InParent().top, 33);
}

TEST(FrameworkPlacement, InflatingByTheEdgeFollowsTheScreensScale) {
    for (int dpi : {96, 192}) {
        ScopedScreen screen(240, 320, dpi);
        // Read once the screen is set, so that the expected values follow this round's scale.
        int edge = GetSystemMetrics(SM_CXEDGE);
        Window parent(0, 0, 200, 200);
        Window child(10, 10, 40, 20, parent.hwnd());
        InflateByEdge(child.hwnd());
        RECT rect = child.InParent();
        // Each side moves outwards by one edge. With an edge of 2, the rectangle (10, 10, 50, 30)
        // becomes (8, 8, 52, 32).
        EXPECT_EQ(rect.left, 10 - edge);
        EXPECT_EQ(rect.top, 10 - edge);
        EXPECT_EQ(rect.right, 50 + edge);
        EXPECT_EQ(rect.bottom, 30 + edge);
    }
}

}  // namespace
