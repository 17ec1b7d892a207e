// The dialog manager's keys: Tab and Shift+Tab through the tab stops,
// arrows within a group, Enter for the default or focused button, Escape
// for Cancel, and controls that keep keys for themselves.
#include <gtest/gtest.h>
#include <windows.h>

#include "host_testing/dialog_driver.h"
#include "host_testing/window_driver.h"

namespace {

using host_testing::DialogRig;
using host_testing::DialogTemplateWriter;
using host_testing::kButtonClass;
using host_testing::kEditClass;
using host_testing::kStaticClass;
using Commands = std::vector<std::pair<int, int>>;

enum : int { kEdit = 11, kCheck = 12, kRadioA = 13, kRadioB = 14, kRadioC = 15, kHidden = 16, kNotes = 17 };

// Builds the one panel every test here uses. The order of the add calls is the tab order, and each
// WS_GROUP starts a new arrow-key group, so moving a line changes what Tab and the arrows are
// expected to reach.
DialogTemplateWriter Panel() {
    DialogTemplateWriter w(WS_POPUP | WS_CAPTION, 0, 0, 0, 160, 120, u"Keys");
    auto add = [&](DWORD style, int id, WORD cls, const char16_t* text) {
        // The row is derived from the id, so kEdit sits at y 66 and kCheck at y 72. Position plays
        // no part in navigation; only the order of creation does.
        w.Add(cls, text, static_cast<DWORD>(id), style, 5, static_cast<short>(id * 6), 60, 10);
    };
    const DWORD visible = WS_VISIBLE;
    add(visible, 10, kStaticClass, u"Label");
    add(visible | WS_TABSTOP | WS_BORDER, kEdit, kEditClass, u"text");
    add(visible | WS_TABSTOP | BS_AUTOCHECKBOX, kCheck, kButtonClass, u"Check");
    // A starts the radio group and the WS_GROUP on OK ends it, so the group is A, B and C. Only A
    // is a tab stop, which makes Tab leave for OK after one stop.
    add(visible | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, kRadioA, kButtonClass, u"A");
    add(visible | BS_AUTORADIOBUTTON, kRadioB, kButtonClass, u"B");
    add(visible | WS_DISABLED | BS_AUTORADIOBUTTON, kRadioC, kButtonClass, u"C");
    add(visible | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK, kButtonClass, u"OK");
    add(visible | WS_TABSTOP, IDCANCEL, kButtonClass, u"Cancel");
    // A tab stop without WS_VISIBLE: Tab has to step over it on the way from Cancel to the notes.
    add(WS_TABSTOP, kHidden, kButtonClass, u"Hidden");
    add(visible | WS_TABSTOP | WS_GROUP | ES_MULTILINE | ES_WANTRETURN, kNotes, kEditClass, u"");
    return w;
}

// Hands a key press for the focused control straight to IsDialogMessageW and returns whether the
// dialog took it. The pump afterwards lets follow-up messages arrive before the caller looks at
// focus or commands.
BOOL Key(HWND dialog, UINT vk) {
    MSG msg{GetFocus(), WM_KEYDOWN, vk, 1, 0, {}};
    BOOL taken = IsDialogMessageW(dialog, &msg);
    host_testing::PumpUntilIdle();
    return taken;
}

int FocusId() { return GetDlgCtrlID(GetFocus()); }

TEST(HostDialogKeys, TabVisitsTabStopsThatAreVisibleAndEnabled) {
    DialogRig rig(Panel());
    ASSERT_EQ(FocusId(), kEdit);
    // The label and B have no tab stop, C is disabled and the hidden button is invisible, so none
    // of them appear. The last entry is the wrap from the notes to the first edit.
    const int forward[] = {kCheck, kRadioA, IDOK, IDCANCEL, kNotes, kEdit};
    for (int id : forward) {
        EXPECT_TRUE(Key(rig.dialog(), VK_TAB));
        EXPECT_EQ(FocusId(), id);
    }
    // The key message says nothing about Shift, so it must be held as key state before Tab is
    // sent.
    host_testing::KeyHeld shift(VK_SHIFT);
    EXPECT_TRUE(Key(rig.dialog(), VK_TAB));
    EXPECT_EQ(FocusId(), kNotes) << "Shift+Tab goes back, wrapping";
    // With no starting control the search begins at an end: forward gives the first tab stop,
    // backward the last.
    EXPECT_EQ(GetNextDlgTabItem(rig.dialog(), nullptr, FALSE), rig.item(kEdit));
    EXPECT_EQ(GetNextDlgTabItem(rig.dialog(), nullptr, TRUE), rig.item(kNotes));
}

TEST(HostDialogKeys, ArrowsMoveWithinTheGroupAndCheckAutoRadios) {
    DialogRig rig(Panel());
    SetFocus(rig.item(kRadioA));
    EXPECT_TRUE(Key(rig.dialog(), VK_DOWN));
    EXPECT_EQ(FocusId(), kRadioB);
    EXPECT_EQ(IsDlgButtonChecked(rig.dialog(), kRadioB), static_cast<UINT>(BST_CHECKED));
    EXPECT_TRUE(Key(rig.dialog(), VK_DOWN));
    EXPECT_EQ(FocusId(), kRadioA) << "the disabled C is skipped and the group wraps";
    EXPECT_EQ(IsDlgButtonChecked(rig.dialog(), kRadioB), static_cast<UINT>(BST_UNCHECKED));
    // Going backward from A wraps to the end of the group and passes the disabled C, which leaves
    // B.
    EXPECT_EQ(GetNextDlgGroupItem(rig.dialog(), rig.item(kRadioA), TRUE), rig.item(kRadioB));
    SetFocus(rig.item(kEdit));
    // Fails only if the key was taken and the focus also moved, so either return value is accepted
    // while the edit keeps the focus.
    EXPECT_FALSE(Key(rig.dialog(), VK_LEFT) && FocusId() != kEdit) << "an edit keeps its arrows";
    EXPECT_EQ(FocusId(), kEdit);
}

TEST(HostDialogKeys, EnterAndEscapeChooseButtons) {
    struct Case {
        const char* name;
        int focus;
        UINT vk;
        bool disable_cancel;
        // The expected id and notification pairs, compared whole and in order; an empty list means
        // that no button was clicked.
        Commands commands;
    } cases[] = {
        {"Enter in an edit: the default button", kEdit, VK_RETURN, false, {{IDOK, BN_CLICKED}}},
        {"Enter on a push button: that button", IDCANCEL, VK_RETURN, false, {{IDCANCEL, BN_CLICKED}}},
        {"Escape: Cancel", kCheck, VK_ESCAPE, false, {{IDCANCEL, BN_CLICKED}}},
        {"Escape with Cancel disabled: nothing", kCheck, VK_ESCAPE, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRig rig(Panel());
        if (c.disable_cancel) EnableWindow(rig.item(IDCANCEL), FALSE);
        SetFocus(rig.item(c.focus));
        // Drops what setting the focus recorded, so that the commands checked below come from the
        // key alone.
        rig.Clear();
        EXPECT_TRUE(Key(rig.dialog(), c.vk));
        Commands commands;
        for (auto command : rig.Commands()) {
            if (command.second == BN_CLICKED) commands.push_back(command);
        }
        EXPECT_EQ(commands, c.commands);
    }
}

TEST(HostDialogKeys, AMultiLineEditThatWantsReturnKeepsEnter) {
    DialogRig rig(Panel());
    SetFocus(rig.item(kNotes));
    rig.Clear();
    EXPECT_TRUE(Key(rig.dialog(), VK_RETURN));
    // Whatever the key left in the queue goes through IsDialogMessageW, as in a real dialog loop,
    // before the text is read.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) IsDialogMessageW(rig.dialog(), &msg);
    EXPECT_EQ(host_testing::ControlText(rig.item(kNotes)), u"\r\n");
    for (auto command : rig.Commands()) EXPECT_NE(command.second, BN_CLICKED);
}

TEST(HostDialogKeys, NextDlgCtlMovesTheFocusAsTabDoesOrToAControl) {
    DialogRig rig(Panel());
    // With a FALSE lParam, wParam is a direction: zero for the next tab stop, nonzero for the
    // previous. With TRUE it is the handle of the control to focus.
    SendMessageW(rig.dialog(), WM_NEXTDLGCTL, 0, FALSE);
    EXPECT_EQ(FocusId(), kCheck);
    SendMessageW(rig.dialog(), WM_NEXTDLGCTL, 1, FALSE);
    EXPECT_EQ(FocusId(), kEdit);
    SendMessageW(rig.dialog(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(rig.item(IDCANCEL)), TRUE);
    EXPECT_EQ(FocusId(), IDCANCEL);
}

TEST(HostDialogKeys, MessagesForOtherWindowsAreNotTheDialogs) {
    DialogRig rig(Panel());
    DialogRig other(Panel());
    // Both dialogs come from the same template, so only the window the message is addressed to
    // tells them apart.
    MSG msg{other.item(kEdit), WM_KEYDOWN, VK_TAB, 1, 0, {}};
    EXPECT_FALSE(IsDialogMessageW(rig.dialog(), &msg));
    EXPECT_FALSE(IsDialogMessageW(rig.dialog(), nullptr));
}

}  // namespace
