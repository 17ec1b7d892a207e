// Pictures of Lobcast's two dialogs at each screen profile, from the
// program's own resources, into <build>/pictures/lobcast/.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <host_testing/device.h>
#include <host_testing/dialog_layout.h>
#include <host_testing/gdi.h>
#include <host_testing/picture_checks.h>
#include <host_testing/screen_driver.h>

#include <commctrl.h>
#include "resource.h"

namespace {

// Returning TRUE for WM_INITDIALOG lets the dialog manager set the first focus; FALSE for the rest
// leaves them to default handling. None of the program's own dialog code runs, so the test fills
// the controls itself.
BOOL CALLBACK QuietProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(LobcastPictures, BothDialogsAtEachScreenProfile) {
    host_testing::TempDeviceRoot device;
    HMODULE lobcast = LoadLibraryW(u"Lobcast.dll");
    ASSERT_NE(lobcast, nullptr);
    for (const host_testing::ScreenProfile& k : host_testing::HandheldScreens()) {
        SCOPED_TRACE(host_testing::ProfileName(k));
        // Set before either dialog is created, so that both are laid out for this profile, and
        // undone at the end of each pass, after both windows are gone.
        host_testing::ScopedScreen screen(k);

        HWND transfer = CreateDialogParamW(lobcast, MAKEINTRESOURCEW(IDD_LOBCAST_TRANSFER), nullptr, QuietProc, 0);
        ASSERT_NE(transfer, nullptr);
        SetWindowTextW(transfer, u"Exchange Cards");
        SetDlgItemTextW(transfer, IDC_LC_ACTION, u"Exchanging Business cards...");
        HICON frame = LoadIconW(lobcast, u"IDI_CARD3");
        ASSERT_NE(frame, nullptr);
        SendDlgItemMessageW(transfer, IDC_LC_ANIMATION, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(frame));
        SendDlgItemMessageW(transfer, IDC_LC_CLIENT_PROGRESS, PBM_SETPOS, 40, 0);
        // An empty list means no fault. EXPECT rather than ASSERT lets the other dialog and the
        // remaining profiles still be drawn after a fault.
        EXPECT_EQ(host_testing::PictureFaults(transfer, "lobcast", "transfer", k), std::vector<std::string>{});
        DestroyWindow(transfer);
        DestroyIcon(frame);

        HWND main = CreateDialogParamW(lobcast, MAKEINTRESOURCEW(IDD_LOBCAST_MAIN), nullptr, QuietProc, 0);
        ASSERT_NE(main, nullptr);
        SendDlgItemMessageW(main, IDC_LC_LOG, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"OBEX Connect complete."));
        ShowWindow(main, SW_SHOW);
        EXPECT_EQ(host_testing::PictureFaults(main, "lobcast", "main", k), std::vector<std::string>{});
        DestroyWindow(main);
    }
    // Comes after the last DestroyWindow, since the dialogs' templates and the icon are taken from
    // this module.
    FreeLibrary(lobcast);
}

}  // namespace
