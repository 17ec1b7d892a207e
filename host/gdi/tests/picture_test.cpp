// Windows paint onto the screen; pictures of a window with its children.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "host_testing/gdi.h"
#include "host_testing/window_driver.h"

namespace {

constexpr COLORREF kPanel = RGB(10, 120, 200);

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r{};
        GetClientRect(hwnd, &r);
        HBRUSH brush = CreateSolidBrush(kPanel);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, u"Panel", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class HostPicture : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW panel{};
        panel.lpfnWndProc = PanelProc;
        panel.lpszClassName = u"HostPicturePanel";
        RegisterClassW(&panel);
        WNDCLASSW frame{};
        frame.lpfnWndProc = DefWindowProcW;
        frame.hbrBackground = GetSysColorBrush(COLOR_STATIC);
        frame.lpszClassName = u"HostPictureFrame";
        RegisterClassW(&frame);
    }
};

TEST_F(HostPicture, AWindowWithItsChildrenIsPaintedAndTaken) {
    host_testing::GdiCounts before = host_testing::CountGdiObjects();
    HWND frame = CreateWindowExW(0, u"HostPictureFrame", u"frame", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND panel = CreateWindowExW(0, u"HostPicturePanel", u"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, frame, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(panel, nullptr);
    host_testing::PumpUntilIdle();
    host::Picture picture;
    ASSERT_TRUE(host::CaptureWindow(frame, &picture));
    ASSERT_EQ(picture.width, 60);
    ASSERT_EQ(picture.height, 40);
    EXPECT_EQ(picture.At(2, 2), 0xFFFFFFu);    // the frame's background (white dialogs)
    EXPECT_EQ(picture.At(11, 11), 0x0A78C8u);  // the panel, drawn over its parent
    bool text = false;
    for (int x = 10; x < 50; ++x)
        if (picture.At(x, 20) != 0x0A78C8u) text = true;
    EXPECT_TRUE(text);

    std::string path = host_testing::WriteWindowPicture(frame, "hostgdi", "frame", "240x320");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::exists(path));
    std::string report;
    EXPECT_TRUE(host_testing::MatchesReference(picture, path, "frame", 0, 0, &report)) << report;
    // A different picture is reported and written beside the build.
    host::Picture other = picture;
    other.pixels[0] ^= 0xFFFFFF;
    EXPECT_FALSE(host_testing::MatchesReference(other, path, "frame-changed", 8, 0, &report));
    EXPECT_NE(report.find("1 pixels differ"), std::string::npos) << report;
    EXPECT_TRUE(host_testing::MatchesReference(other, path, "frame-changed", 8, 1, &report));

    DestroyWindow(frame);
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
}

TEST_F(HostPicture, ControlColoursComeFromTheSystemColours) {
    HWND frame =
        CreateWindowExW(0, u"HostPictureFrame", u"frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HDC dc = GetDC(frame);
    LRESULT brush = DefWindowProcW(frame, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(COLOR_STATIC));
    EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_STATICTEXT));
    ReleaseDC(frame, dc);
    DestroyWindow(frame);
}

}  // namespace
