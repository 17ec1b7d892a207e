// Screen profiles, the work area, rotation and the cursor.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

#include "host_testing/device.h"
#include "host_testing/screen_driver.h"
#include "host_testing/window_driver.h"
#include "test_window.h"
#include "window/screen.h"

using host_window_test::MakeWindow;
using host_window_test::ScopedWindow;

namespace {

TEST(HostScreenProfile, MetricsAndWorkAreaFollowTheProfile) {
    struct Case {
        int width, height, dpi;
        int top_bar, caption, scroll;
    } cases[] = {
        {240, 320, 96, 26, 26, 13},  {320, 240, 96, 26, 26, 13},  {240, 240, 96, 26, 26, 13},
        {480, 640, 96, 26, 26, 13},  {640, 480, 96, 26, 26, 13},  {240, 320, 131, 35, 35, 18},
        {320, 240, 131, 35, 35, 18}, {240, 240, 131, 35, 35, 18}, {480, 640, 192, 52, 52, 26},
        {640, 480, 192, 52, 52, 26}, {240, 320, 192, 52, 52, 26},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop. Its end puts the earlier profile back, which the two
        // checks after the loop rely on.
        host_testing::ScopedScreen screen(c.width, c.height, c.dpi);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.width);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.height);
        EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), c.caption) << c.dpi;
        EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), c.scroll) << c.dpi;
        EXPECT_EQ(host::CurrentScreen().dpi, c.dpi);  // what GDI's LOGPIXELSX/Y read
        RECT work{};
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
        // The work area is the whole screen less the top bar, so 240x320 at 131 dpi gives {0, 35,
        // 240, 320}.
        RECT expected{0, c.top_bar, c.width, c.height};
        EXPECT_TRUE(EqualRect(&work, &expected)) << c.width << "x" << c.height << "@" << c.dpi;
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);  // the default again
    EXPECT_EQ(host::CurrentScreen().dpi, 96);
}

// A text without "@" means 96 dpi, and one trailing newline is allowed because the profile is also
// read from a file. Rows that must fail leave their numbers at zero, and the loop skips them
// before comparing.
TEST(HostScreenProfile, ReadsTheWrittenForm) {
    struct Case {
        const char* text;
        bool ok;
        int width, height, dpi;
    } cases[] = {
        {"240x320", true, 240, 320, 96},
        {"640x480@192", true, 640, 480, 192},
        {"320x240@131\n", true, 320, 240, 131},
        {"", false},
        {"240", false},
        {"240x", false},
        {"x320", false},
        {"240x320@", false},
        {"240x320@1000", false},
        {"0x320", false},
        {"240X320", false},
        {"240x320 96", false},
        {"-240x320", false},
        {"99999999999x1", false},
    };
    for (const auto& c : cases) {
        auto p = host::ParseScreenProfile(c.text);
        // This has to be an ASSERT, since the lines below dereference the optional.
        ASSERT_EQ(p.has_value(), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(p->width, c.width);
        EXPECT_EQ(p->height, c.height);
        EXPECT_EQ(p->dpi, c.dpi);
    }
    // The setter checks the range itself, so a profile that never went through the parser is
    // refused too.
    EXPECT_FALSE(host::SetScreenProfile(host::ScreenProfile{240, 320, 20}));
}

TEST(HostScreenProfile, TheDeviceRootNamesItsScreen) {
    host_testing::TempDeviceRoot root;
    // LoadScreenProfile changes the screen for the whole process, so this scope restores it for
    // later tests. Starting from 240x320 also means that the 480 below can only come from the
    // file.
    host_testing::ScopedScreen restore(240, 320);
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the load reads it.
    std::ofstream(root.path() / "screen") << "480x640@192\n";
    host::LoadScreenProfile(root.path());
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
    EXPECT_EQ(host::CurrentScreen().dpi, 192);
    std::ofstream(root.path() / "screen") << "wide\n";
    host::LoadScreenProfile(root.path());  // kept as it was
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
}

// The sizes WM_SIZE reported to `hwnd`, and whether WM_SETTINGCHANGE came
// after them, both with SETTINGCHANGE_RESET and with SPI_SETWORKAREA (the
// new work area).
struct Heard {
    // Width and height in the order of arrival, so a window resized twice shows two entries.
    std::vector<std::pair<int, int>> sizes;
    bool setting_change_last = false;
    bool work_area_last = false;
};
// Walks the log in order and lets each WM_SIZE clear both flags. A flag that is true at the end
// therefore means that its message came after the last resize or, for a window that was not
// resized, that it came at all.
Heard HeardBy(const host_testing::MessageLog& log, HWND hwnd) {
    Heard heard;
    for (const auto& e : log.entries()) {
        if (e.hwnd != hwnd) continue;
        if (e.message == WM_SIZE) {
            heard.sizes.emplace_back(LOWORD(e.lParam), HIWORD(e.lParam));
            heard.setting_change_last = heard.work_area_last = false;
        }
        if (e.message == WM_SETTINGCHANGE && e.wParam == SETTINGCHANGE_RESET) heard.setting_change_last = true;
        if (e.message == WM_SETTINGCHANGE && e.wParam == SPI_SETWORKAREA) heard.work_area_last = true;
    }
    return heard;
}

TEST(HostScreenRotation, FullScreenWindowsFollowAndEveryWindowHears) {
    host_testing::ScopedScreen screen(240, 320);
    // One window covers the screen, one fills the work area and one does neither; only the first
    // two should change size.
    ScopedWindow full(MakeWindow(nullptr, WS_POPUP, nullptr, 0, u"full", RECT{0, 0, 240, 320}));
    ScopedWindow work(MakeWindow(nullptr, WS_POPUP, nullptr, 0, u"work", RECT{0, 26, 240, 320}));
    ScopedWindow small(MakeWindow(nullptr, WS_POPUP, nullptr, 0, u"small", RECT{10, 40, 110, 140}));
    ScopedWindow child(MakeWindow(nullptr, WS_CHILD, full, 5, u"child", RECT{0, 0, 240, 320}));
    // Started after the windows exist, so the WM_SIZE of their creation is not counted.
    host_testing::MessageLog log;
    host_testing::RotateScreen();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 240);

    Heard f = HeardBy(log, full);
    EXPECT_EQ(f.sizes, (std::vector<std::pair<int, int>>{{320, 240}}));
    EXPECT_TRUE(f.setting_change_last);
    EXPECT_TRUE(f.work_area_last);
    Heard w = HeardBy(log, work);
    // The work area is now 320 wide and 240 - 26 = 214 high.
    EXPECT_EQ(w.sizes, (std::vector<std::pair<int, int>>{{320, 214}}));
    EXPECT_TRUE(w.setting_change_last);
    Heard s = HeardBy(log, small);
    EXPECT_TRUE(s.sizes.empty());
    EXPECT_TRUE(s.setting_change_last);
    EXPECT_TRUE(s.work_area_last) << "every top-level window learns the work area";
    EXPECT_TRUE(log.Messages(child).empty());  // children are their parent's business
    RECT r{};
    GetWindowRect(work, &r);
    RECT expected{0, 26, 320, 240};
    EXPECT_TRUE(EqualRect(&r, &expected));

    // Without this the list would still hold the 320x240 of the first turn.
    log.Clear();
    host_testing::RotateScreen();  // and back
    EXPECT_EQ(HeardBy(log, full).sizes, (std::vector<std::pair<int, int>>{{240, 320}}));
}

TEST(HostScreenRotation, WindowsOfOtherThreadsAreResizedOnTheirThread) {
    host_testing::ScopedScreen screen(240, 320, 192);
    host_testing::UiThread ui;
    HWND hwnd = ui.Call([] { return MakeWindow(nullptr, WS_POPUP, nullptr, 0, u"ui", RECT{0, 52, 240, 320}); });
    host_testing::MessageLog log;
    // No wait follows, so the other thread must have handled its messages by the time this
    // returns. At 192 dpi the top bar is 52 high, which leaves 240 - 52 = 188.
    host_testing::RotateScreen();
    EXPECT_EQ(HeardBy(log, hwnd).sizes, (std::vector<std::pair<int, int>>{{320, 188}}));
    EXPECT_TRUE(HeardBy(log, hwnd).setting_change_last);
    // A window can be destroyed only by the thread that created it.
    ui.Call([&] { return DestroyWindow(hwnd); });
}

TEST(HostScreenCursor, TheWaitCursorIsSetAndRestored) {
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_WAIT), wait);  // the same each time
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    EXPECT_NE(arrow, wait);
    // SetCursor returns the cursor it replaces, which is what lets the caller put it back below.
    HCURSOR before = SetCursor(wait);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(SetCursor(before), wait);
    EXPECT_EQ(GetCursor(), before);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // ShowCursor moves a counter by one and returns the new value. The test compares the two
    // results, so it does not depend on the starting count, and it leaves the count as it found
    // it.
    int shown = ShowCursor(FALSE);
    EXPECT_EQ(ShowCursor(TRUE), shown + 1);
}

}  // namespace
