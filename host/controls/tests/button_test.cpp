// Buttons: what a click does per type, check states, radio groups, images,
// owner drawing, colours and fonts.
#include <gtest/gtest.h>
#include <windows.h>

#include "host_testing/dialog_driver.h"
#include "host_testing/window_driver.h"

namespace {

using host_testing::DialogRig;
using host_testing::DialogTemplateWriter;

// Puts buttons in a small dialog, drives them by messages and simulated clicks, and compares their
// state, their answers and what the parent hears. Most tests build a dialog with a single button
// of id 100 and let the rig record the parent's messages. Where setup or a first paint would leave
// messages behind, the test clears the record before the step it measures. The table tests open a
// new dialog per row, so no state carries over from one style to the next.
DialogTemplateWriter OneButton(DWORD style) {
    DialogTemplateWriter w(WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 60, u"Buttons");
    w.Add(u"BUTTON", u"Press", 100, WS_VISIBLE | WS_TABSTOP | style, 5, 5, 50, 14);
    return w;
}

// One row of the click table: `before` is set with BM_SETCHECK, then a single BM_CLICK must leave
// `after`. `notifies` means exactly one BN_CLICKED, and false means no command at all.
struct ClickCase {
    const char* name;
    DWORD style;
    UINT before;
    UINT after;  // BM_GETCHECK after one click
    bool notifies;
};

// Notifying and checking are separate: a plain check box or radio button reports the click but
// stays unchecked, while the auto types also change themselves. A checked auto three-state button,
// for instance, goes on to indeterminate, and a checked auto radio button stays as it is.
TEST(HostControlButton, AClickPerTypeChecksAndNotifiesAsTheTypeSays) {
    const ClickCase cases[] = {
        {"push", BS_PUSHBUTTON, BST_UNCHECKED, BST_UNCHECKED, true},
        {"default push", BS_DEFPUSHBUTTON, BST_UNCHECKED, BST_UNCHECKED, true},
        {"check box (the parent checks it)", BS_CHECKBOX, BST_UNCHECKED, BST_UNCHECKED, true},
        {"auto check box", BS_AUTOCHECKBOX, BST_UNCHECKED, BST_CHECKED, true},
        {"auto check box, checked", BS_AUTOCHECKBOX, BST_CHECKED, BST_UNCHECKED, true},
        {"auto three-state", BS_AUTO3STATE, BST_CHECKED, BST_INDETERMINATE, true},
        {"radio (the parent checks it)", BS_RADIOBUTTON, BST_UNCHECKED, BST_UNCHECKED, true},
        {"auto radio", BS_AUTORADIOBUTTON, BST_UNCHECKED, BST_CHECKED, true},
        {"auto radio, checked stays checked", BS_AUTORADIOBUTTON, BST_CHECKED, BST_CHECKED, true},
        {"group box", BS_GROUPBOX, BST_UNCHECKED, BST_UNCHECKED, false},
        {"owner-drawn", BS_OWNERDRAW, BST_UNCHECKED, BST_UNCHECKED, true},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRig rig(OneButton(c.style));
        HWND button = rig.item(100);
        ASSERT_NE(button, nullptr);
        SendMessageW(button, BM_SETCHECK, c.before, 0);
        // Cleared after the check is set, so the commands compared below come from the click
        // alone.
        rig.Clear();
        SendMessageW(button, BM_CLICK, 0, 0);
        EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.after));
        const auto expected =
            c.notifies ? std::vector<std::pair<int, int>>{{100, BN_CLICKED}} : std::vector<std::pair<int, int>>{};
        // The whole list is compared, so a second BN_CLICKED or another notification fails the row
        // too.
        EXPECT_EQ(rig.Commands(), expected);
    }
}

// The value read back may differ from the value set. On an auto check box BST_INDETERMINATE (2)
// reads back as BST_CHECKED (1) but 7 reads back as 0, so clamping to the highest state would not
// pass.
TEST(HostControlButton, SetCheckKeepsToWhatTheTypeCanShow) {
    struct Case {
        DWORD style;
        WPARAM set;
        LRESULT got;
    } cases[] = {
        {BS_PUSHBUTTON, BST_CHECKED, BST_UNCHECKED},        // push buttons have no check
        {BS_AUTOCHECKBOX, BST_INDETERMINATE, BST_CHECKED},  // two states only
        {BS_3STATE, BST_INDETERMINATE, BST_INDETERMINATE}, {BS_AUTOCHECKBOX, 7, BST_UNCHECKED},  // nonsense clears it
        {BS_RADIOBUTTON, BST_CHECKED, BST_CHECKED},
    };
    for (const Case& c : cases) {
        DialogRig rig(OneButton(c.style));
        SendMessageW(rig.item(100), BM_SETCHECK, c.set, 0);
        EXPECT_EQ(SendMessageW(rig.item(100), BM_GETCHECK, 0, 0), c.got) << "style " << c.style;
        EXPECT_TRUE(rig.Commands().empty()) << "setting the check is not a click";
    }
}

// WS_GROUP on A and D splits the four buttons into A to C and D alone. Since all have the same
// parent and style, only that flag can keep D checked when C is clicked.
TEST(HostControlButton, AnAutoRadioClearsTheOthersOfItsGroupOnly) {
    DialogTemplateWriter w(WS_POPUP, 0, 0, 0, 100, 100, u"Radios");
    const DWORD radio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
    w.Add(u"BUTTON", u"A", 1, radio | WS_GROUP, 5, 5, 50, 10);
    w.Add(u"BUTTON", u"B", 2, radio, 5, 15, 50, 10);
    w.Add(u"BUTTON", u"C", 3, radio, 5, 25, 50, 10);
    w.Add(u"BUTTON", u"D", 4, radio | WS_GROUP, 5, 35, 50, 10);
    DialogRig rig(w);
    CheckRadioButton(rig.dialog(), 1, 3, 1);
    // D is checked by hand so that one button is on in both groups before the click.
    CheckDlgButton(rig.dialog(), 4, BST_CHECKED);
    ASSERT_TRUE(host_testing::Click(rig.item(3)));
    EXPECT_EQ(IsDlgButtonChecked(rig.dialog(), 1), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(rig.dialog(), 2), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(rig.dialog(), 3), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(rig.dialog(), 4), static_cast<UINT>(BST_CHECKED)) << "another group";
    // Here the caller names the range: ids 1 to 3 are cleared except 2, which is checked.
    EXPECT_TRUE(CheckRadioButton(rig.dialog(), 1, 3, 2));
    EXPECT_EQ(IsDlgButtonChecked(rig.dialog(), 2), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(rig.dialog(), 3), static_cast<UINT>(BST_UNCHECKED));
}

// Commands are never cleared in this test, so the counts add up: none after the release outside,
// two after the pointer and the space bar, and still two once the button is disabled.
TEST(HostControlButton, PointerAndSpaceBarClickOnlyWhenReleasedOverTheButton) {
    DialogRig rig(OneButton(BS_PUSHBUTTON));
    HWND button = rig.item(100);
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    // The press alone shows the button pushed; the click waits for the release.
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(500, 3));  // released outside
    EXPECT_TRUE(rig.Commands().empty());
    SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    SendMessageW(button, WM_KEYDOWN, VK_SPACE, 0);
    SendMessageW(button, WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(rig.Commands(), (std::vector<std::pair<int, int>>{{100, BN_CLICKED}, {100, BN_CLICKED}}));
    EnableWindow(button, FALSE);
    // Both ways in are tried on the disabled button: the simulated click reports failure, and
    // BM_CLICK sent straight to the control adds no command.
    EXPECT_FALSE(host_testing::Click(button));
    SendMessageW(button, BM_CLICK, 0, 0);
    EXPECT_EQ(rig.Commands().size(), 2u) << "a disabled button does not click";
}

TEST(HostControlButton, ImagesSwapAndAnswerOnlyForTheirType) {
    DialogRig rig(OneButton(BS_PUSHBUTTON | BS_BITMAP));
    HWND button = rig.item(100);
    // These handles name no real bitmaps; the test only checks that the same values come back.
    HANDLE first = reinterpret_cast<HANDLE>(0x1000);
    HANDLE second = reinterpret_cast<HANDLE>(0x2000);
    // The answer to BM_SETIMAGE is the image replaced, so the first call returns null and the
    // second returns `first`.
    EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(first)), 0);
    EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(second)),
              reinterpret_cast<LRESULT>(first));
    EXPECT_EQ(SendMessageW(button, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(second));
    EXPECT_EQ(SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0), 0);
    // Zero here means refusal, not an empty slot: the button still holds `second`, which an
    // accepted swap would have returned.
    EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, 9, reinterpret_cast<LPARAM>(first)), 0) << "no such image type";
}

TEST(HostControlButton, AnOwnerDrawnButtonAsksItsParentToDrawItsState) {
    DialogRig rig(OneButton(BS_OWNERDRAW));
    HWND button = rig.item(100);
    // The first paint also asks the parent to draw, so it is drained and cleared before the state
    // changes.
    host_testing::PumpUntilIdle();
    rig.Clear();
    SendMessageW(button, BM_SETSTATE, TRUE, 0);
    host_testing::PumpUntilIdle();
    const auto notes = rig.notes();
    ASSERT_FALSE(notes.empty());
    // Only the last message is examined, so others may come before it. Its wParam is the control's
    // id.
    EXPECT_EQ(notes.back().message, static_cast<UINT>(WM_DRAWITEM));
    EXPECT_EQ(notes.back().wParam, 100u);
    // The structure lived only for the call; its contents were checked by
    // the control's state instead.
    EXPECT_EQ(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
}

// Check boxes and group boxes ask with the static's colour message, and only the push button asks
// with the button's. A parent that colours by message depends on this split.
TEST(HostControlButton, PaintingAsksTheParentForColoursByKind) {
    struct Case {
        DWORD style;
        UINT message;
    } cases[] = {
        {BS_PUSHBUTTON, WM_CTLCOLORBTN}, {BS_AUTOCHECKBOX, WM_CTLCOLORSTATIC}, {BS_GROUPBOX, WM_CTLCOLORSTATIC}};
    for (const Case& c : cases) {
        DialogRig rig(OneButton(c.style));
        host_testing::PumpUntilIdle();
        rig.Clear();
        InvalidateRect(rig.item(100), nullptr, TRUE);
        host_testing::PumpUntilIdle();
        const auto notes = rig.notes();
        // Exactly one message is allowed for one repaint, which is why the first paint was drained
        // before the record was cleared.
        ASSERT_EQ(notes.size(), 1u) << "style " << c.style;
        EXPECT_EQ(notes[0].message, c.message);
        EXPECT_EQ(notes[0].lParam, reinterpret_cast<LPARAM>(rig.item(100)));
    }
}

// The dialog manager reads these codes to find and move the default button and to handle radio
// groups. A group box answers as a static, so it is not taken for something to press.
TEST(HostControlButton, DialogCodesTellTheDialogManagerWhatEachButtonIs) {
    struct Case {
        DWORD style;
        LRESULT code;
    } cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_AUTOCHECKBOX, DLGC_BUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    for (const Case& c : cases) {
        DialogRig rig(OneButton(c.style));
        EXPECT_EQ(SendMessageW(rig.item(100), WM_GETDLGCODE, 0, 0), c.code) << "style " << c.style;
    }
}

TEST(HostControlButton, FontsAreKeptPerControl) {
    DialogRig rig(OneButton(BS_PUSHBUTTON));
    HFONT font = reinterpret_cast<HFONT>(0x4444);
    // FALSE asks for no redraw, and the made-up font handle is only read back.
    SendMessageW(rig.item(100), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    EXPECT_EQ(SendMessageW(rig.item(100), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
}

}  // namespace
