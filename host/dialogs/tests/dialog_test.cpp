// Dialogs: geometry in dialog units, WM_INITDIALOG's focus and lParam,
// DWL_MSGRESULT, closing, the default button and the caption buttons.
#include <gtest/gtest.h>
#include <windows.h>

#include "gdi/gdi_services.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/gdi.h"
#include "host_testing/window_driver.h"
#include "window/dialog_hooks.h"

namespace {

using host_testing::DialogRig;
using host_testing::DialogTemplate;
using host_testing::DialogTemplateWriter;
using host_testing::kButtonClass;
using host_testing::kEditClass;
using host_testing::kStaticClass;

// WS_VISIBLE is left out, so a test that needs the dialog shown from the start adds it.
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION;

// The form most tests share. Controls take the tab order in which they are added, and the label
// has no WS_TABSTOP, so the edit (11) is the first stop, before OK and Cancel. Tests also rely on
// its text having six characters.
DialogTemplateWriter Form() {
    DialogTemplateWriter w(kPopup, 0, 10, 20, 120, 64, u"Form");
    w.Add(kStaticClass, u"Name:", 10, WS_VISIBLE, 4, 4, 40, 8);
    w.Add(kEditClass, u"Pocket", 11, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 48, 4, 60, 12);
    w.Add(kButtonClass, u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 8, 40, 40, 14);
    w.Add(kButtonClass, u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 56, 40, 40, 14);
    return w;
}

// Dialog units to pixels, rounded to the nearest as MulDiv rounds.
int Px(int value, int units, int per) { return (value * units + per / 2) / per; }

// The control's window rectangle in its parent's client coordinates, found by subtracting the
// screen position of the parent's client origin. That makes it comparable with template positions
// converted by Px.
RECT ClientRectOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    POINT origin{0, 0};
    ClientToScreen(GetParent(hwnd), &origin);
    OffsetRect(&r, -origin.x, -origin.y);
    return r;
}

TEST(HostDialog, GeometryIsInDialogUnitsOfTheTemplatesFont) {
    struct Case {
        const char* name;
        SIZE units;
    } cases[] = {{"the default dialog font", {6, 13}}, {"a font GDI measured", {8, 16}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case runs without a provider and takes the default measurements; the second
        // installs one that answers with its own units.
        if (c.units.cx != 6) {
            host::SetDialogFontProvider([&](const host::DialogFont& font) {
                EXPECT_EQ(font.face, u"Tahoma");
                EXPECT_EQ(font.point_size, 8);
                // The handle is a plain number that the test compares with the WM_GETFONT answer
                // further down.
                return host::DialogFontMetrics{c.units, reinterpret_cast<HFONT>(0x7770)};
            });
        }
        DialogTemplateWriter w = Form();
        w.SetFont(8, u"Tahoma");
        DialogRig rig(w);
        // The provider is removed once the dialog exists, so it cannot reach the next case or
        // test. The checks below still expect its units, as the dialog keeps those it was created
        // with.
        host::SetDialogFontProvider(nullptr);
        RECT client{};
        GetClientRect(rig.dialog(), &client);
        // At 6 by 13 the client area is 120 * 6 / 4 = 180 wide and 64 * 13 / 8 = 104 high; at 8 by
        // 16 it is 240 by 128.
        EXPECT_EQ(client.right, Px(120, c.units.cx, 4));
        EXPECT_EQ(client.bottom, Px(64, c.units.cy, 8));
        RECT edit = ClientRectOf(rig.item(11));
        EXPECT_EQ(edit.left, Px(48, c.units.cx, 4));
        // Here the rounding shows: 4 * 13 / 8 is 6.5, and Px gives (52 + 4) / 8 = 7.
        EXPECT_EQ(edit.top, Px(4, c.units.cy, 8));
        EXPECT_EQ(edit.right - edit.left, Px(60, c.units.cx, 4));
        // Four horizontal units make one base width and eight vertical units one base height, so
        // left and top come out as the units themselves, and right, at 40, as ten widths: 60
        // pixels at 6.
        RECT mapped{4, 8, 40, 16};
        ASSERT_TRUE(MapDialogRect(rig.dialog(), &mapped));
        EXPECT_EQ(mapped.left, c.units.cx);
        EXPECT_EQ(mapped.top, c.units.cy);
        EXPECT_EQ(mapped.right, 10 * c.units.cx);
        const LRESULT font = SendMessageW(rig.item(11), WM_GETFONT, 0, 0);
        const HFONT expected = c.units.cx == 6 ? host::MeasureDialogFontWithText(host::DialogFont{u"Tahoma", 8}).font
                                               : reinterpret_cast<HFONT>(0x7770);
        EXPECT_EQ(reinterpret_cast<HFONT>(font), expected) << "the controls get the dialog's font";
    }
    // The width is in the low word and the height in the high word. The 8 by 16 font of the second
    // case has not changed them.
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(6, 13));
    RECT r{};
    SetLastError(0);
    EXPECT_FALSE(MapDialogRect(nullptr, &r));
}

TEST(HostDialog, TheTemplatesPositionIsRelativeToTheOwnersClientArea) {
    DialogTemplateWriter owner_form(kPopup, 0, 0, 0, 200, 200, u"Owner");
    // Declared before the owned dialog, so that it is destroyed after it.
    DialogRig owner(owner_form);
    DialogRig rig(Form(), owner.dialog());
    POINT origin{0, 0};
    ClientToScreen(owner.dialog(), &origin);
    RECT r{};
    GetWindowRect(rig.dialog(), &r);
    // Ten units across are 15 pixels and twenty down are 32.5, rounded to 33, counted from the
    // owner's client origin rather than from the screen's corner.
    EXPECT_EQ(r.left, origin.x + Px(10, 6, 4));
    EXPECT_EQ(r.top, origin.y + Px(20, 13, 8));
    EXPECT_EQ(GetWindow(rig.dialog(), GW_OWNER), owner.dialog());
}

// Carries a case's instructions into InitProc and its observations back. Its address travels as
// the creation parameter and is used during WM_INITDIALOG, which is sent before the create call
// returns, so a local variable lives long enough.
struct InitRecord {
    HWND proposed = nullptr;
    LPARAM param = 0;
    BOOL answer = TRUE;
    int focus_id = 0;  // set the focus here and answer FALSE
};

BOOL CALLBACK InitProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_INITDIALOG) return FALSE;
    auto* record = reinterpret_cast<InitRecord*>(lParam);
    record->proposed = reinterpret_cast<HWND>(wParam);
    record->param = lParam;
    // The focus has to be set before FALSE is returned, because FALSE tells the dialog to leave
    // the focus where the procedure put it.
    if (record->focus_id != 0) SetFocus(GetDlgItem(hwnd, record->focus_id));
    return record->answer;
}

TEST(HostDialog, InitDialogProposesTheFirstTabStopAndCarriesTheParam) {
    DialogTemplate tmpl(Form());
    struct Case {
        const char* name;
        BOOL answer;
        int set_focus;
        int focus;
    } cases[] = {
        {"TRUE takes the proposal", TRUE, 0, 11},
        {"FALSE keeps the procedure's choice", FALSE, IDCANCEL, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitRecord record;
        record.answer = c.answer;
        record.focus_id = c.set_focus;
        HWND dialog =
            CreateDialogIndirectParamW(nullptr, tmpl.get(), nullptr, InitProc, reinterpret_cast<LPARAM>(&record));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(record.param, reinterpret_cast<LPARAM>(&record));
        EXPECT_EQ(record.proposed, GetDlgItem(dialog, 11)) << "the edit is the first tab stop";
        ShowWindow(dialog, SW_SHOW);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, c.focus)) << "showing the dialog keeps that focus";
        // Both start at 9, a position that the six-character text cannot have, so an unanswered
        // EM_GETSEL does not pass for a selection.
        DWORD lo = 9, hi = 9;
        SendMessageW(GetDlgItem(dialog, 11), EM_GETSEL, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
        if (c.focus == 11) {
            EXPECT_EQ(hi, 6u) << "an edit focused by the dialog has its text selected";
        }
        WCHAR cls[16];
        GetClassNameW(dialog, cls, 16);
        EXPECT_EQ(std::u16string(cls), u"Dialog");
        EXPECT_TRUE(DestroyWindow(dialog));
    }
}

TEST(HostDialog, HandledMessagesAnswerWithMsgResultAndColoursDirectly) {
    DialogRig rig(Form());
    // A dialog procedure's return value normally says just whether it handled the message, and the
    // answer travels through DWL_MSGRESULT. For the WM_CTLCOLOR messages the return value is
    // itself the answer, a brush.
    rig.Answer(WM_USER + 5, 1234);
    EXPECT_EQ(SendMessageW(rig.dialog(), WM_USER + 5, 0, 0), 1234);
    rig.Answer(WM_CTLCOLORSTATIC, 0x3330);
    EXPECT_EQ(SendMessageW(rig.dialog(), WM_CTLCOLORSTATIC, 0, 0), 0x3330);
    EXPECT_EQ(SendMessageW(rig.dialog(), WM_USER + 6, 0, 0), 0) << "not handled: the default";
}

TEST(HostDialog, ItemTextsAndNumbersGoThroughTheControls) {
    DialogRig rig(Form());
    // The cast keeps the bits, giving 4294967254; the final TRUE has them read as signed, so the
    // text becomes -42.
    EXPECT_TRUE(SetDlgItemInt(rig.dialog(), 11, static_cast<UINT>(-42), TRUE));
    EXPECT_EQ(host_testing::ControlText(rig.item(11)), u"-42");
    BOOL ok = FALSE;
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(rig.dialog(), 11, &ok, TRUE)), -42);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(SetDlgItemTextW(rig.dialog(), 11, u"twelve"));
    // The text does not begin with a number, so the conversion fails and the flag, left TRUE by
    // the call above, must turn FALSE.
    GetDlgItemInt(rig.dialog(), 11, &ok, FALSE);
    EXPECT_FALSE(ok);
    // Room for three characters and the terminating zero.
    WCHAR text[4];
    EXPECT_EQ(GetDlgItemTextW(rig.dialog(), 11, text, 4), 3u) << "cut to the buffer";
    EXPECT_EQ(std::u16string(text), u"twe");
    EXPECT_EQ(SendDlgItemMessageW(rig.dialog(), 11, EM_GETLIMITTEXT, 0, 0), 30000);
    // Two pairs, one for each time the text was set; reading the text or the number adds none.
    EXPECT_EQ(rig.Commands(),
              (std::vector<std::pair<int, int>>{{11, EN_UPDATE}, {11, EN_CHANGE}, {11, EN_UPDATE}, {11, EN_CHANGE}}));
}

TEST(HostDialog, ADialogWithoutControlsKeepsTheFocusItself) {
    DialogTemplateWriter empty(kPopup, 0, 0, 0, 50, 30, u"Empty");
    DialogRig rig(empty);
    EXPECT_EQ(GetFocus(), rig.dialog());
}

TEST(HostDialog, ClosingIsCancellingUnlessCancelIsDisabled) {
    DialogRig rig(Form());
    SendMessageW(rig.dialog(), WM_CLOSE, 0, 0);
    // The queue is emptied before the notes are read, so the check holds whether the command is
    // sent or posted.
    host_testing::PumpUntilIdle();
    EXPECT_EQ(rig.Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
    EXPECT_TRUE(IsWindow(rig.dialog())) << "the dialog procedure decides";
    // Forgets the first command, so an empty list below speaks for the second WM_CLOSE alone.
    rig.Clear();
    EnableWindow(rig.item(IDCANCEL), FALSE);
    SendMessageW(rig.dialog(), WM_CLOSE, 0, 0);
    host_testing::PumpUntilIdle();
    EXPECT_TRUE(rig.Commands().empty());
}

TEST(HostDialog, TheDefaultButtonIsTheFirstDefPushButtonUntilSet) {
    DialogRig rig(Form());
    // The low word is the button's id and the high word says that there is one.
    EXPECT_EQ(SendMessageW(rig.dialog(), DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    SendMessageW(rig.dialog(), DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessageW(rig.dialog(), DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
    // DM_SETDEFID also moves the default style from one button to the other. The type is masked
    // and compared whole because BS_PUSHBUTTON is zero and cannot be tested as a bit.
    EXPECT_EQ(GetWindowLongW(rig.item(IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongW(rig.item(IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
}

TEST(HostDialog, CaptionButtonsOfWindowsCeSendOkAndHelp) {
    DialogTemplateWriter w(kPopup | DS_CONTEXTHELP, WS_EX_CAPTIONOKBTN, 0, 0, 100, 50, u"CE");
    w.SetHelpId(42);
    DialogRig rig(w, nullptr, true);
    EXPECT_EQ(GetWindowLongW(rig.dialog(), GWL_EXSTYLE) & WS_EX_CONTEXTHELP, WS_EX_CONTEXTHELP)
        << "DS_CONTEXTHELP gives the help button";
    ASSERT_TRUE(host_testing::PressCaptionOk(rig.dialog()));
    ASSERT_TRUE(host_testing::PressCaptionHelp(rig.dialog()));
    const auto notes = rig.notes();
    // The buttons were pressed ok first and help second, so the notes must come in that order,
    // with nothing else between them.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(LOWORD(notes[0].wParam), IDOK);
    EXPECT_EQ(notes[1].message, static_cast<UINT>(WM_HELP));

    // Form asks for neither caption button, so both presses must report that there was nothing to
    // press.
    DialogRig plain(Form());
    EXPECT_FALSE(host_testing::PressCaptionOk(plain.dialog()));
    EXPECT_FALSE(host_testing::PressCaptionHelp(plain.dialog()));
}

// A copy of the last HELPINFO received. HelpProc copies the structure because the pointer in
// lParam is good just while the message is being handled.
HELPINFO g_help{};
BOOL CALLBACK HelpProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_HELP) g_help = *reinterpret_cast<HELPINFO*>(lParam);
    return message == WM_HELP;
}

TEST(HostDialog, HelpCarriesTheTemplatesHelpId) {
    DialogTemplateWriter w(kPopup, WS_EX_CONTEXTHELP, 0, 0, 100, 50, u"Help");
    w.SetHelpId(42);
    // The extended layout is asked for because Write stores the help id there and leaves it out of
    // the classic one.
    DialogTemplate tmpl(w, true);
    HWND dialog = CreateDialogIndirectParamW(nullptr, tmpl.get(), nullptr, HelpProc, 0);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(host_testing::PressCaptionHelp(dialog));
    EXPECT_EQ(g_help.cbSize, sizeof(HELPINFO));
    EXPECT_EQ(g_help.iContextType, HELPINFO_WINDOW);
    EXPECT_EQ(g_help.hItemHandle, dialog);
    EXPECT_EQ(g_help.dwContextId, 42u);
    DestroyWindow(dialog);
}

TEST(HostDialog, AModelessDialogWithVisibleIsShownAndEndDialogHidesIt) {
    DialogTemplateWriter w = Form();
    DialogTemplateWriter visible(kPopup | WS_VISIBLE, 0, 0, 0, 100, 50, u"Shown");
    DialogRig rig(visible);
    EXPECT_TRUE(IsWindowVisible(rig.dialog()));
    // The title is given in lower case while the template says "Shown", so the search must ignore
    // case.
    EXPECT_EQ(host_testing::FindDialog(u"shown"), rig.dialog());
    // For a modeless dialog EndDialog records the result and hides the window; there is no modal
    // loop to destroy it afterwards.
    EXPECT_TRUE(EndDialog(rig.dialog(), 3));
    EXPECT_FALSE(IsWindowVisible(rig.dialog()));
    EXPECT_TRUE(IsWindow(rig.dialog())) << "a modeless dialog is destroyed by its program";
    // Cleared first, so that the code read below must come from the failing EndDialog.
    SetLastError(0);
    EXPECT_FALSE(EndDialog(nullptr, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(HostDialog, ABadTemplateOrClassFailsCreation) {
    DialogTemplateWriter w(kPopup, 0, 0, 0, 100, 50, u"Broken");
    // The dialog's own window can be created and the failure comes from its control, so the dialog
    // has to be taken down again.
    w.Add(u"NoSuchClass", u"", 5, WS_VISIBLE, 0, 0, 10, 10);
    DialogTemplate tmpl(w);
    SetLastError(0);
    EXPECT_EQ(CreateDialogIndirectParamW(nullptr, tmpl.get(), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_EQ(host_testing::FindDialog(u"Broken"), nullptr) << "nothing is left behind";

    // With DS_NOFAILCREATE the same unknown class no longer stops the dialog from being created.
    DialogTemplateWriter tolerant(kPopup | DS_NOFAILCREATE, 0, 0, 0, 100, 50, u"Tolerant");
    tolerant.Add(u"NoSuchClass", u"", 5, WS_VISIBLE, 0, 0, 10, 10);
    DialogRig rig(tolerant);
    EXPECT_NE(rig.dialog(), nullptr);
    // A null template fails while it is being read, before any window is made.
    EXPECT_EQ(CreateDialogIndirectParamW(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
}

}  // namespace
