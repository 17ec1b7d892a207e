// Pictures of Catchbox's receive window, its two status dialogs, its About
// box and its business card dialog at each screen profile, the program running as the personal
// information manager runs it, into <build>/pictures/catchbox/.
#include <gtest/gtest.h>
#include <aygshell.h>
#include <commctrl.h>
#include <objbase.h>
#include <pimstore.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <host_testing/common_controls_driver.h>
#include <host_testing/device.h>
#include <host_testing/dialog_layout.h>
#include <host_testing/dialog_driver.h>
#include <host_testing/gdi.h>
#include <host_testing/menu_script.h>
#include <host_testing/picture_checks.h>
#include <host_testing/quorl_script.h>
#include <host_testing/screen_driver.h>
#include <host_testing/window_driver.h>

#include "catchbox_test_support.h"
#include "conversion_test_support.h"

namespace catchbox_test {
namespace {

constexpr UINT kWmStartReceive = WM_USER + 106;
constexpr UINT kWmStartFileSharing = WM_USER + 105;

// Pictured, with every control in sight and every text whole.
bool Picture(HWND window, const std::string& name, const host_testing::ScreenProfile& profile) {
    EXPECT_EQ(host_testing::PictureFaults(window, "catchbox", name, profile), std::vector<std::string>{}) << name;
    host_testing::Picture picture;
    return host_testing::ReadPng(host_testing::PicturePath("catchbox", name, profile), &picture) && picture.width > 0 &&
           picture.height > 0;
}

// Whether a push button's text, in its own font, fits inside it.
bool LabelFits(HWND button) {
    RECT rc{};
    GetClientRect(button, &rc);
    const std::u16string label = TextOf(GetParent(button), GetDlgCtrlID(button));
    HDC dc = GetDC(button);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(button, dc);
    return !label.empty() && size.cx <= rc.right - rc.left && size.cy <= rc.bottom - rc.top;
}

// The menu bar's last menu (Tools) open over the window, pictured in the
// menu window, then dismissed.
void PictureMenu(HWND window, const std::string& name, const host_testing::ScreenProfile& profile) {
    HWND bar = SHFindMenuBar(window);
    ASSERT_NE(bar, nullptr);
    RECT last{};
    for (const auto& b : host_testing::BarButtons(bar))
        if (b.menu) last = b.rect;
    ASSERT_GT(last.right, last.left) << "the bar has a menu";
    host_testing::PopupMenuScript menus;
    menus.ShowMenus(
        [&](HWND) { EXPECT_FALSE(host_testing::WriteWindowPicture(window, "catchbox", name, profile).empty()); });
    const POINT at = host_testing::ScreenPointOf(bar, (last.left + last.right) / 2, (last.top + last.bottom) / 2);
    host_testing::Stylus().Tap(at.x, at.y);
    EXPECT_TRUE(host_testing::WaitUntil([&] { return menus.shown().size() == 1; }));
}

// The status dialog of one mode, pictured, then cancelled.
void PictureStatus(HWND window, UINT start, const WCHAR* title, const std::string& name,
                   const host_testing::ScreenProfile& profile) {
    PostMessageW(window, start, 0, 0);
    HWND dialog = WaitForStatusDialog(title);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(host_testing::ControlsOutOfSight(dialog), std::vector<std::string>{}) << name;
    EXPECT_TRUE(Picture(dialog, name, profile));
    ASSERT_TRUE(host_testing::Click(host_testing::FindControl(dialog, IDCANCEL)));
    ASSERT_TRUE(host_testing::WaitUntil([&] { return !IsWindow(dialog); }));
}

// The header picture (40 rows made for 96 dots per inch) grows with the
// screen's resolution as the rest of the window does: its last row is drawn
// and the window's white lies just beneath it, above the log list.
void ExpectHeaderAtScreenResolution(HWND window, int dpi) {
    host_testing::Picture picture;
    ASSERT_TRUE(host_testing::CaptureWindow(window, &picture));
    const int bottom = 40 * dpi / 96;
    ASSERT_GT(picture.height, bottom + 1);
    constexpr uint32_t kRgb = 0xFFFFFF;
    EXPECT_NE(picture.At(1, bottom - 1) & kRgb, kRgb) << "the header ends above row " << bottom;
    EXPECT_EQ(picture.At(1, bottom + 1) & kRgb, kRgb) << "the header runs past row " << bottom;
    RECT list{};
    GetWindowRect(GetDlgItem(window, 47), &list);
    POINT top{list.left, list.top};
    ScreenToClient(window, &top);
    EXPECT_EQ(top.y, 50 * dpi / 96);
}

// A few contacts for the business card dialog to list.
void SaveContacts() {
    conversion_test::Ref<IPOutlookApp> app;
    ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, app.void_out()),
              S_OK);
    ASSERT_EQ(app->Logon(nullptr), S_OK);
    for (const char16_t* last : {u"Hopper", u"Lovelace", u"Turing"})
        conversion_test::SaveContact(app.get(), {{"FirstName", u"Grace"}, {"LastName", last}})->Release();
    app->Logoff();
}

TEST(CatchboxPictures, TheWindowAndItsDialogsAtEachScreenProfile) {
    ASSERT_EQ(CoInitializeEx(nullptr, 0), S_OK);
    for (const host_testing::ScreenProfile& profile : host_testing::HandheldScreens()) {
        SCOPED_TRACE(host_testing::ProfileName(profile));
        host_testing::TempDeviceRoot device;
        host_testing::MessageBoxScript boxes;
        host_testing::QuorlScript quorl;
        host_testing::ScopedScreen screen(profile);
        CatchboxRun catchbox;
        ASSERT_TRUE(catchbox.Start());
        HWND window = catchbox.window();
        // A few lines in the log: a card handed over and imported.
        std::filesystem::create_directories(device.path() / "fs");
        std::ofstream(device.path() / "fs" / "card.vcf") << "BEGIN:VCARD\r\nN:Doe;John\r\nEND:VCARD\r\n";
        SendCopyData(window, 0, NamePayload(u"card.vcf"));
        ShowWindow(window, SW_SHOWNORMAL);
        SendMessageW(GetDlgItem(window, 48), PBM_SETPOS, 60, 0);
        EXPECT_TRUE(LabelFits(GetDlgItem(window, 2)));
        EXPECT_TRUE(Picture(window, "receive", profile));
        ExpectHeaderAtScreenResolution(window, profile.dpi);
        PictureMenu(window, "menu-tools", profile);

        PictureStatus(window, kWmStartReceive, kReceiveTitle, "status-receive", profile);
        PictureStatus(window, kWmStartFileSharing, kSharingTitle, "status-sharing", profile);

        PostMessageW(window, WM_COMMAND, 40003, 0);  // Tools > About
        HWND about = nullptr;
        ASSERT_TRUE(
            host_testing::WaitUntil([&] { return (about = FindWindowW(nullptr, u"About Catchbox")) != nullptr; }));
        EXPECT_EQ(host_testing::ControlsOutOfSight(about), std::vector<std::string>{});
        EXPECT_TRUE(Picture(about, "about", profile));
        PostMessageW(about, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(host_testing::WaitUntil([&] { return !IsWindow(about); }));

        SaveContacts();
        PostMessageW(window, WM_COMMAND, 40005, 0);  // Tools > Assign Business Card
        HWND card = nullptr;
        ASSERT_TRUE(host_testing::WaitUntil([&] {
            card = FindWindowW(nullptr, u"  My Business Card");
            return card != nullptr && IsWindowVisible(card);
        }));
        EXPECT_EQ(host_testing::ControlsOutOfSight(card), std::vector<std::string>{});
        EXPECT_TRUE(Picture(card, "bizcard", profile));
        PostMessageW(card, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(host_testing::WaitUntil([&] { return !IsWindow(card); }));
        EXPECT_EQ(catchbox.Close(), 1);
    }
    CoUninitialize();
}

}  // namespace
}  // namespace catchbox_test
