// The Pocket PC build's dialogs: the shape's template only, full screen
// through the shell with a menu bar, the hidden input-panel and tab
// controls, the title bar and its help tap, and a new layout from the other
// shape's template when the screen turns, keeping what the user entered
// (pictures in <build>/pictures/framework/pocketpc-<profile>.png).
#include <aygshell.h>

#include <string>

#include "fixture_ids.h"
#include "framework_test_support.h"
#include "host_testing/common_controls_driver.h"
#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"
#include "host_testing/shell_driver.h"
#include "host_testing/window_driver.h"

namespace {

using framework_test::ClientPixel;
using framework_test::ClientRectOf;
using framework_test::DialogUnits;
using framework_test::FrameworkTest;
using framework_test::ProcScript;
using framework_test::RunDialog;
using host_testing::ControlText;
using host_testing::ScopedScreen;

// Where each layout of "POCKET" puts the edit box and the list (dialog units).
struct Layout {
    int edit_x, edit_y, list_x, list_y;
};
// All four values differ between the two shapes, so a dialog still in its old layout cannot pass
// ExpectLayout for the new one.
constexpr Layout kPortrait{4, 40, 4, 60};
constexpr Layout kLandscape{60, 22, 110, 40};

// Only the places differ between the shapes: the edit box is 100 by 12 dialog units and the list
// 60 by 40 in both, so those sizes are written here and not in Layout. Both sides of each
// comparison are pixels in the dialog's client area.
void ExpectLayout(HWND dialog, const Layout& layout) {
    RECT edit = DialogUnits(dialog, layout.edit_x, layout.edit_y, 100, 12);
    RECT list = DialogUnits(dialog, layout.list_x, layout.list_y, 60, 40);
    RECT edit_now = ClientRectOf(GetDlgItem(dialog, IDC_EDIT));
    RECT list_now = ClientRectOf(GetDlgItem(dialog, IDC_POCKET_LIST));
    EXPECT_TRUE(EqualRect(&edit, &edit_now)) << "edit at " << edit_now.left << "," << edit_now.top;
    // A list box keeps its height to whole items: its place and width are the template's.
    EXPECT_EQ(list_now.left, list.left);
    EXPECT_EQ(list_now.top, list.top);
    EXPECT_EQ(list_now.right, list.right);
}

// The buffer starts zeroed, so a null window gives an empty string and a failed comparison instead
// of garbage.
std::u16string ClassOf(HWND window) {
    WCHAR name[32] = {};
    GetClassNameW(window, name, 32);
    return name;
}

class FrameworkPocketPc : public FrameworkTest {
protected:
    // Call it before RunDialog: the help file is given when the program starts, not to a dialog.
    void WithHelpFile() { RestartProgram(u"\\Windows\\Inbox.htm", 1); }
};

TEST_F(FrameworkPocketPc, OpensFullScreenFromItsShapesTemplateWithAMenuBarAndDone) {
    ScopedScreen screen(240, 320);
    ProcScript script;
    int result = RunDialog(resources(), u"POCKET", &script, [](HWND dialog) {
        // The text of IDC_VARIANT names the template that was loaded: "P" for portrait, "L" for
        // landscape, "S" for square. The other tests read it in the same way.
        EXPECT_EQ(ControlText(GetDlgItem(dialog, IDC_VARIANT)), u"P");
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        RECT frame{};
        GetWindowRect(dialog, &frame);
        // Left, top and right must match the work area. The bottom is not compared, so the
        // dialog's height is not fixed by this test.
        EXPECT_EQ(frame.left, work.left);
        EXPECT_EQ(frame.top, work.top);
        EXPECT_EQ(frame.right, work.right);
        EXPECT_NE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_CAPTIONOKBTN, 0) << "the Done button";
        NrvnPageRecord* record = framework_test::RecordOf(dialog);
        // An ASSERT leaves only this callback, not the test, but it does keep the lines below from
        // reading through a null record.
        ASSERT_NE(record, nullptr);
        EXPECT_NE(record->hwndCommandBar, nullptr);
        EXPECT_EQ(SHFindMenuBar(dialog), record->hwndCommandBar);
        EXPECT_EQ(ClassOf(record->hwndExtra[0]), u"SIPPREF");
        EXPECT_EQ(ClassOf(record->hwndExtra[1]), u"SysTabControl32");
        EXPECT_FALSE(IsWindowVisible(record->hwndExtra[0]));
        EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, IDC_VARIANT), GWL_STYLE) & WS_TABSTOP, 0) << "bold instead";
        // Ends the dialog with a result of its own, which the check after RunDialog looks for. A
        // callback that does not do this gets 0, as the NOWIDE case below expects.
        EndDialog(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(FrameworkPocketPc, AMissingVariantIsNotRetried) {
    ScopedScreen screen(320, 240);
    ProcScript script;
    // 320 by 240 is wider than tall, so "PORTRAIT" is looked up as "PORTRAIT_L". That template is
    // missing: the call gives -1 and a single box reports the full name with 1814,
    // ERROR_RESOURCE_NAME_NOT_FOUND. A second box would mean that another variant had been tried.
    EXPECT_EQ(RunDialog(resources(), u"PORTRAIT", &script, nullptr), -1);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text, u"Attempted to open dialog resource PORTRAIT_L, but failed with error 1814.");
    ScopedScreen wide(640, 480);
    // At 640 by 480 the landscape template is still the one expected, and the dialog opens without
    // trouble, hence 0 and not -1.
    EXPECT_EQ(RunDialog(resources(), u"NOWIDE", &script,
                        [](HWND dialog) {
                            EXPECT_EQ(ControlText(GetDlgItem(dialog, IDC_VARIANT)), u"L") << "never the wide variant";
                        }),
              0);
}

TEST_F(FrameworkPocketPc, TurningTheScreenLaysTheDialogOutFromTheOtherTemplateKeepingWhatWasTyped) {
    ScopedScreen screen(240, 320);
    ProcScript script;
    int sizes = 0;
    // Counts the NRVNM_SIZE messages that reach the dialog's procedure. It is set before RunDialog
    // so that none is missed.
    script.on_message = [&](HWND, UINT message, WPARAM, LPARAM) { sizes += message == NRVNM_SIZE ? 1 : 0; };
    RunDialog(resources(), u"POCKET", &script, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_POCKET_LIST);
        for (const char16_t* item : {u"Inbox", u"Sent", u"Drafts"}) {
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
        EXPECT_TRUE(host_testing::Type(GetDlgItem(dialog, IDC_EDIT), u"Meet at noon"));
        // "Drafts" is the third item added, so its index is 2. The check after the turn relies on
        // the list keeping the order in which items were added.
        EXPECT_TRUE(host_testing::Choose(list, u"Drafts"));
        ExpectLayout(dialog, kPortrait);
        EXPECT_FALSE(
            host_testing::WriteWindowPicture(dialog, "framework", "pocketpc", host_testing::CurrentScreen()).empty());

        // The screen goes from 240 by 320 to 320 by 240. The messages this causes must be pumped
        // before the layout is read, or the old places would still be seen.
        host_testing::RotateScreen();
        host_testing::PumpUntilIdle();
        // At least one, not exactly one: the test does not depend on how many size messages a turn
        // brings.
        EXPECT_GE(sizes, 1);
        ExpectLayout(dialog, kLandscape);
        EXPECT_EQ(ControlText(GetDlgItem(dialog, IDC_EDIT)), u"Meet at noon");
        EXPECT_EQ(host_testing::Selection(list), 2);
        EXPECT_EQ(ControlText(GetDlgItem(dialog, IDC_VARIANT)), u"P") << "texts stay; only places change";
        EXPECT_FALSE(
            host_testing::WriteWindowPicture(dialog, "framework", "pocketpc", host_testing::CurrentScreen()).empty());

        // Turning back must give exactly the first layout again, which shows that places are taken
        // from the template each time and do not drift from turn to turn.
        host_testing::RotateScreen();
        host_testing::PumpUntilIdle();
        ExpectLayout(dialog, kPortrait);
        EXPECT_EQ(ControlText(GetDlgItem(dialog, IDC_EDIT)), u"Meet at noon");
    });
}

TEST_F(FrameworkPocketPc, ADialogThatAsksForNoLayoutKeepsItsPlacesAndHearsNoSize) {
    ScopedScreen screen(240, 320);
    ProcScript script;
    // The script answers this message with 1 on the dialog's behalf. The answer has to be in place
    // before the dialog opens.
    script.answers[NRVNM_NOAUTOLAYOUT] = 1;
    int sizes = 0;
    script.on_message = [&](HWND, UINT message, WPARAM, LPARAM) { sizes += message == NRVNM_SIZE ? 1 : 0; };
    RunDialog(resources(), u"POCKET", &script, [&](HWND dialog) {
        host_testing::RotateScreen();
        host_testing::PumpUntilIdle();
        ExpectLayout(dialog, kPortrait);
    });
    // Checked after the dialog has closed, so it covers the dialog's whole life and not just the
    // turn.
    EXPECT_EQ(sizes, 0);
}

TEST_F(FrameworkPocketPc, ASquareScreenHasOneLayout) {
    ScopedScreen screen(240, 240);
    ProcScript script;
    RunDialog(resources(), u"POCKET", &script, [&](HWND dialog) {
        EXPECT_EQ(ControlText(GetDlgItem(dialog, IDC_VARIANT)), u"S");
        RECT before = ClientRectOf(GetDlgItem(dialog, IDC_POCKET_LIST));
        // A client area of 240 by 214 is wider than tall although the screen is square. The size
        // message must not be taken for a turn to landscape, so the list has to stay where it was.
        // SendMessageW returns once the message is handled, so no pumping is needed.
        SendMessageW(dialog, WM_SIZE, SIZE_RESTORED, MAKELPARAM(240, 214));
        RECT after = ClientRectOf(GetDlgItem(dialog, IDC_POCKET_LIST));
        EXPECT_TRUE(EqualRect(&before, &after));
    });
}

TEST_F(FrameworkPocketPc, TheTitleBarsHelpIconOpensHelpWhenTapped) {
    WithHelpFile();
    ScopedScreen screen(240, 320);
    // Emptied first, so that the count of launches below holds only what this dialog started.
    host_testing::ClearShellHistory();
    host_testing::ScriptLaunch(u"peghelp.exe", ERROR_SUCCESS);
    ProcScript script;
    RunDialog(resources(), u"POCKET", &script, [](HWND dialog) {
        EXPECT_FALSE(
            host_testing::WriteWindowPicture(dialog, "framework", "pocketpc-help", host_testing::CurrentScreen())
                .empty());
        // The same point, 226 across and 13 down, is sampled here and tapped below: the pixel
        // shows that the icon is drawn there, the launch that it answers.
        EXPECT_EQ(ClientPixel(dialog, 240 - 14, 13), RGB(0, 150, 60)) << "the help icon";
        EXPECT_EQ(ClientPixel(dialog, 12, 12), RGB(0, 90, 200)) << "the title icon";
        host_testing::Tap(dialog, 240 - 14, 13);
        host_testing::PumpUntilIdle();
    });
    auto launches = host_testing::ShellHistory().launches;
    ASSERT_EQ(launches.size(), 1u);
    // The parameters join the help file given at the start and the topic: "file:", the path, "#"
    // and then "Inbox".
    EXPECT_EQ(launches[0].parameters, u"file:\\Windows\\Inbox.htm#Inbox");
}

TEST_F(FrameworkPocketPc, WithoutAHelpFileTheCornerIsNoHelpIcon) {
    ScopedScreen screen(240, 320);
    host_testing::ClearShellHistory();
    ProcScript script;
    RunDialog(resources(), u"POCKET", &script, [](HWND dialog) {
        // The corner is plain white, and a tap on it must do nothing: no help program is launched,
        // and the dialog's procedure never hears WM_HELP.
        EXPECT_EQ(ClientPixel(dialog, 240 - 14, 13), RGB(255, 255, 255));
        host_testing::Tap(dialog, 240 - 14, 13);
        host_testing::PumpUntilIdle();
    });
    EXPECT_TRUE(host_testing::ShellHistory().launches.empty());
    // The cast gives both sides the same unsigned type; WM_HELP alone is a signed constant, and
    // the macro would compare the two with mixed signs.
    for (UINT message : script.messages) EXPECT_NE(message, static_cast<UINT>(WM_HELP));
}

TEST_F(FrameworkPocketPc, ADialogWithItsOwnBarGetsTheWhiteBandButNoTitleBar) {
    // With a help file present, a missing help icon can only come from the answer to
    // NRVNM_HASCOMMANDBAR below.
    WithHelpFile();
    ScopedScreen screen(240, 320);
    host_testing::ClearShellHistory();
    ProcScript script;
    script.answers[NRVNM_HASCOMMANDBAR] = 1;
    RunDialog(resources(), u"POCKET", &script, [](HWND dialog) {
        EXPECT_EQ(ClientPixel(dialog, 12, 12), RGB(255, 255, 255)) << "no title icon";
        EXPECT_EQ(ClientPixel(dialog, 240 - 14, 13), RGB(255, 255, 255)) << "no help icon";
        // 30 pixels down is already below the white band, so the page's own colour shows again.
        EXPECT_EQ(ClientPixel(dialog, 120, 30), GetSysColor(COLOR_STATIC)) << "the page colour below the band";
        host_testing::Tap(dialog, 240 - 14, 13);
        host_testing::PumpUntilIdle();
    });
    EXPECT_TRUE(host_testing::ShellHistory().launches.empty());
}

TEST_F(FrameworkPocketPc, AButtonMadeAfterInitialisationTurnsBoldAtThePaint) {
    ScopedScreen screen(240, 320);
    ProcScript script;
    RunDialog(resources(), u"POCKET", &script, [](HWND dialog) {
        // Made in the callback, when the dialog is already initialised, so the pass over the
        // controls at initialisation cannot have seen it. For a child window the menu argument
        // carries the control's id, here 1050.
        HWND late = CreateWindowExW(0, u"BUTTON", u"Later", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 4, 200, 60, 20,
                                    dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(1050)), nullptr, nullptr);
        // 0 means that no font has been set and the button would draw in the system font.
        EXPECT_EQ(SendMessageW(late, WM_GETFONT, 0, 0), 0);
        // UpdateWindow sends the paint message at once instead of leaving it in the queue, so the
        // font can be read on the next line.
        InvalidateRect(dialog, nullptr, TRUE);
        UpdateWindow(dialog);
        // It must be the very handle in the dialog's record, not another font that looks the same.
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(late, WM_GETFONT, 0, 0)),
                  framework_test::RecordOf(dialog)->hBoldFont);
    });
}

TEST_F(FrameworkPocketPc, AtTwiceTheResolutionABitmapStaticTakesItsHighResolutionPicture) {
    struct Case {
        DWORD high_id;
        LONG width;
        LONG height;
    };
    // The first case names a high-resolution picture and takes its size, 40 by 20. The second has
    // 0, no such picture, and is expected at 32 by 16.
    for (const Case& c : {Case{IDB_POCKET_PICTURE_HI, 40, 20}, Case{0, 32, 16}}) {
        // Made anew for each case, because the callback turns the screen. The restart comes after
        // it so that the program starts at 192 dots per inch.
        ScopedScreen screen(480, 640, 192);
        RestartProgram();
        SCOPED_TRACE(c.high_id);
        ProcScript script;
        // The id has to be on the control during initialisation, before the turn lays the dialog
        // out.
        script.on_init = [&](HWND dialog) { Nrvn_SetItemData(dialog, IDC_POCKET_PICTURE, c.high_id); };
        RunDialog(resources(), u"POCKET", &script, [&](HWND dialog) {
            host_testing::RotateScreen();
            host_testing::PumpUntilIdle();
            RECT picture = ClientRectOf(GetDlgItem(dialog, IDC_POCKET_PICTURE));
            EXPECT_EQ(picture.right - picture.left, c.width);
            EXPECT_EQ(picture.bottom - picture.top, c.height);
            // Only the left and top of this rectangle are used: the place comes from the template,
            // the size from the picture.
            RECT expected = DialogUnits(dialog, 4, 70, 16, 8);
            EXPECT_EQ(picture.left, expected.left);
            EXPECT_EQ(picture.top, expected.top);
            if (c.high_id != 0) {
                EXPECT_FALSE(
                    host_testing::WriteWindowPicture(dialog, "framework", "pocketpc", host_testing::CurrentScreen())
                        .empty());
            }
        });
    }
}

TEST_F(FrameworkPocketPc, ARunLeavesNoDrawingObjectsBehind) {
    WithHelpFile();
    ScopedScreen screen(480, 640, 192);
    RestartProgram();
    // Counted after the restart, so that whatever the program makes once at its start is part of
    // the baseline.
    auto before = host_testing::CountGdiObjects();
    ProcScript script;
    RunDialog(resources(), u"POCKET", &script, [](HWND dialog) {
        // One turn and one full repaint, so that both the new layout and the drawing get a chance
        // to leave something behind. The second count is taken when the dialog is gone.
        host_testing::RotateScreen();
        host_testing::PumpUntilIdle();
        InvalidateRect(dialog, nullptr, TRUE);
        UpdateWindow(dialog);
    });
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
}

}  // namespace
