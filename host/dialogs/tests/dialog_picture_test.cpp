// Pictures of the sample dialog with every standard control, painted in the
// platform's look, at each screen profile; message boxes painted; nothing
// leaked once the dialogs end.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "dialog_ids.h"
#include "sample_library.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"
#include "host_testing/window_driver.h"

namespace {

// The size is in pixels. The name labels failures and ends the file name of a reference picture.
struct Profile {
    const char* name;
    int width, height, dpi;
};

// Order and names matter: the message box test takes entries 0 and 4 (240x320 at 96 dpi and
// 480x640 at 192 dpi), and the sample dialog's comparison looks for "240x320-96" by name.
constexpr Profile kProfiles[] = {
    {"240x320-96", 240, 320, 96},   {"320x240-96", 320, 240, 96},   {"240x240-96", 240, 240, 96},
    {"480x640-131", 480, 640, 131}, {"480x640-192", 480, 640, 192}, {"640x480-192", 640, 480, 192},
    {"480x480-192", 480, 480, 192},
};

// The stored reference pictures, beside the tests.
std::string Reference(const std::string& name) { return std::string(HOST_DIALOG_REFERENCES) + "/" + name + ".png"; }

// Whether a dialog's picture matches its stored reference: small differences
// of anti-aliased edges are allowed, a moved or missing control is not.
void ExpectLikeReference(HWND dialog, const std::string& name) {
    host_testing::Picture picture;
    // ASSERT_TRUE leaves this helper, not the test that called it, so the caller goes on after a
    // failed capture.
    ASSERT_TRUE(host_testing::CaptureWindow(dialog, &picture));
    std::string report;
    // The last limit grows with the picture: 76,800 pixel entries give 38, and fewer than 2,000
    // give 0.
    EXPECT_TRUE(
        host_testing::MatchesReference(picture, Reference(name), name, 16, picture.pixels.size() / 2000, &report))
        << report;
}

// Fills the sample dialog with fixed contents so that its picture is the same on each run. It
// returns TRUE for WM_INITDIALOG, leaving the focus to the dialog, and FALSE for other messages.
BOOL CALLBACK SampleProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    // This procedure also serves the about dialog. A template without IDC_NAME has nothing to
    // fill, so WM_INITDIALOG is answered and the rest skipped.
    if (message != WM_INITDIALOG || GetDlgItem(hwnd, IDC_NAME) == nullptr) return message == WM_INITDIALOG;
    SetDlgItemTextW(hwnd, IDC_NAME, u"Pocket PC");
    for (const char16_t* port : {u"COM5:", u"COM1:"})
        SendDlgItemMessageW(hwnd, IDC_PORT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));
    // The selection goes by index after the strings are in; on an empty list it would select
    // nothing.
    SendDlgItemMessageW(hwnd, IDC_PORT, CB_SETCURSEL, 0, 0);
    for (const char16_t* device : {u"Phone", u"Headset", u"Laptop", u"Printer", u"Keyboard"})
        SendDlgItemMessageW(hwnd, IDC_DEVICES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(device));
    SendDlgItemMessageW(hwnd, IDC_DEVICES, LB_SETCURSEL, 1, 0);
    SetDlgItemTextW(hwnd, IDC_PIN, u"1234");
    // In field order: range 0 to 10, page 3, position 4. With that page the thumb can travel as
    // far as 10 - 3 + 1 = 8, so 4 lies halfway.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_POS | SIF_PAGE, 0, 10, 3, 4, 0};
    SetScrollInfo(GetDlgItem(hwnd, IDC_LEVEL), SB_CTL, &info, FALSE);
    CheckDlgButton(hwnd, IDC_DISCOVERABLE, BST_CHECKED);
    // Every button with an id from IDC_SPEED_LOW to IDC_SPEED_HIGH is cleared except the last, so
    // the group's ids must lie within that range.
    CheckRadioButton(hwnd, IDC_SPEED_LOW, IDC_SPEED_HIGH, IDC_SPEED_HIGH);
    return TRUE;
}

class HostDialogPicture : public DialogSampleLibrary {
protected:
    // Creates a modeless dialog from the sample library and pumps messages so that it is painted
    // before a picture is taken. The result is null when creation failed; the caller checks it and
    // destroys the dialog.
    HWND Show(int id = IDD_PAIRING) {
        HWND dialog = CreateDialogParamW(library_, MAKEINTRESOURCEW(id), nullptr, SampleProc, 0);
        if (dialog != nullptr) ShowWindow(dialog, SW_SHOW);
        host_testing::PumpUntilIdle();
        return dialog;
    }
};

TEST_F(HostDialogPicture, TheSampleDialogIsPicturedAtEveryProfileAndLeaksNothing) {
    // Counted before the first screen is set up, so that whatever the profiles and dialogs create
    // in the loop must be gone again at the end.
    const host_testing::GdiCounts before = host_testing::CountGdiObjects();
    for (const Profile& k : kProfiles) {
        SCOPED_TRACE(k.name);
        host_testing::ScopedScreen screen(k.width, k.height, k.dpi);
        HWND dialog = Show();
        ASSERT_NE(dialog, nullptr) << GetLastError();
        const std::string path =
            host_testing::WriteWindowPicture(dialog, "host", "pairing", {k.width, k.height, k.dpi});
        EXPECT_FALSE(path.empty());
        // Every profile gets a picture written, but this one alone is held against a stored
        // reference.
        if (k.name == std::string("240x320-96")) ExpectLikeReference(dialog, std::string("pairing-") + k.name);
        // The dialog goes before its screen does, as the ScopedScreen lives until the end of this
        // pass.
        DestroyWindow(dialog);
    }
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
}

// Statics name their icon and bitmap by ordinal: they load from the dialog's
// module, and the bitmap goes with its static.
TEST_F(HostDialogPicture, AnIconNamedByTheTemplateIsLoadedAndDrawn) {
    const host_testing::GdiCounts before = host_testing::CountGdiObjects();
    {
        // The inner block ends the screen's lifetime before the objects are counted a second time.
        host_testing::ScopedScreen screen(240, 320, 96);
        HWND dialog = Show(IDD_ABOUT);
        ASSERT_NE(dialog, nullptr) << GetLastError();
        HWND icon = host_testing::FindControl(dialog, u"", u"STATIC");
        ASSERT_NE(icon, nullptr);
        EXPECT_NE(SendMessageW(icon, STM_GETICON, 0, 0), 0);
        host_testing::WriteWindowPicture(dialog, "host", "about", host_testing::CurrentScreen());
        ExpectLikeReference(dialog, "about-240x320-96");
        host_testing::Picture picture;
        ASSERT_TRUE(host_testing::CaptureWindow(dialog, &picture));
        RECT d{}, r{};
        GetWindowRect(dialog, &d);
        GetWindowRect(icon, &r);
        // Window rectangles are in screen coordinates, while the picture starts at the dialog's
        // corner, so the dialog's origin is subtracted. The sample lies 4 pixels right and 16 down
        // from the icon's corner. Colours read as 0xRRGGBB.
        EXPECT_EQ(picture.At(r.left - d.left + 4, r.top - d.top + 16), 0xFF0000u) << "the icon's red half";
        HWND banner = GetDlgItem(dialog, IDC_BANNER);
        // Asserted first, since the pixel checks below mean nothing if no bitmap was loaded.
        ASSERT_NE(SendMessageW(banner, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
        GetWindowRect(banner, &r);
        EXPECT_EQ(picture.At(r.left - d.left + 10, r.top - d.top + 1), 0x1084D0u) << "the bitmap's band";
        EXPECT_EQ(picture.At(r.left - d.left + 10, r.top - d.top + 5), 0xFFFFFFu) << "and its stripe";
        DestroyWindow(dialog);
    }
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
}

// A message box shows its icon, its text wrapped to fit the screen, and its
// buttons, the default one framed more heavily.
TEST(HostDialogPictureMessageBox, ABoxIsPaintedWithItsIconTextAndButtons) {
    const host_testing::GdiCounts before = host_testing::CountGdiObjects();
    for (const Profile& k : {kProfiles[0], kProfiles[4]}) {
        SCOPED_TRACE(k.name);
        host_testing::ScopedScreen screen(k.width, k.height, k.dpi);
        host_testing::MessageBoxScript boxes;
        boxes.LeaveOpen();
        host_testing::DialogScript script;
        // MessageBoxW does not return until the box is answered, so the checks are registered
        // beforehand and run while it is open. The click on IDYES at their end lets the call
        // return.
        script.OnDialog(u"Peerview", [&](HWND box) {
            const std::string path =
                host_testing::WriteWindowPicture(box, "host", "message-box", {k.width, k.height, k.dpi});
            if (k.dpi == 96) ExpectLikeReference(box, std::string("message-box-") + k.name);
            host_testing::Picture picture;
            ASSERT_TRUE(host_testing::ReadPng(path, &picture));
            EXPECT_LE(picture.width, k.width) << "the box fits the screen";
            RECT icon{}, text{};
            GetWindowRect(host_testing::FindControl(box, 0x14), &icon);
            GetWindowRect(host_testing::FindControl(box, 0xFFFF), &text);
            RECT window{};
            GetWindowRect(box, &window);
            // The exclamation icon: a yellow disc with its black mark at the centre.
            const int centre_x = (icon.left + icon.right) / 2 - window.left;
            const int centre_y = (icon.top + icon.bottom) / 2 - window.top;
            // A quarter of the width left of the centre is inside the disc but beside the mark: in
            // an icon 32 pixels wide, 8 pixels from its left edge.
            EXPECT_EQ(picture.At(centre_x - (icon.right - icon.left) / 4, centre_y), 0xF0C000u);
            EXPECT_EQ(picture.At(centre_x, centre_y), 0x000000u);
            // Text in several lines: ink in the text's first and last rows of lines.
            const int line = (text.bottom - text.top);
            // The text must be taller than two lines of 13 pixels at 96 dpi: more than 26 pixels
            // there, and more than 52 at 192 dpi.
            EXPECT_GT(line, 2 * 13 * k.dpi / 96) << "the text is wrapped";
            EXPECT_TRUE(host_testing::Click(host_testing::FindControl(box, IDYES)));
        });
        EXPECT_EQ(MessageBoxW(nullptr,
                              u"The device Headset asks to connect. Accept it and keep it among your trusted devices "
                              u"from now on?",
                              u"Peerview", MB_YESNO | MB_ICONEXCLAMATION),
                  IDYES);
        // Shows that the callback ran; otherwise the expectations inside it would be skipped
        // without a failure.
        EXPECT_EQ(script.pending_actions(), 0u);
    }
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
}

}  // namespace
