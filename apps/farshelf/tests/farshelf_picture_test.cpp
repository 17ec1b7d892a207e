// Pictures of the Working dialog at each screen profile, from the program's
// own resources, into <build>/pictures/farshelf/.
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

// Answers TRUE only to WM_INITDIALOG, so the dialog manager sets the default focus. FALSE for
// other messages leaves them to the default handling, and the controls show only what the test
// puts in them.
BOOL CALLBACK QuietProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(FarshelfPictures, WorkingDialogAtEachScreenProfile) {
    host_testing::TempDeviceRoot device;
    HMODULE farshelf = LoadLibraryW(u"Farshelf.dll");
    ASSERT_NE(farshelf, nullptr);
    for (const host_testing::ScreenProfile& k : host_testing::HandheldScreens()) {
        SCOPED_TRACE(host_testing::ProfileName(k));
        host_testing::ScopedScreen screen(k);
        // A modeless dialog returns at once, so the controls can be filled from here without a
        // message loop.
        HWND working = CreateDialogParamW(farshelf, MAKEINTRESOURCEW(IDD_FS_WORKING), nullptr, QuietProc, 0);
        ASSERT_NE(working, nullptr);
        SetDlgItemTextW(working, IDC_FS_ACTION, u"Writing file:");
        SetDlgItemTextW(working, IDC_FS_DETAIL, u"report.doc");
        HICON frame = LoadIconW(farshelf, u"IDI_FX4");
        ASSERT_NE(frame, nullptr);
        SendDlgItemMessageW(working, IDC_FS_ANIMATION, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(frame));
        // No range is set, so the bar's default of 0 to 100 applies and 60 fills it just past
        // half.
        SendDlgItemMessageW(working, IDC_FS_PROGRESS, PBM_SETPOS, 60, 0);
        SendDlgItemMessageW(working, IDC_FS_LOG, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(u"OBEX Put returned \"Pending\"."));
        // Comparing with an empty list makes a failure print the faults themselves.
        EXPECT_EQ(host_testing::PictureFaults(working, "farshelf", "working", k), std::vector<std::string>{});
        host_testing::Picture picture;
        ASSERT_TRUE(host_testing::ReadPng(host_testing::PicturePath("farshelf", "working", k), &picture));
        EXPECT_GT(picture.width, 0);
        RECT frame_rect{};
        GetWindowRect(working, &frame_rect);
        // The rectangle's bottom is exclusive: on a screen 240 high, 240 still fits, with 239 the
        // last row used.
        EXPECT_LE(frame_rect.bottom, k.height) << "the dialog lies on the screen whole";
        DestroyWindow(working);
        DestroyIcon(frame);
    }
    FreeLibrary(farshelf);
}

}  // namespace
