// NrvnPocketSample, a program on the framework's Pocket PC build, started as
// the device starts it: the user types a note, turns the screen in the
// middle of it (the dialog takes the other shape's layout and keeps what was
// typed and chosen), taps the title bar's help icon and saves with Done.
// Pictures: <build>/pictures/NrvnPocketSample/note-<W>x<H>@<dpi>.png at each
// handheld screen, note-turned-<W>x<H>@<dpi>.png after a turn.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "framework_test_support.h"
#include "host_testing/device.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/dialog_layout.h"
#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"
#include "host_testing/shell_driver.h"
#include "host_testing/window_driver.h"
#include "pocket_ids.h"

namespace {

using host_testing::ControlText;
using host_testing::FindControl;

DWORD RunPocketSample() { return framework_test::RunProgram(u"NrvnPocketSample.exe", u""); }

// The control's rectangle in its dialog's client area.
RECT InDialog(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

POINT DialogUnitsAt(HWND dialog, int x, int y) {
    RECT rect{x, y, x, y};
    MapDialogRect(dialog, &rect);
    return POINT{rect.left, rect.top};
}

class FrameworkPocketPcSample : public ::testing::Test {
protected:
    host_testing::TempDeviceRoot root_;
};

TEST_F(FrameworkPocketPcSample, TheNoteIsPicturedWholeAtEachScreenProfile) {
    for (const host_testing::ScreenProfile& profile : host_testing::HandheldScreens()) {
        host_testing::ScopedScreen screen(profile);
        SCOPED_TRACE(host_testing::ProfileName(profile));
        host_testing::DialogScript script;
        script.OnDialog(u"Note", [&](HWND note) {
            EXPECT_EQ(host_testing::LayoutFaults(note), std::vector<std::string>{});
            EXPECT_FALSE(host_testing::WriteWindowPicture(note, "NrvnPocketSample", "note", profile).empty());
            EXPECT_TRUE(host_testing::PressCaptionOk(note));
        });
        RunPocketSample();
        EXPECT_EQ(script.pending_actions(), 0u);
    }
}

TEST_F(FrameworkPocketPcSample, ANoteTypedBeforeTheScreenTurnsIsKeptInTheNewLayout) {
    for (const auto& [width, height, dpi] : {std::tuple{240, 320, 96}, std::tuple{480, 640, 192}}) {
        host_testing::ScopedScreen screen(width, height, dpi);
        const host_testing::ScreenProfile turned{height, width, dpi};
        SCOPED_TRACE(host_testing::ProfileName(host_testing::CurrentScreen()));
        const int screen_dpi = dpi;  // a structured binding cannot be captured by the lambda below
        host_testing::ClearShellHistory();
        host_testing::ScriptLaunch(u"peghelp.exe", ERROR_SUCCESS);
        host_testing::DialogScript script;
        script.OnDialog(u"Note", [&](HWND note) {
            EXPECT_TRUE(host_testing::Type(FindControl(note, IDC_SUBJECT), u"Shopping"));
            EXPECT_TRUE(host_testing::Type(FindControl(note, IDC_NOTE), u"Milk, bread"));
            EXPECT_TRUE(host_testing::Choose(FindControl(note, IDC_FOLDER), u"Personal"));
            POINT portrait = DialogUnitsAt(note, 4, 96);
            EXPECT_EQ(InDialog(FindControl(note, IDC_NOTE)).left, portrait.x);
            EXPECT_EQ(InDialog(FindControl(note, IDC_NOTE)).top, portrait.y);

            host_testing::RotateScreen();
            host_testing::PumpUntilIdle();
            POINT landscape = DialogUnitsAt(note, 70, 36);
            EXPECT_EQ(InDialog(FindControl(note, IDC_NOTE)).left, landscape.x);
            EXPECT_EQ(InDialog(FindControl(note, IDC_NOTE)).top, landscape.y);
            EXPECT_EQ(ControlText(FindControl(note, IDC_SUBJECT)), u"Shopping");
            EXPECT_EQ(ControlText(FindControl(note, IDC_NOTE)), u"Milk, bread");
            EXPECT_EQ(host_testing::Selection(FindControl(note, IDC_FOLDER)), 2);
            EXPECT_FALSE(host_testing::WriteWindowPicture(note, "NrvnPocketSample", "note-turned", turned).empty());

            // The labels, which share one id, each take their own place.
            POINT subject_label = DialogUnitsAt(note, 4, 22);
            POINT folder_label = DialogUnitsAt(note, 4, 36);
            EXPECT_EQ(InDialog(FindControl(note, u"Subject", u"static")).top, subject_label.y);
            EXPECT_EQ(InDialog(FindControl(note, u"Folder", u"static")).top, folder_label.y);

            // The help icon at the title bar's right end, measured from the screen's edge.
            int screen_width = GetSystemMetrics(SM_CXSCREEN);
            if (screen_dpi > 96) {
                host_testing::Tap(note, screen_width - 25, 26);
            } else {
                host_testing::Tap(note, screen_width - 14, 13);
            }
            host_testing::PumpUntilIdle();
            EXPECT_TRUE(host_testing::PressCaptionOk(note));
        });
        EXPECT_EQ(RunPocketSample(), 2u) << "saved to the third folder";
        EXPECT_EQ(script.pending_actions(), 0u);
        auto launches = host_testing::ShellHistory().launches;
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0].parameters, u"file:\\Windows\\NrvnPocketSample.htm#Notes");
    }
}

}  // namespace
