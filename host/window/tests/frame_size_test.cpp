// A window whose frame changes (its own scroll bars shown or hidden by
// ShowScrollBar or by a range to scroll, a new style applied with
// SWP_FRAMECHANGED) hears WM_SIZE with its new client
// size, and only when that size really changed.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host_testing/window_driver.h"
#include "test_window.h"

namespace {

using host_testing::MessageLog;
using host_window_test::Handler;
using host_window_test::MakeWindow;
using host_window_test::ScopedWindow;

// The client sizes the window heard of in WM_SIZE, in order.
std::vector<SIZE> SizesHeard(const MessageLog& log, HWND hwnd) {
    std::vector<SIZE> sizes;
    for (const auto& e : log.entries())
        if (e.hwnd == hwnd && e.message == WM_SIZE) sizes.push_back(SIZE{LOWORD(e.lParam), HIWORD(e.lParam)});
    return sizes;
}

std::string Describe(const std::vector<SIZE>& sizes) {
    std::string out;
    for (const SIZE& s : sizes) out += std::to_string(s.cx) + "x" + std::to_string(s.cy) + " ";
    return out;
}

// The test window is 100 x 200 with no border: its client area is too.
TEST(HostWindowFrame, ShowingOrHidingItsOwnBarsTellsTheNewClientSize) {
    const int bar_width = GetSystemMetrics(SM_CXVSCROLL);
    const int bar_height = GetSystemMetrics(SM_CYHSCROLL);
    const struct {
        const char* what;
        DWORD style;  // at creation
        int bar;
        BOOL show;
        std::vector<SIZE> heard;
        DWORD style_after;
    } kCases[] = {
        {"vertical shown", 0, SB_VERT, TRUE, {{100 - bar_width, 200}}, WS_VSCROLL},
        {"horizontal shown", 0, SB_HORZ, TRUE, {{100, 200 - bar_height}}, WS_HSCROLL},
        {"both shown", 0, SB_BOTH, TRUE, {{100 - bar_width, 200 - bar_height}}, WS_VSCROLL | WS_HSCROLL},
        {"vertical hidden", WS_VSCROLL, SB_VERT, FALSE, {{100, 200}}, 0},
        {"one of both hidden", WS_VSCROLL | WS_HSCROLL, SB_HORZ, FALSE, {{100 - bar_width, 200}}, WS_VSCROLL},
        {"shown again: nothing changed", WS_VSCROLL, SB_VERT, TRUE, {}, WS_VSCROLL},
        {"hidden again: nothing changed", 0, SB_BOTH, FALSE, {}, 0},
    };
    for (const auto& c : kCases) {
        ScopedWindow w(MakeWindow(nullptr, WS_OVERLAPPED | c.style));
        MessageLog log;
        EXPECT_TRUE(ShowScrollBar(w, c.bar, c.show)) << c.what;
        const std::vector<SIZE> heard = SizesHeard(log, w);
        EXPECT_EQ(Describe(heard), Describe(c.heard)) << c.what;
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)) & (WS_VSCROLL | WS_HSCROLL), c.style_after)
            << c.what;
        RECT client{};
        GetClientRect(w, &client);
        if (!heard.empty()) {
            EXPECT_EQ(client.right, heard.back().cx) << c.what;
            EXPECT_EQ(client.bottom, heard.back().cy) << c.what;
        }
    }
}

TEST(HostWindowFrame, ShowScrollBarRefusesWhatIsNoBarOrNoWindow) {
    ScopedWindow w(MakeWindow());
    SetLastError(0);
    EXPECT_FALSE(ShowScrollBar(w, 7, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(ShowScrollBar(reinterpret_cast<HWND>(0x7777), SB_VERT, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // A scroll-bar control is shown or hidden as a window.
    HWND control =
        CreateWindowExW(0, u"SCROLLBAR", u"", WS_CHILD | SBS_VERT, 0, 0, 10, 50, w, nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    ShowWindow(w, SW_SHOWNA);
    EXPECT_TRUE(ShowScrollBar(control, SB_CTL, TRUE));
    EXPECT_TRUE(IsWindowVisible(control));
    EXPECT_TRUE(ShowScrollBar(control, SB_CTL, FALSE));
    EXPECT_FALSE(IsWindowVisible(control));
}

// SetScrollInfo and SetScrollRange bring a window's own bar with a range to
// scroll and take it away without one, unless SIF_DISABLENOSCROLL keeps it.
TEST(HostWindowFrame, ARangeToScrollBringsTheBarAndItsSize) {
    const int bar_width = GetSystemMetrics(SM_CXVSCROLL);
    const struct {
        const char* what;
        DWORD style;  // at creation
        UINT mask;
        int min, max;
        UINT page;
        std::vector<SIZE> heard;
        bool bar_after;
    } kCases[] = {
        {"more than a page", 0, SIF_RANGE | SIF_PAGE, 0, 99, 50, {{100 - bar_width, 200}}, true},
        {"a range without a page", 0, SIF_RANGE, 0, 10, 0, {{100 - bar_width, 200}}, true},
        {"exactly a page", 0, SIF_RANGE | SIF_PAGE, 0, 49, 50, {}, false},
        {"a page no longer needed", WS_VSCROLL, SIF_RANGE | SIF_PAGE, 0, 49, 50, {{100, 200}}, false},
        {"an empty range", WS_VSCROLL, SIF_RANGE, 0, 0, 0, {{100, 200}}, false},
        {"kept though not needed", WS_VSCROLL, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 10, 50, {}, true},
        {"still needed", WS_VSCROLL, SIF_RANGE | SIF_PAGE, 0, 99, 50, {}, true},
        {"the position alone", 0, SIF_POS, 0, 99, 50, {}, false},
    };
    for (const auto& c : kCases) {
        ScopedWindow w(MakeWindow(nullptr, WS_OVERLAPPED | c.style));
        MessageLog log;
        SCROLLINFO info{sizeof(SCROLLINFO), c.mask, c.min, c.max, c.page, 0, 0};
        SetScrollInfo(w, SB_VERT, &info, TRUE);
        EXPECT_EQ(Describe(SizesHeard(log, w)), Describe(c.heard)) << c.what;
        EXPECT_EQ((GetWindowLongW(w, GWL_STYLE) & WS_VSCROLL) != 0, c.bar_after) << c.what;
    }
    ScopedWindow w(MakeWindow());
    EXPECT_TRUE(SetScrollRange(w, SB_HORZ, 0, 20, TRUE));
    EXPECT_NE(GetWindowLongW(w, GWL_STYLE) & WS_HSCROLL, 0);
    EXPECT_TRUE(SetScrollRange(w, SB_HORZ, 0, 0, TRUE));  // setting 0..0 hides the bar
    EXPECT_EQ(GetWindowLongW(w, GWL_STYLE) & WS_HSCROLL, 0);
}

// A program that shows its bar when it hears of a size hears once more, of
// the narrower client area, and not again: only a real change is told.
TEST(HostWindowFrame, AWindowThatShowsItsBarInWmSizeHearsOnceMore) {
    int sizes = 0;
    Handler handler = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_SIZE) return std::nullopt;
        if (++sizes > 10) return 0;  // a loop: the checks below report it
        ShowScrollBar(hwnd, SB_VERT, TRUE);
        return 0;
    };
    ScopedWindow w(MakeWindow(&handler));
    // Creation told 100 x 200; the bar shown then told the narrower size.
    EXPECT_EQ(sizes, 2);
    MessageLog log;
    EXPECT_TRUE(MoveWindow(w, 0, 0, 150, 200, FALSE));
    EXPECT_EQ(Describe(SizesHeard(log, w)), Describe({{150 - GetSystemMetrics(SM_CXVSCROLL), 200}}));
    EXPECT_EQ(sizes, 3);
}

// A style changed by SetWindowLongW takes effect on the frame with
// SWP_FRAMECHANGED: the window hears of its new client size then, not before.
// A move that keeps the size tells nothing.
TEST(HostWindowFrame, AFrameChangedBySetWindowPosTellsTheNewClientSize) {
    ScopedWindow w(MakeWindow());
    MessageLog log;
    SetWindowLongW(w, GWL_STYLE, GetWindowLongW(w, GWL_STYLE) | WS_VSCROLL);
    EXPECT_TRUE(SizesHeard(log, w).empty());
    EXPECT_TRUE(SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED));
    EXPECT_EQ(Describe(SizesHeard(log, w)), Describe({{100 - GetSystemMetrics(SM_CXVSCROLL), 200}}));
    log.Clear();
    EXPECT_TRUE(SetWindowPos(w, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_TRUE(SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED));
    EXPECT_TRUE(SizesHeard(log, w).empty());
}

}  // namespace
