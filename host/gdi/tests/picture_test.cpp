// Windows paint onto the screen; pictures of a window with its children.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "gdi/gdi_services.h"
#include "host_testing/device.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"
#include "host_testing/window_driver.h"

namespace {

// Creates windows, lets them paint and samples single pixels of window pictures, screen captures
// or PNG files read back. The window classes differ in background or paint procedure, so a sampled
// colour tells which window owns a pixel. Changes to windows often only mark areas for painting,
// so the tests pump messages or call UpdateWindow before they look at the screen. Pictures hold
// 0xRRGGBB while a COLORREF keeps red in its low byte: this colour is 0x0A78C8 in a picture.
// Sample points lie near window corners because the panel writes text in its middle.
constexpr COLORREF kPanel = RGB(10, 120, 200);

// The panel's class has no background brush, so its colour comes from this WM_PAINT branch alone.
// FillRect covers the whole client area and relies on the paint context to clip away what other
// windows hide. BeginPaint also validates the update region; without it WM_PAINT would keep
// coming.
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

// A system colour as a picture's pixel holds it.
uint32_t Pixel(int index) {
    // Swaps red and blue: RGB(0, 0, 128) is 0x800000 as a COLORREF and 0x000080 in a picture.
    const COLORREF c = GetSysColor(index);
    return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

// Registers the three window classes before each test. A class that already exists makes
// RegisterClassW fail without harm, and the result is not looked at, so the tests do not depend on
// their order.
class HostPicture : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW panel{};
        panel.lpfnWndProc = PanelProc;
        panel.lpszClassName = u"HostPicturePanel";
        RegisterClassW(&panel);
        WNDCLASSW frame{};
        // With DefWindowProcW as its procedure, a frame shows nothing but its class brush.
        frame.lpfnWndProc = DefWindowProcW;
        frame.hbrBackground = GetSysColorBrush(COLOR_STATIC);
        frame.lpszClassName = u"HostPictureFrame";
        RegisterClassW(&frame);
        // Same as the frame except for brush and name, giving a second plain colour to tell
        // siblings apart.
        WNDCLASSW dark = frame;
        dark.hbrBackground = GetSysColorBrush(COLOR_ACTIVECAPTION);
        dark.lpszClassName = u"HostPictureDark";
        RegisterClassW(&dark);
    }
};

TEST_F(HostPicture, AWindowWithItsChildrenIsPaintedAndTaken) {
    // Taken before any window exists and compared after the frame, and the child with it, is
    // destroyed, so what painting and capturing made has to be gone by then.
    host_testing::GdiCounts before = host_testing::CountGdiObjects();
    HWND frame = CreateWindowExW(0, u"HostPictureFrame", u"frame", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND panel = CreateWindowExW(0, u"HostPicturePanel", u"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, frame, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(panel, nullptr);
    // Handles the pending paint messages, so the windows are drawn before the capture.
    host_testing::PumpUntilIdle();
    host_testing::Picture picture;
    ASSERT_TRUE(host_testing::CaptureWindow(frame, &picture));
    ASSERT_EQ(picture.width, 60);
    ASSERT_EQ(picture.height, 40);
    EXPECT_EQ(picture.At(2, 2), 0xFFFFFFu);    // the frame's background (white dialogs)
    EXPECT_EQ(picture.At(11, 11), 0x0A78C8u);  // the panel, drawn over its parent
    // Row 20 is the middle of the panel, which covers rows 10 to 29, so the centred text crosses
    // it; one pixel of another colour is enough.
    bool text = false;
    for (int x = 10; x < 50; ++x)
        if (picture.At(x, 20) != 0x0A78C8u) text = true;
    EXPECT_TRUE(text);

    std::string path = host_testing::WriteWindowPicture(frame, "hostgdi", "frame", host_testing::CurrentScreen());
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::exists(path));
    std::string report;
    // Compared with the file just written from the same window, with both limits at zero: the
    // written picture has to come back exactly.
    EXPECT_TRUE(host_testing::MatchesReference(picture, path, "frame", 0, 0, &report)) << report;
    // A different picture is reported and written beside the build.
    host_testing::Picture other = picture;
    // Inverts all three channels of the top-left pixel, a change far above the 8 passed below.
    // With a last argument of 0 this one pixel fails the match, with 1 it passes.
    other.pixels[0] ^= 0xFFFFFF;
    EXPECT_FALSE(host_testing::MatchesReference(other, path, "frame-changed", 8, 0, &report));
    EXPECT_NE(report.find("1 pixels differ"), std::string::npos) << report;
    EXPECT_TRUE(host_testing::MatchesReference(other, path, "frame-changed", 8, 1, &report));

    DestroyWindow(frame);
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
}

TEST_F(HostPicture, AnOwnedPopUpPaintsOverItsOwnerWholly) {
    HWND owner = CreateWindowExW(0, u"HostPictureFrame", u"Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 80, 60,
                                 nullptr, nullptr, nullptr, nullptr);
    HWND owned = CreateWindowExW(0, u"HostPicturePanel", u"", WS_POPUP | WS_VISIBLE, 0, 0, 80, 60, owner, nullptr,
                                 nullptr, nullptr);
    // For a pop-up, GetParent gives the owner; this makes sure the pair really is owner and owned
    // before the clipping is judged.
    ASSERT_EQ(GetParent(owned), owner);
    host_testing::PumpUntilIdle();
    host_testing::Picture picture;
    ASSERT_TRUE(host_testing::CaptureWindow(owned, &picture));
    EXPECT_EQ(picture.At(2, 2), 0x0A78C8u) << "over the owner's caption too: an owner does not clip";
    EXPECT_EQ(picture.At(78, 58), 0x0A78C8u);
    // The owned window goes first, because destroying an owner destroys what it owns and would
    // leave this handle stale.
    DestroyWindow(owned);
    DestroyWindow(owner);
}

TEST_F(HostPicture, ControlColoursComeFromTheSystemColours) {
    HWND frame =
        CreateWindowExW(0, u"HostPictureFrame", u"frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HDC dc = GetDC(frame);
    // The message does two things: it returns the background brush and sets the text colour in the
    // context passed along, so both are checked from one call.
    LRESULT brush = DefWindowProcW(frame, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0);
    // GetSysColorBrush hands out shared brushes, so the handles themselves can be compared and
    // neither is deleted.
    EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(COLOR_STATIC));
    EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_STATICTEXT));
    ReleaseDC(frame, dc);
    DestroyWindow(frame);
}

// A small panel drawn the way programs draw: header band, a list of icons
// and names, a wrapped paragraph, edges, a check box and a radio button,
// with sizes that follow the DPI.
LRESULT CALLBACK SampleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    // Scales from 96 DPI: px(24) is 24 at 96 and 48 at 192. It multiplies before dividing so that
    // small sizes do not round to zero.
    auto px = [dpi](int n) { return n * dpi / 96; };
    RECT client{};
    GetClientRect(hwnd, &client);
    RECT header{0, 0, client.right, px(24)};
    HBRUSH band = CreateSolidBrush(RGB(16, 132, 208));
    FillRect(dc, &header, band);
    DeleteObject(band);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    LOGFONTW lf{};
    // A negative height asks for the character height without internal leading: -12 at 96 DPI, -24
    // at 192.
    lf.lfHeight = -px(12);
    lf.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, bold);
    DrawTextW(dc, u"Bluetooth Devices", -1, &header, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    // The bold font must be out of the context before it is deleted; the remaining text uses the
    // context's original font.
    SelectObject(dc, old);
    DeleteObject(bold);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    // A system icon is shared, so it is not destroyed here.
    HICON icon = LoadIconW(nullptr, IDI_ASTERISK);
    for (int i = 0; i < 4; ++i) {
        // Rows are 20 units apart and 16 high: the last starts at 88 and ends at 104, just above
        // the line at 108.
        int y = px(28 + i * 20);
        DrawIconEx(dc, px(4), y, icon, px(16), px(16), 0, nullptr, DI_NORMAL);
        RECT row{px(24), y, client.right - px(4), y + px(16)};
        const char16_t* names[] = {u"Phone", u"Headset", u"Laptop with a very long name indeed", u"Printer"};
        // The third name is there to overrun its row, so that the ellipsis shows.
        DrawTextW(dc, names[i], -1, &row, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    RECT para{px(4), px(112), client.right - px(4), px(170)};
    // Without DT_NOPREFIX the ampersand is not drawn but underlines the B that follows.
    DrawTextW(dc, u"Tap a device to connect, or hold it for more choices such as &Bond and Delete.", -1, &para,
              DT_WORDBREAK);
    // Only the top edge is asked for, which turns the rectangle into a single etched line.
    RECT line{0, px(108), client.right, px(110)};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    RECT check{px(4), px(176), px(17), px(189)};
    DrawFrameControl(dc, &check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    RECT radio{px(100), px(176), px(113), px(189)};
    DrawFrameControl(dc, &radio, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
    RECT button{px(150), px(172), client.right - px(4), px(194)};
    DrawFrameControl(dc, &button, DFC_BUTTON, DFCS_BUTTONPUSH);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(dc, u"&Scan", -1, &button, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    EndPaint(hwnd, &ps);
    return 0;
}

// The screen size in pixels and its DPI, as ScopedScreen takes them; 96 draws at one to one, 192
// doubles the sizes.
struct Profile {
    const char* name;
    int width, height, dpi;
};

TEST_F(HostPicture, APanelIsPicturedAtEachScreenProfile) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = SampleProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = u"HostPictureSample";
    RegisterClassW(&wc);
    // Counted after the class is registered, so that nothing the class keeps for later shows up as
    // a change.
    host_testing::GdiCounts before = host_testing::CountGdiObjects();
    const Profile profiles[] = {{"240x320", 240, 320, 96}, {"480x640", 480, 640, 192}};
    // One count for each profile, 96 DPI first; the comparison at the end expects the second to be
    // about twice the first.
    int ink_rows[2] = {};
    for (size_t p = 0; p < 2; ++p) {
        const Profile& k = profiles[p];
        // The screen has to change before the window is created, as the window takes its size and
        // DPI from it. The window is destroyed before this object leaves its scope.
        host_testing::ScopedScreen screen(k.width, k.height, k.dpi);
        // Two thirds of the height gives 213 and 426 rows, enough for the lowest control, which
        // ends at 194 and 388.
        HWND hwnd = CreateWindowExW(0, u"HostPictureSample", u"", WS_POPUP | WS_VISIBLE, 0, 0, k.width,
                                    k.height * 2 / 3, nullptr, nullptr, nullptr, nullptr);
        std::string path = host_testing::WriteWindowPicture(hwnd, "hostgdi", "sample", {k.width, k.height, k.dpi});
        EXPECT_FALSE(path.empty());
        host_testing::Picture picture;
        // Reads the file back instead of capturing again, so the pixels counted are the ones that
        // were written.
        ASSERT_TRUE(host_testing::ReadPng(path, &picture));
        EXPECT_EQ(picture.width, k.width);
        // The header's text: rows with white ink inside the blue band.
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                // The limit is the band's height, 24 or 48 rows. Below it the white window
                // background would count as ink.
                if (picture.At(x, y) == 0xFFFFFFu && y < 24 * k.dpi / 96) {
                    ++ink_rows[p];
                    // Stops at the first white pixel, so rows are counted and not pixels.
                    break;
                }
            }
        }
        DestroyWindow(hwnd);
    }
    // Twice the DPI: text twice as tall.
    EXPECT_NEAR(ink_rows[1], 2 * ink_rows[0], 2);
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
}

TEST_F(HostPicture, FramesAndCaptionsAreDrawnAroundTheClientArea) {
    HWND hwnd = CreateWindowExW(WS_EX_CLIENTEDGE, u"HostPictureFrame", u"Settings", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                0, 0, 120, 80, nullptr, nullptr, nullptr, nullptr);
    // An active caption has its own colour, and the check below expects that one.
    SetForegroundWindow(hwnd);
    host_testing::Picture picture;
    ASSERT_TRUE(host_testing::CaptureWindow(hwnd, &picture));
    host_testing::WriteWindowPicture(hwnd, "hostgdi", "framed", host_testing::CurrentScreen());
    // Positions are built from the system's metrics, so the checks follow the frame and caption
    // sizes in force.
    int frame = GetSystemMetrics(SM_CXDLGFRAME);
    int caption = GetSystemMetrics(SM_CYCAPTION);
    auto rgb = [](COLORREF c) {
        return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    };
    EXPECT_EQ(picture.At(60, frame + 1), rgb(GetSysColor(COLOR_ACTIVECAPTION)));
    EXPECT_EQ(picture.At(0, 40), rgb(GetSysColor(COLOR_3DLIGHT)));                     // raised outer edge
    // The client edge begins where frame and caption end, so this is its top-left corner.
    EXPECT_EQ(picture.At(frame, frame + caption), rgb(GetSysColor(COLOR_BTNSHADOW)));  // sunken client edge
    EXPECT_EQ(picture.At(60, 50), rgb(GetSysColor(COLOR_STATIC)));                     // the client's background
    // Looks along the caption's middle row, from the frame to column 59, for one white pixel of
    // the title.
    bool caption_text = false;
    for (int x = frame; x < 60; ++x)
        if (picture.At(x, frame + caption / 2) == 0xFFFFFFu) caption_text = true;
    EXPECT_TRUE(caption_text);
    DestroyWindow(hwnd);
}

// Paints its whole client area in one colour, whatever BeginPaint allows.
LRESULT CALLBACK FloodProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // Leaves a note the test can read: 1 when the background was already erased, 2 when erasing
    // was left to the window. A window that has not painted still holds 0.
    SetWindowLongW(hwnd, GWL_USERDATA, ps.fErase ? 2 : 1);
    RECT r{};
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(hwnd, &ps);
    return 0;
}

// A window class whose background is erased white.
void RegisterWhiteClass(const char16_t* name, WNDPROC proc) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

// Uses FloodProc, which tries to fill the whole client area in black, so whatever stays another
// colour was protected by the paint context's clipping.
TEST(HostGdiPaint, BeginPaintErasesAndClipsToTheInvalidPart) {
    RegisterWhiteClass(u"HostGdiPaintFlood", FloodProc);
    HWND hwnd = CreateWindowExW(0, u"HostGdiPaintFlood", u"", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr,
                                nullptr, nullptr);
    // Sends WM_PAINT at once instead of leaving it queued, so the note can be read on the next
    // line.
    UpdateWindow(hwnd);
    EXPECT_EQ(GetWindowLongW(hwnd, GWL_USERDATA), 1) << "the class brush erased: fErase is FALSE";
    HDC dc = GetDC(hwnd);
    RECT all{0, 0, 20, 20};
    // Drawing through GetDC leaves the update region alone; the grey stays until a later paint
    // covers it.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    // Covers 5 to 9 in both directions: (7, 7) turns black, while (10, 10) is the first point
    // outside and stays grey.
    RECT part{5, 5, 10, 10};
    InvalidateRect(hwnd, &part, FALSE);
    UpdateWindow(hwnd);
    EXPECT_EQ(GetPixel(dc, 7, 7), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(128, 128, 128)) << "outside the invalid part nothing changes";
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(128, 128, 128));
    ReleaseDC(hwnd, dc);
    // A hidden window draws nowhere.
    ShowWindow(hwnd, SW_HIDE);
    HDC hidden = GetDC(hwnd);
    RECT box{};
    // NULLREGION means an empty clip region, so drawing calls on this context reach no pixel.
    EXPECT_EQ(GetClipBox(hidden, &box), NULLREGION);
    ReleaseDC(hwnd, hidden);
    DestroyWindow(hwnd);
}

// A window's context starts at its frame, a client context at its client
// area: both draw on the same screen.
TEST(HostGdiPaint, AWindowContextReachesTheFrameAndAClientContextStartsInside) {
    RegisterWhiteClass(u"HostGdiPaintFramed", DefWindowProcW);
    HWND hwnd = CreateWindowExW(0, u"HostGdiPaintFramed", u"Frame", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 40, 60, 50,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    UpdateWindow(hwnd);
    RECT window{};
    GetWindowRect(hwnd, &window);
    POINT client{0, 0};
    ClientToScreen(hwnd, &client);
    // The way from the window's corner to the client's corner, which converts client coordinates
    // into those of the window context.
    const int dx = client.x - window.left, dy = client.y - window.top;
    ASSERT_GT(dy, 0) << "the caption lies above the client area";

    HDC whole = GetWindowDC(hwnd);
    HDC inside = GetDC(hwnd);
    ASSERT_NE(whole, nullptr);
    // SetPixel returns -1 when the point is clipped, so this also shows that the frame's corner
    // can be drawn on.
    EXPECT_TRUE(SetPixel(whole, 0, 0, RGB(255, 0, 0)) != static_cast<COLORREF>(-1));
    // Client point (0, 0) and window point (dx, dy) are the same screen pixel: it is written
    // through one context and read through the other.
    SetPixel(inside, 0, 0, RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(whole, dx, dy), RGB(0, 255, 0)) << "the client's origin, seen from the frame";
    EXPECT_EQ(WindowFromDC(whole), hwnd);
    RECT box{};
    // The window lies free on the screen, so its clip box should be the full window size, caption
    // included.
    GetClipBox(whole, &box);
    EXPECT_EQ(box.right - box.left, window.right - window.left);
    EXPECT_EQ(box.bottom - box.top, window.bottom - window.top);
    const host_testing::Picture screen = host_testing::CaptureScreen();
    EXPECT_EQ(screen.At(window.left, window.top), 0xFF0000u);
    EXPECT_EQ(screen.At(client.x, client.y), 0x00FF00u);
    EXPECT_EQ(ReleaseDC(hwnd, inside), 1);
    EXPECT_EQ(ReleaseDC(hwnd, whole), 1);

    // Cleared first, so the error read below must come from the failing call.
    SetLastError(0);
    EXPECT_EQ(GetWindowDC(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFE))), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DestroyWindow(hwnd);
}

// A program of its own process and thread: the picture is painted on the
// program's thread.
TEST(HostPictureProgram, ARunningProgramsWindowIsPictured) {
    // Both counts lie outside the program's lifetime: this one before it starts, the last after
    // its process has ended.
    host_testing::GdiCounts before = host_testing::CountGdiObjects();
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessW(u"\\Windows\\GdiSample.exe", u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    HWND hwnd = nullptr;
    // The program creates its window on its own thread some time after CreateProcessW returns, so
    // the handle is polled for and stored by the lambda.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return (hwnd = FindWindowW(u"GdiSampleWindow", nullptr)) != nullptr; }));
    host_testing::Picture picture;
    ASSERT_TRUE(host_testing::CaptureWindow(hwnd, &picture));
    host_testing::WriteWindowPicture(hwnd, "hostgdi", "program", host_testing::CurrentScreen());
    EXPECT_EQ(picture.At(100, 5), 0x1084D0u);   // the title band
    // The icon is drawn at x = 4 and is 32 wide, so its halves meet at x = 20: column 10 is in the
    // left one, column 30 in the right one, where the white window background shows.
    EXPECT_EQ(picture.At(10, 40), 0xFF0000u);   // the icon's opaque half
    EXPECT_EQ(picture.At(30, 40), 0xFFFFFFu);   // its transparent half
    EXPECT_EQ(picture.At(205, 35), 0xFF0000u);  // the bitmap, stretched
    EXPECT_EQ(picture.At(225, 55), 0xFFFFFFu);
    // Posting returns at once and the program closes in its own message loop, hence the wait of up
    // to ten seconds for the process to end.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
}

}  // namespace

namespace {

// Dialogs as the dialog manager makes them from templates, at each screen
// profile: the frame, the caption and the background the dialog asks for.
TEST(HostPictureDialog, ADialogIsPicturedAtEachProfile) {
    // Positions and sizes are in dialog units, which become pixels through the dialog's font, so
    // one template serves every profile.
    host_testing::DialogTemplateWriter form(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 120, 64, u"Form");
    form.Add(host_testing::kStaticClass, u"Name:", 10, WS_VISIBLE, 4, 4, 40, 8);
    form.Add(host_testing::kButtonClass, u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 8, 40, 40, 14);
    const Profile profiles[] = {{"240x320", 240, 320, 96}, {"320x240", 320, 240, 96}, {"480x640", 480, 640, 192}};
    for (const Profile& k : profiles) {
        SCOPED_TRACE(k.name);
        host_testing::ScopedScreen screen(k.width, k.height, k.dpi);
        // Created after the screen and so destroyed before it: the dialog lives entirely on the
        // profile it is pictured at.
        host_testing::DialogRig rig(form);
        std::string path =
            host_testing::WriteWindowPicture(rig.dialog(), "hostgdi", "form", {k.width, k.height, k.dpi});
        ASSERT_FALSE(path.empty());
        host_testing::Picture picture;
        ASSERT_TRUE(host_testing::ReadPng(path, &picture));
        RECT client{};
        GetClientRect(rig.dialog(), &client);
        POINT origin{0, 0};
        ClientToScreen(rig.dialog(), &origin);
        RECT window{};
        GetWindowRect(rig.dialog(), &window);
        // A point two pixels inside the client's bottom-right corner, converted to picture
        // coordinates, which start at the window's corner. The button ends at 48 by 54 units of
        // 120 by 64, so no control reaches this corner.
        int cx = origin.x - window.left + client.right - 2, cy = origin.y - window.top + client.bottom - 2;
        EXPECT_EQ(picture.At(cx, cy), 0xFFFFFFu) << "the dialog's background (COLOR_STATIC)";
        // Halfway across, and halfway between the window's top and the client's top, which falls
        // within the caption.
        EXPECT_EQ(picture.At(picture.width / 2, (origin.y - window.top) / 2), 0x000080u) << "the caption";
    }
}

// Either packing is lossless: the screen with text on it reads back pixel
// for pixel, and the fast one stays within twice the small one's size.
TEST_F(HostPicture, PngsOfEitherPackingReadBackAsTheScreenWasDrawn) {
    HWND hwnd = CreateWindowExW(0, u"HostPicturePanel", u"", WS_POPUP | WS_VISIBLE, 10, 30, 150, 90, nullptr, nullptr,
                                nullptr, nullptr);
    UpdateWindow(hwnd);
    // Captured once, so both packings encode the same pixels and their sizes can be compared.
    const host::Picture screen = host::CaptureScreen();
    host_testing::TempDeviceRoot folder;
    size_t sizes[2] = {};
    // The order matters for the size check at the end: index 0 is the small packing, index 1 the
    // fast one.
    const host::PngPacking packings[] = {host::PngPacking::kSmall, host::PngPacking::kFast};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        std::vector<uint8_t> png;
        ASSERT_TRUE(host::EncodePng(screen, &png, packings[i]));
        sizes[i] = png.size();
        const std::filesystem::path path = folder.path() / "screen.png";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before ReadPng opens it. The second pass overwrites the first one's file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        host::Picture back;
        ASSERT_TRUE(host::ReadPng(path.string(), &back));
        EXPECT_EQ(back.width, screen.width);
        EXPECT_EQ(back.height, screen.height);
        EXPECT_TRUE(back.pixels == screen.pixels);
    }
    EXPECT_LT(sizes[1], 2 * sizes[0]);
    DestroyWindow(hwnd);
}

TEST_F(HostPicture, RepaintingTheScreenLeavesNothingOfWhatMoved) {
    HWND hwnd = CreateWindowExW(0, u"HostPicturePanel", u"", WS_POPUP | WS_VISIBLE, 0, 40, 40, 20, nullptr, nullptr,
                                nullptr, nullptr);
    UpdateWindow(hwnd);
    // One pixel inside the window's corner; the same offset is used after the move, at the old
    // place and at the new one.
    EXPECT_EQ(host_testing::CaptureScreen().At(1, 41), 0x0A78C8u);
    MoveWindow(hwnd, 100, 40, 40, 20, TRUE);
    host_testing::RepaintScreen();
    host_testing::Picture screen = host_testing::CaptureScreen();
    COLORREF desktop = GetSysColor(COLOR_BACKGROUND);
    // The old place has to show the desktop colour, here with red and blue swapped into picture
    // order.
    EXPECT_EQ(screen.At(1, 41),
              static_cast<uint32_t>((GetRValue(desktop) << 16) | (GetGValue(desktop) << 8) | GetBValue(desktop)));
    EXPECT_EQ(screen.At(101, 41), 0x0A78C8u);
    DestroyWindow(hwnd);
}

// A frame with a panel window in front of part of it (owned by the frame or
// not), both painted.
struct Stack {
    HWND frame = nullptr;
    HWND panel = nullptr;
    // The panel is created second and so lies in front; it covers columns 20 to 59 and rows 20 to
    // 49 of the frame. Pumping here means a test starts with nothing left to paint.
    Stack(bool owned) {
        frame = CreateWindowExW(0, u"HostPictureFrame", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr,
                                nullptr, nullptr);
        panel = CreateWindowExW(0, u"HostPicturePanel", u"", WS_POPUP | WS_VISIBLE, 20, 20, 40, 30,
                                owned ? frame : nullptr, nullptr, nullptr, nullptr);
        host_testing::PumpUntilIdle();
    }
    ~Stack() {
        // A test may have destroyed the panel already. It is destroyed before the frame, which
        // would otherwise take an owned panel with it.
        if (IsWindow(panel)) DestroyWindow(panel);
        DestroyWindow(frame);
    }
};

TEST_F(HostPicture, AWindowBehindRepaintsAroundTheOnesInFront) {
    // The same expectations hold for both kinds of panel; only the owned one has its owner raised
    // first.
    for (bool owned : {false, true}) {
        SCOPED_TRACE(owned ? "owned pop-up, owner raised" : "window in front");
        Stack stack(owned);
        // An owned pop-up stays in front of its owner however the owner is raised.
        if (owned) SetWindowPos(stack.frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Marks the whole frame for erasing and painting, the part under the panel included, so
        // only clipping can keep the panel visible.
        InvalidateRect(stack.frame, nullptr, TRUE);
        UpdateWindow(stack.frame);
        EXPECT_EQ(host_testing::CaptureScreen().At(22, 22), 0x0A78C8u) << "the panel stays on the screen";
        host_testing::Picture picture;
        ASSERT_TRUE(host_testing::CaptureWindow(stack.frame, &picture));
        EXPECT_EQ(picture.At(22, 22), 0x0A78C8u) << "the frame's picture shows the panel in front of it";
        // This point and the next lie on two sides of the panel, showing that the frame did
        // repaint around it.
        EXPECT_EQ(picture.At(5, 5), 0xFFFFFFu);
        EXPECT_EQ(picture.At(70, 60), 0xFFFFFFu);
    }
}

// The ways a window uncovers what lies beneath it.
struct Uncovering {
    const char* name;
    void (*uncover)(HWND panel);
};
// Moving takes the panel to x = 120, past the frame's right edge at 100, so all three ways clear
// the frame completely.
constexpr Uncovering kUncoverings[] = {
    {"hidden", [](HWND panel) { ShowWindow(panel, SW_HIDE); }},
    {"moved away", [](HWND panel) { MoveWindow(panel, 120, 20, 40, 30, TRUE); }},
    {"destroyed", [](HWND panel) { DestroyWindow(panel); }},
};

TEST_F(HostPicture, WhatAWindowUncoversIsRepaintedBeneathIt) {
    for (const Uncovering& c : kUncoverings) {
        SCOPED_TRACE(c.name);
        // Built anew on each pass, because the previous way may have hidden, moved or destroyed
        // its panel.
        Stack stack(false);
        ASSERT_EQ(host_testing::CaptureScreen().At(22, 22), 0x0A78C8u);
        c.uncover(stack.panel);
        RECT update{};
        // Must be read before messages are pumped, since painting empties the update region. FALSE
        // keeps the query from erasing anything.
        EXPECT_TRUE(GetUpdateRect(stack.frame, &update, FALSE));
        // The area has to include the panel's old rectangle, 20, 20 to 60, 50; a larger one is
        // accepted too.
        EXPECT_TRUE(update.left <= 20 && update.top <= 20 && update.right >= 60 && update.bottom >= 50)
            << update.left << "," << update.top << "-" << update.right << "," << update.bottom;
        host_testing::PumpUntilIdle();
        EXPECT_EQ(host_testing::CaptureScreen().At(22, 22), 0xFFFFFFu) << "the frame shows where the panel was";
    }
}

// A panel half over a frame, half over nothing but the desktop and the top
// bar: what it uncovers shows the frame where the frame lies, and the
// desktop (and its top bar) where nothing does.
TEST_F(HostPicture, WhereNothingLiesBeneathTheDesktopShowsAgain) {
    // The point at y = 11 below must fall in the top bar, so the bar's height is checked before
    // anything relies on it.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    ASSERT_GT(work.top, 12) << "the top bar lies above the work area";
    for (const Uncovering& c : kUncoverings) {
        SCOPED_TRACE(c.name);
        HWND frame = CreateWindowExW(0, u"HostPictureFrame", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr,
                                     nullptr, nullptr, nullptr);
        HWND panel = CreateWindowExW(0, u"HostPicturePanel", u"", WS_POPUP | WS_VISIBLE, 80, 10, 80, 60, nullptr,
                                     nullptr, nullptr, nullptr);
        host_testing::PumpUntilIdle();
        // One point for each thing beneath the panel: the frame, the bare desktop and the top bar.
        // All three must show the panel first, or the later checks would prove nothing.
        for (POINT p : {POINT{85, 60}, POINT{150, 60}, POINT{150, 11}})
            ASSERT_EQ(host_testing::CaptureScreen().At(p.x, p.y), 0x0A78C8u) << p.x << "," << p.y;
        // Even when moved to 120, 20 with a size of 40 by 30, the panel misses the three points:
        // it ends above y = 60 and begins below y = 11.
        c.uncover(panel);
        host_testing::PumpUntilIdle();
        host_testing::Picture screen = host_testing::CaptureScreen();
        EXPECT_EQ(screen.At(85, 60), 0xFFFFFFu) << "the frame, where it lies beneath";
        EXPECT_EQ(screen.At(150, 60), Pixel(COLOR_BACKGROUND)) << "the desktop, where nothing lies";
        EXPECT_EQ(screen.At(150, 11), Pixel(COLOR_ACTIVECAPTION)) << "the top bar above the work area";
        // The destroying way has already removed the panel; the other two leave it to be cleaned
        // up here.
        if (IsWindow(panel)) DestroyWindow(panel);
        DestroyWindow(frame);
    }
}

// A window moved (its size kept) draws itself afresh at its new place, its
// children with it: its pixels are not carried along.
TEST_F(HostPicture, AMovedWindowShowsItselfAtItsNewPlace) {
    HWND panel = CreateWindowExW(0, u"HostPicturePanel", u"", WS_POPUP | WS_VISIBLE, 80, 20, 60, 40, nullptr, nullptr,
                                 nullptr, nullptr);
    // At 30, 10 inside the panel, so it should follow to 50, 160 on the screen when the panel goes
    // to 20, 150.
    HWND child = CreateWindowExW(0, u"HostPictureDark", u"", WS_CHILD | WS_VISIBLE, 30, 10, 20, 20, panel, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    host_testing::PumpUntilIdle();
    ASSERT_EQ(host_testing::CaptureScreen().At(82, 22), 0x0A78C8u);
    // The zero sizes and the null window to insert after are ignored because of the flags; only
    // the position changes.
    SetWindowPos(panel, nullptr, 20, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    host_testing::PumpUntilIdle();
    host_testing::Picture screen = host_testing::CaptureScreen();
    EXPECT_EQ(screen.At(22, 152), 0x0A78C8u) << "the panel at its new place";
    EXPECT_EQ(screen.At(55, 165), Pixel(COLOR_ACTIVECAPTION)) << "its child with it";
    EXPECT_EQ(screen.At(82, 62), Pixel(COLOR_BACKGROUND)) << "the desktop where it was";
    DestroyWindow(panel);
}

// Every window clips its siblings: a child painting never covers a sibling
// above it in Z order (the first created lies on top), nor do its own
// children; raised, it paints over the other.
TEST_F(HostPicture, AChildNeverPaintsOverASiblingInFrontOfIt) {
    HWND frame = CreateWindowExW(0, u"HostPictureFrame", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr,
                                 nullptr, nullptr);
    // Covers 10 to 49 across and 10 to 39 down. The sibling created next overlaps it in columns 30
    // to 49 and rows 20 to 39, and that shared part decides the test.
    HWND front = CreateWindowExW(0, u"HostPictureDark", u"", WS_CHILD | WS_VISIBLE, 10, 10, 40, 30, frame, nullptr,
                                 nullptr, nullptr);
    HWND back = CreateWindowExW(0, u"HostPicturePanel", u"", WS_CHILD | WS_VISIBLE, 30, 20, 50, 40, frame, nullptr,
                                nullptr, nullptr);
    // Covers 30 to 44 across and 20 to 34 down in the frame, wholly within the shared part, so
    // none of it should be seen. Column 48 lies beside it and tests the sibling itself.
    HWND inner = CreateWindowExW(0, u"HostPicturePanel", u"", WS_CHILD | WS_VISIBLE, 0, 0, 15, 15, back, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(inner, nullptr);
    // GW_CHILD gives the topmost child, confirming the stacking order the colours below depend on.
    ASSERT_EQ(GetWindow(frame, GW_CHILD), front);
    host_testing::PumpUntilIdle();
    host_testing::Picture picture;
    ASSERT_TRUE(host_testing::CaptureWindow(frame, &picture));
    const uint32_t dark = Pixel(COLOR_ACTIVECAPTION);
    EXPECT_EQ(picture.At(48, 22), dark) << "the sibling in front, where both lie";
    EXPECT_EQ(picture.At(32, 22), dark) << "the lower sibling's child stays behind it too";
    EXPECT_EQ(picture.At(75, 55), 0x0A78C8u) << "the lower sibling, where nothing lies in front";
    EXPECT_EQ(picture.At(12, 12), dark);
    // Painting the lower one alone leaves the one in front as it was.
    InvalidateRect(back, nullptr, TRUE);
    UpdateWindow(back);
    // Taken from the screen, as a new picture of the window could paint everything again and hide
    // a stray pixel.
    EXPECT_EQ(host_testing::CaptureScreen().At(48, 22), dark);

    // Raised or lowered, what it hid or what hid it repaints.
    SetWindowPos(back, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    host_testing::PumpUntilIdle();
    EXPECT_EQ(host_testing::CaptureScreen().At(48, 22), 0x0A78C8u) << "raised, it lies in front";
    // Outside the shared part, so raising the sibling must not change it.
    EXPECT_EQ(host_testing::CaptureScreen().At(12, 12), dark);
    SetWindowPos(back, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    host_testing::PumpUntilIdle();
    EXPECT_EQ(host_testing::CaptureScreen().At(48, 22), dark) << "lowered, it lies behind";
    // Takes all the children along.
    DestroyWindow(frame);
}

// A group box lies above the controls it groups (a dialog lists it first)
// but paints only its frame and caption: it hides none of them.
TEST_F(HostPicture, AGroupBoxHidesNoneOfTheControlsItGroups) {
    HWND frame = CreateWindowExW(0, u"HostPictureFrame", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND group = CreateWindowExW(0, u"BUTTON", u"Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 5, 5, 90, 70, frame,
                                 nullptr, nullptr, nullptr);
    HWND inside = CreateWindowExW(0, u"HostPictureDark", u"", WS_CHILD | WS_VISIBLE, 20, 30, 30, 20, frame, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(inside, nullptr);
    // Confirms that the group box really is the topmost child; below the control, it could not
    // hide it anyway.
    ASSERT_EQ(GetWindow(frame, GW_CHILD), group);
    host_testing::Picture picture;
    ASSERT_TRUE(host_testing::CaptureWindow(frame, &picture));
    // A point inside both the group box and the control, which covers 20 to 49 across and 30 to 49
    // down: the control's colour has to win.
    EXPECT_EQ(picture.At(30, 40), Pixel(COLOR_ACTIVECAPTION));
    EXPECT_EQ(picture.At(70, 60), 0xFFFFFFu) << "the group box's inside, filled around the control";
    DestroyWindow(frame);
}

}  // namespace
