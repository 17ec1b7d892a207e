// Framework dialogs: the variant each screen takes and its one fallback,
// the failure box, what the program's procedure receives, the NRVNM
// questions and what their answers change, the size and place of the
// dialog, the styling of controls, and what the record owns.
#include <algorithm>
#include <string>

#include "fixture_ids.h"
#include "framework_test_support.h"
#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"

namespace {

using framework_test::ClientRectOf;
using framework_test::DialogUnits;
using framework_test::FrameworkTest;
using framework_test::ProcScript;
using framework_test::RunDialog;
using host_testing::ScopedScreen;

// Opens framework dialogs on screens of different sizes and resolutions and checks which template
// was taken, what the program's procedure was sent and where the window and its controls ended up.
// RunDialog's callback inspects the dialog while it is up; its result is the value given to
// EndDialog, or -1 when no dialog could be opened. Where a table opens one dialog per row, each
// row gets its own script, so neither answers nor logged messages carry over.
class FrameworkDialog : public FrameworkTest {};

TEST_F(FrameworkDialog, EachScreenTakesItsVariantOrTheOneFallback) {
    struct Case {
        int width;
        int height;
        const char16_t* base;
        const char16_t* shown;  // the variant's own letter, or the template the failure box names
        bool fails;
    };
    // A wide screen falls back to the variant of its orientation, a square one to landscape. There
    // is no third try: PORTRAIT on 240 x 240 misses its square variant, then PORTRAIT_L, and fails
    // although a portrait template exists. On 480 x 640 the same base succeeds, because its
    // fallback is the portrait variant. The failure box names the last template tried.
    const Case cases[] = {
        {240, 320, u"ALL", u"P", false},
        {320, 240, u"ALL", u"L", false},
        {240, 240, u"ALL", u"S", false},
        {640, 480, u"ALL", u"W", false},
        {480, 640, u"ALL", u"W", false},
        {640, 480, u"NOWIDE", u"L", false},
        {480, 640, u"NOWIDE", u"P", false},
        {240, 240, u"NOSQUARE", u"L", false},
        {320, 240, u"PORTRAIT", u"PORTRAIT_L", true},
        {240, 240, u"PORTRAIT", u"PORTRAIT_L", true},
        {640, 480, u"PORTRAIT", u"PORTRAIT_L", true},
        {480, 640, u"PORTRAIT", u"P", false},
    };
    for (const Case& c : cases) {
        // Lives for one row, so the next row starts from a screen of its own.
        ScopedScreen screen(c.width, c.height);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        host_testing::MessageBoxScript boxes;
        ProcScript script;
        std::u16string shown;
        int result = RunDialog(resources(), c.base, &script, [&](HWND dialog) {
            shown = host_testing::ControlText(GetDlgItem(dialog, IDC_VARIANT));
            // 7 can only come from this call, so getting it back shows that the dialog opened and
            // that its result was passed on.
            EndDialog(dialog, 7);
        });
        if (c.fails) {
            EXPECT_EQ(result, -1);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, u"Attempted to open dialog resource " + std::u16string(c.shown) +
                                                 u", but failed with error 1814.");
            EXPECT_EQ(boxes.boxes()[0].caption, u"NrvnDialogBox()");
            EXPECT_EQ(boxes.boxes()[0].type, static_cast<UINT>(MB_ICONSTOP | MB_TOPMOST));
            EXPECT_EQ(boxes.boxes()[0].owner, nullptr);
        } else {
            EXPECT_EQ(result, 7);
            EXPECT_EQ(shown, c.shown);
            EXPECT_TRUE(boxes.boxes().empty());
        }
    }
}

TEST_F(FrameworkDialog, ABaseNameTooLongForItsVariantsIsRefused) {
    // 62 letters and a two-character ending such as _P make 64, and the terminator needs one place
    // more. The box names the base itself, not one of its variants.
    std::u16string base(62, u'A');
    EXPECT_EQ(NrvnDialogBox(resources(), base.c_str(), nullptr, framework_test::ScriptedProc), -1);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text, u"Attempted to open dialog resource " + base + u", but failed with error 87.");
}

TEST_F(FrameworkDialog, AnEndDialogOfMinusOneIsNoFailure) {
    ProcScript script;
    // -1 is also the result for a dialog that could not be opened. The return value cannot tell
    // the two apart; only the missing failure box does.
    EXPECT_EQ(RunDialog(resources(), u"ALL", &script, [](HWND dialog) { EndDialog(dialog, -1); }), -1);
    EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(FrameworkDialog, TheProcedureGetsTheRecordOrTheCallersValue) {
    ProcScript script;
    NrvnPageRecord seen{};
    script.on_init = [&](HWND dialog) {
        auto* record = reinterpret_cast<NrvnPageRecord*>(GetWindowLongW(dialog, GWL_USERDATA));
        ASSERT_NE(record, nullptr);
        // Copied while the dialog exists, because the checks run after it has closed and its
        // record can no longer be relied on.
        seen = *record;
    };
    RunDialog(resources(), u"ALL", &script, nullptr);
    EXPECT_NE(script.init_lparam, 0);
    EXPECT_EQ(seen.pfnUserProc, framework_test::ScriptedProc);
    // The names of all variants are formed, not just the one for this screen: the wide name is
    // filled in although the portrait dialog is shown.
    EXPECT_EQ(std::u16string(seen.szTemplate[0]), u"ALL_P");
    EXPECT_EQ(std::u16string(seen.szTemplate[3]), u"ALL_W");
    EXPECT_EQ(std::u16string(seen.szTemplate[4]), u"ALL_F");
    EXPECT_EQ(seen.fPassInitParam, 0u);

    // This call does not go through RunDialog, so the script and the driver that closes the dialog
    // are set up by hand.
    framework_test::UseScript(&script);
    host_testing::DialogScript driver;
    driver.OnDialog(u"Variant", [](HWND dialog) { EndDialog(dialog, 3); });
    EXPECT_EQ(NrvnDialogBoxParam(resources(), u"ALL", nullptr, framework_test::ScriptedProc, 0x1234), 3);
    // The caller's value takes the place of the record pointer that the plain call delivers with
    // WM_INITDIALOG.
    EXPECT_EQ(script.init_lparam, 0x1234);
}

TEST_F(FrameworkDialog, TheRecordTheProcedureGetsIsTheOneInTheWindow) {
    ProcScript script;
    LPARAM kept = 0;
    script.on_init = [&](HWND dialog) { kept = GetWindowLongW(dialog, GWL_USERDATA); };
    RunDialog(resources(), u"ALL", &script, nullptr);
    // Both are compared as plain numbers; the record itself is not touched after the dialog has
    // closed.
    EXPECT_EQ(script.init_lparam, kept);
}

TEST_F(FrameworkDialog, TheQuestionsComeFirstInTheirOrder) {
    ProcScript script;
    RunDialog(resources(), u"ALL", &script, nullptr);
    // Stops the test here if fewer messages came, since the range below takes five without
    // looking.
    ASSERT_GE(script.messages.size(), 5u);
    std::vector<UINT> first(script.messages.begin(), script.messages.begin() + 5);
    // These five being first also means that they are asked before WM_INITDIALOG, so a procedure
    // must be able to answer them before it has initialised anything.
    EXPECT_EQ(first, (std::vector<UINT>{NRVNM_HASCOMMANDBAR, NRVNM_NOAUTOLAYOUT, NRVNM_NOMENUBAR, NRVNM_NOERASE,
                                        NRVNM_NOOKBUTTON}));
    EXPECT_NE(std::find(script.messages.begin(), script.messages.end(), static_cast<UINT>(WM_INITDIALOG)),
              script.messages.end());
    // The numbers are fixed because a program compiled with other values would no longer recognise
    // the messages.
    EXPECT_EQ(NRVNM_NOAUTOLAYOUT, 1224u);
    EXPECT_EQ(NRVNM_PAINT, 1230u);
    EXPECT_EQ(NRVNM_NOOKBUTTON, 1231u);
}

TEST_F(FrameworkDialog, AnswersDecideTheCaptionButtonAndWhereTheControlsSit) {
    struct Case {
        BOOL no_ok_button;
        BOOL has_command_bar;
        int moved_up;
        bool ok_button;
    };
    // Without a command bar the controls move up by 13 pixels, or by 26 when the OK button is
    // refused as well. A command bar cancels the move whatever the other answer is, while the
    // caption button depends on the OK answer alone.
    const Case cases[] = {
        {FALSE, FALSE, 13, true}, {TRUE, FALSE, 26, false}, {FALSE, TRUE, 0, true}, {TRUE, TRUE, 0, false}};
    for (const Case& c : cases) {
        ProcScript script;
        script.answers[NRVNM_NOOKBUTTON] = c.no_ok_button;
        script.answers[NRVNM_HASCOMMANDBAR] = c.has_command_bar;
        RunDialog(resources(), u"ALL", &script, [&](HWND dialog) {
            RECT label = ClientRectOf(GetDlgItem(dialog, IDC_VARIANT));
            // The label's place in the template, turned from dialog units into pixels: where it
            // would sit without any move.
            RECT placed = DialogUnits(dialog, 4, 20, 40, 10);
            EXPECT_EQ(label.top, placed.top - c.moved_up);
            EXPECT_EQ(label.left, placed.left);
            EXPECT_EQ((GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_CAPTIONOKBTN) != 0, c.ok_button);
            EXPECT_EQ((GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_CONTEXTHELP), 0) << "no help file";
            auto* record = reinterpret_cast<NrvnPageRecord*>(GetWindowLongW(dialog, GWL_USERDATA));
            // The record notes only that the controls were moved, not how far.
            EXPECT_EQ(record->fShifted, c.moved_up != 0 ? 1u : 0u);
        });
    }
}

TEST_F(FrameworkDialog, TheDialogFillsTheHandheldsScreenBelowTheTopBar) {
    // On 240 x 320 the window's bottom is the screen's height less the bar plus two edges: 320 -
    // 26 + 4 = 298. At 192 the same sum is 640 - 52 + 8 = 596.
    struct Case {
        int width;
        int height;
        int dpi;
        RECT window;
    };
    // Edges are 2 pixels at 96 dots per inch and 4 at 192; the top bar 26 or 52.
    // At 192 the handheld's screen has twice the pixels and the dialog fills it.
    const Case cases[] = {
        {240, 320, 96, {-2, 0, 246, 298}},    {320, 240, 96, {-2, 0, 326, 218}},
        {240, 240, 96, {-2, 0, 246, 298}},    {640, 480, 96, {156, 118, 484, 336}},
        {480, 640, 96, {116, 158, 364, 456}}, {480, 640, 192, {-4, 0, 492, 596}},
        {640, 480, 192, {-4, 0, 652, 436}},   {960, 1280, 192, {232, 316, 728, 912}},
    };
    // On a larger screen the window keeps the handheld's size and is centred in the space the bar
    // leaves. At 640 x 480 and 96 dots per inch it is 328 x 218, so its left is (640 - 328) / 2 =
    // 156 and its top (480 - 26 - 218) / 2 = 118.
    for (const Case& c : cases) {
        ScopedScreen screen(c.width, c.height, c.dpi);
        RestartProgram();
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.dpi));
        ProcScript script;
        RunDialog(resources(), u"ALL", &script, [&](HWND dialog) {
            RECT window{};
            GetWindowRect(dialog, &window);
            EXPECT_TRUE(EqualRect(&window, &c.window))
                << window.left << "," << window.top << "," << window.right << "," << window.bottom;
        });
    }
}

TEST_F(FrameworkDialog, TheCaptionCannotBeDragged) {
    ProcScript script;
    RunDialog(resources(), u"ALL", &script, [](HWND dialog) {
        RECT window{};
        GetWindowRect(dialog, &window);
        LPARAM caption = MAKELPARAM(window.left + 60, window.top + 5);
        // Shows first that the point really lies on the caption; otherwise the frame's HTNOWHERE
        // would prove nothing.
        EXPECT_EQ(DefWindowProcW(dialog, WM_NCHITTEST, 0, caption), HTCAPTION);
        EXPECT_EQ(SendMessageW(dialog, WM_NCHITTEST, 0, caption), HTNOWHERE);
        // Only the caption is taken out of hit testing; points inside must still count as client
        // area, or the mouse could not reach the dialog.
        LPARAM inside = MAKELPARAM(window.left + 60, window.bottom - 10);
        EXPECT_EQ(SendMessageW(dialog, WM_NCHITTEST, 0, inside), HTCLIENT);
    });
    EXPECT_EQ(std::count(script.messages.begin(), script.messages.end(), static_cast<UINT>(WM_NCHITTEST)), 0)
        << "answered by the frame";
}

TEST_F(FrameworkDialog, ButtonsAndMarkedStaticsAreBold) {
    struct Case {
        int id;
        bool bold;
    };
    // The exact kind of button decides: automatic check boxes and radio buttons keep the normal
    // font, while their non-automatic forms turn bold like push buttons. Group boxes and
    // owner-drawn buttons are left alone.
    const Case cases[] = {
        {IDC_PUSH, true},       {IDC_DEFPUSH, true},    {IDC_AUTORADIO, false},   {IDC_RADIO, true},
        {IDC_AUTOCHECK, false}, {IDC_CHECK, true},      {IDC_GROUP, false},       {IDC_OWNERDRAW, false},
        {IDC_3STATE, true},     {IDC_BOLDSTATIC, true}, {IDC_PLAINSTATIC, false}, {IDC_EDIT, false},
    };
    auto counts = host_testing::CountGdiObjects();
    ProcScript script;
    RunDialog(resources(), u"STYLING", &script, [&](HWND dialog) {
        auto* record = reinterpret_cast<NrvnPageRecord*>(GetWindowLongW(dialog, GWL_USERDATA));
        // A control with no font set reports null, so a null bold font would make it count as bold
        // below.
        ASSERT_NE(record->hBoldFont, nullptr);
        for (const Case& c : cases) {
            auto font = reinterpret_cast<HFONT>(SendDlgItemMessageW(dialog, c.id, WM_GETFONT, 0, 0));
            EXPECT_EQ(font == record->hBoldFont, c.bold) << c.id;
        }
        LOGFONTW bold{};
        ASSERT_EQ(GetObjectW(record->hBoldFont, sizeof(bold), &bold), static_cast<int>(sizeof(bold)));
        EXPECT_EQ(bold.lfWeight, FW_BOLD);
        EXPECT_EQ(bold.lfHeight, -11) << "8 points at 96 dots per inch";
        EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, IDC_BOLDSTATIC), GWL_STYLE) & WS_TABSTOP, 0);
        // The marked static is skipped by Tab: from the edit the focus goes on to the next stop.
        SetFocus(GetDlgItem(dialog, IDC_3STATE));
        EXPECT_NE(GetNextDlgTabItem(dialog, GetDlgItem(dialog, IDC_3STATE), FALSE), GetDlgItem(dialog, IDC_BOLDSTATIC));
    });
    EXPECT_EQ(host_testing::DescribeGdiChange(counts, host_testing::CountGdiObjects()), "no change")
        << "the font and the brush go with the record";
}

}  // namespace
