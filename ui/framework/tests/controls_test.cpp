// What a framework dialog's procedure can do to its controls: colours from
// the ColorList, the page colour, the shared fonts, hyperlinks, the control
// calls, the header bitmap and the background and paint hooks.
#include "fixture_ids.h"
#include "framework_test_support.h"
#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"

namespace {

using framework_test::ClientPixel;
using framework_test::ClientRectOf;
using framework_test::FrameworkTest;
using framework_test::ProcScript;
using framework_test::RecordOf;
using framework_test::RunDialog;

// Opens framework dialogs with a scripted procedure and works on their controls from RunDialog's
// callback, while the dialog is up. Results are read back from the controls, from drawn pixels and
// from the page record. ProcScript logs the messages that reach the program's procedure and can
// answer them, which separates what the frame handles itself from what it passes on. Tests that
// count GDI objects do so before and after the dialog, so everything made for it must be released
// by the time it closes.
class FrameworkControls : public FrameworkTest {};

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A dialog whose record holds no list counts as having no entries.
int ColorEntries(HWND dialog) {
    HWND list = RecordOf(dialog)->hwndColorList;
    return list != nullptr ? static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0;
}

// Gives a copy of the control's pair. A missing list or entry comes back as CLR_INVALID in both
// fields, a value no test sets, so callers can compare a field without checking first.
NrvnColorPair ColorsOf(HWND dialog, int id) {
    NrvnColorPair* colors = nullptr;
    HWND list = RecordOf(dialog)->hwndColorList;
    if (list == nullptr || FindColorListItem(list, GetDlgItem(dialog, id), &colors) < 0 || colors == nullptr) {
        return NrvnColorPair{CLR_INVALID, CLR_INVALID};
    }
    return *colors;
}

TEST(FrameworkColorList, MapsControlsToTheirColours) {
    HWND list = CreateColorList();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(IsWindowVisible(list));
    // Plain numbers stand in for window handles. The list only compares the handle's value written
    // as text, so no such windows need to exist.
    auto* a = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x01000010));
    auto* b = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x01000100));
    // Adding returns the new entry's index, counted from 0.
    EXPECT_EQ(AddColorListItem(list, a, kRed, kBlue), 0);
    EXPECT_EQ(AddColorListItem(list, b, kBlue, kRed), 1);
    WCHAR text[16];
    SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
    // 0x01000100 is 16777216 + 256 = 16777472.
    EXPECT_EQ(std::u16string(text), u"16777472") << "the handle written with %d";
    NrvnColorPair* colors = nullptr;
    EXPECT_EQ(FindColorListItem(list, b, &colors), 1);
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->crText, kBlue);
    EXPECT_EQ(colors->crBack, kRed);
    EXPECT_EQ(FindColorListItem(list, reinterpret_cast<HWND>(static_cast<INT_PTR>(0x0100001)), &colors), -1)
        << "exact texts only";
    // A failed search also resets the output, so the pair found just before cannot be mistaken for
    // this handle's.
    EXPECT_EQ(colors, nullptr);
    // The output is optional; a caller that needs only the index passes null.
    EXPECT_EQ(FindColorListItem(list, a, nullptr), 0);
    // Deleting returns how many entries remain, and those behind the deleted one move up: b goes
    // from index 1 to 0. An index kept from before a deletion must be looked up again.
    EXPECT_EQ(DeleteColorListItem(list, 0), 1) << "one entry left";
    EXPECT_EQ(FindColorListItem(list, b, nullptr), 0);
    EXPECT_EQ(DeleteColorListItem(list, 5), -1);
    DestroyColorList(list);
    EXPECT_FALSE(IsWindow(list));
}

TEST_F(FrameworkControls, AControlKeepsItsLastColoursOnTheBackgroundOfTheirMoment) {
    ProcScript script;
    auto counts = host_testing::CountGdiObjects();
    // Carried out of the callback so that the window can be checked once the dialog is gone.
    HWND list = nullptr;
    RunDialog(resources(), u"STYLING", &script, [&](HWND dialog) {
        COLORREF page = GetSysColor(COLOR_STATIC);
        EXPECT_EQ(RecordOf(dialog)->crBackground, page);
        EXPECT_EQ(Nrvn_SetTextColor(dialog, IDC_PLAINSTATIC, kRed), 1);
        EXPECT_EQ(Nrvn_SetTextColor(dialog, IDC_PLAINSTATIC, kBlue), 1);
        // The second colour replaced the first in the same entry; a second entry for the control
        // would make this 2.
        EXPECT_EQ(ColorEntries(dialog), 1);
        EXPECT_EQ(ColorsOf(dialog, IDC_PLAINSTATIC).crText, kBlue);
        EXPECT_EQ(ColorsOf(dialog, IDC_PLAINSTATIC).crBack, page);

        // The page colour is taken into an entry when the text colour is set. The plain static
        // therefore keeps the old background, and only the bold static, coloured after this call,
        // gets the new one.
        EXPECT_EQ(Nrvn_SetPageColor(dialog, RGB(1, 2, 3)), 1);
        EXPECT_EQ(ColorsOf(dialog, IDC_PLAINSTATIC).crBack, page) << "entries keep the colour of their moment";
        EXPECT_EQ(Nrvn_SetTextColor(dialog, IDC_BOLDSTATIC, kRed), 1);
        EXPECT_EQ(ColorsOf(dialog, IDC_BOLDSTATIC).crBack, RGB(1, 2, 3));
        EXPECT_EQ(Nrvn_SetTextAndBkColor(dialog, IDC_EDIT, kRed, RGB(9, 9, 9)), 1);
        EXPECT_EQ(ColorsOf(dialog, IDC_EDIT).crBack, RGB(9, 9, 9));
        // One entry each for the plain static, the bold static and the edit.
        EXPECT_EQ(ColorEntries(dialog), 3);
        EXPECT_EQ(Nrvn_SetTextColor(dialog, 4242, kRed), 0) << "no such control";
        list = RecordOf(dialog)->hwndColorList;
        EXPECT_FALSE(IsWindowVisible(list));
        // With no parent or owner the list does not go down with the dialog's window on its own;
        // it has to be destroyed separately, which the last check of this test confirms.
        EXPECT_EQ(GetParent(list), nullptr);
    });
    EXPECT_EQ(host_testing::DescribeGdiChange(counts, host_testing::CountGdiObjects()), "no change");
    EXPECT_FALSE(IsWindow(list)) << "the ColorList went with the dialog";
}

TEST_F(FrameworkControls, TheFrameAnswersControlColoursFromTheListAndPassesTheRestOn) {
    ProcScript script;
    RunDialog(resources(), u"STYLING", &script, [&](HWND dialog) {
        Nrvn_SetTextAndBkColor(dialog, IDC_PLAINSTATIC, kBlue, kRed);
        // Drops what was logged while the dialog opened, so the log holds only the messages sent
        // below.
        script.messages.clear();
        HDC dc = GetDC(dialog);
        // Sends what a static sends before it paints: the reply is the brush for its background,
        // and the text colours are left in the device context.
        LRESULT brush = SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_PLAINSTATIC)));
        // The brush is the page's even though the entry's background is red; red goes only into
        // the context, as the colour behind the text.
        EXPECT_EQ(brush, reinterpret_cast<LRESULT>(RecordOf(dialog)->hbrBackground));
        EXPECT_EQ(GetTextColor(dc), kBlue);
        EXPECT_EQ(GetBkColor(dc), kRed);
        EXPECT_TRUE(script.messages.empty()) << "answered by the frame";
        SendMessageW(dialog, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_EDIT)));
        EXPECT_EQ(script.messages, std::vector<UINT>{WM_CTLCOLOREDIT}) << "no entry: the procedure's to answer";
        ReleaseDC(dialog, dc);
    });
}

// A page colour shows through every control that lets the page show (statics,
// check boxes, radio buttons, the group box): the platform's static colour
// would stand out as patches beside their labels.
TEST_F(FrameworkControls, ControlsWithoutColoursOfTheirOwnShowThePageColour) {
    constexpr COLORREF kPage = RGB(255, 255, 225);
    ProcScript script;
    // Set during initialisation, so the colour is in place before the callback reads any pixel.
    script.on_init = [](HWND dialog) { Nrvn_SetPageColor(dialog, kPage); };
    RunDialog(resources(), u"STYLING", &script, [&](HWND dialog) {
        struct Case {
            int id;
            bool shows_page;
        };
        // Push buttons and the edit fill their own area, so the page colour must not appear there.
        const Case cases[] = {
            {IDC_AUTOCHECK, true}, {IDC_CHECK, true}, {IDC_AUTORADIO, true},   {IDC_RADIO, true},
            {IDC_3STATE, true},    {IDC_GROUP, true}, {IDC_PLAINSTATIC, true}, {IDC_PUSH, false},
            {IDC_DEFPUSH, false},  {IDC_EDIT, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            RECT place = ClientRectOf(GetDlgItem(dialog, c.id));
            // Past the label's text and inside the frames, near the bottom right.
            const COLORREF seen = ClientPixel(dialog, place.right - 6, place.bottom - 4);
            // Comparing the two truth values checks both directions: the page colour has to be
            // seen where expected and must be absent elsewhere.
            EXPECT_EQ(seen == kPage, c.shows_page) << std::hex << seen;
        }
        HDC dc = GetDC(dialog);
        script.messages.clear();
        // The static has no entry in the list, so the procedure is asked first. It gives no answer
        // here, and the frame then supplies the page's brush and colour. A control with an entry
        // is answered without asking.
        LRESULT brush = SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_PLAINSTATIC)));
        EXPECT_EQ(script.messages, std::vector<UINT>{WM_CTLCOLORSTATIC}) << "the procedure is asked first";
        EXPECT_EQ(brush, reinterpret_cast<LRESULT>(RecordOf(dialog)->hbrBackground));
        EXPECT_EQ(GetBkColor(dc), kPage);
        HBRUSH own = CreateSolidBrush(kRed);
        // A dialog procedure returns a BOOL, so the brush handle has to travel through that type.
        script.answers[WM_CTLCOLORSTATIC] = static_cast<BOOL>(reinterpret_cast<INT_PTR>(own));
        brush = SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_PLAINSTATIC)));
        EXPECT_EQ(brush, reinterpret_cast<LRESULT>(own)) << "the procedure's own answer stands";
        // The answer is withdrawn before the brush is deleted; otherwise a later repaint would be
        // handed a brush that no longer exists.
        script.answers.erase(WM_CTLCOLORSTATIC);
        DeleteObject(own);
        ReleaseDC(dialog, dc);
    });
}

TEST_F(FrameworkControls, OneBoldAndOneUnderlinedFontServeTheWholeDialog) {
    ProcScript script;
    auto before = host_testing::CountGdiObjects();
    RunDialog(resources(), u"STYLING", &script, [&](HWND dialog) {
        // Counted inside the dialog, when styling has already made the bold font, so making three
        // more controls bold must add nothing.
        auto fonts_now = host_testing::CountGdiObjects()[OBJ_FONT];
        for (int id : {IDC_PLAINSTATIC, IDC_LINK, IDC_NOLINK}) EXPECT_EQ(Nrvn_SetBoldFont(dialog, id), 1);
        EXPECT_EQ(host_testing::CountGdiObjects()[OBJ_FONT], fonts_now) << "the styling's bold font is shared";
        for (int id : {IDC_PLAINSTATIC, IDC_LINK, IDC_NOLINK}) {
            EXPECT_EQ(SendDlgItemMessageW(dialog, id, WM_GETFONT, 0, 0),
                      reinterpret_cast<LRESULT>(RecordOf(dialog)->hBoldFont));
        }
        EXPECT_EQ(Nrvn_SetUnderlineFont(dialog, IDC_PLAINSTATIC), 1);
        EXPECT_EQ(Nrvn_SetUnderlineFont(dialog, IDC_LINK), 1);
        // The underlined font is made at the first request and reused at the second, hence one
        // more font for two controls.
        EXPECT_EQ(host_testing::CountGdiObjects()[OBJ_FONT], fonts_now + 1);
        LOGFONTW underline{};
        GetObjectW(RecordOf(dialog)->hUnderlineFont, sizeof(underline), &underline);
        // The underlined font is a separate one of normal weight, not a variation of the bold
        // font.
        EXPECT_EQ(underline.lfWeight, FW_NORMAL);
        EXPECT_TRUE(underline.lfUnderline);
        // 8 points at 96 dots per inch are 8 * 96 / 72 = 10.67, rounded to 11; the minus sign asks
        // for character height rather than cell height.
        EXPECT_EQ(underline.lfHeight, -11);
        EXPECT_EQ(Nrvn_SetBoldFont(dialog, 4242), 0);
        // A null font is refused, and so is a control that does not exist; only an existing
        // control with a real font succeeds.
        EXPECT_EQ(Nrvn_SetControlFont(dialog, IDC_EDIT, nullptr), 0);
        EXPECT_EQ(Nrvn_SetControlFont(dialog, 4242, RecordOf(dialog)->hBoldFont), 0);
        EXPECT_EQ(Nrvn_SetControlFont(dialog, IDC_EDIT, RecordOf(dialog)->hBoldFont), 1);
    });
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
}

TEST_F(FrameworkControls, FontsAreEightPointsAtTheScreensResolution) {
    host_testing::ScopedScreen screen(480, 640, 192);
    // The restart comes after the screen change, so that the program starts at 192 dots per inch.
    RestartProgram();
    EXPECT_EQ(GetLogPixelsY(), 192);
    ProcScript script;
    RunDialog(resources(), u"STYLING", &script, [&](HWND dialog) {
        LOGFONTW bold{};
        GetObjectW(RecordOf(dialog)->hBoldFont, sizeof(bold), &bold);
        // 8 * 192 / 72 = 21.33, rounded to 21. Doubling the rounded 11 would give 22, so the
        // height has to be worked out from the points.
        EXPECT_EQ(bold.lfHeight, -21);
    });
}

TEST_F(FrameworkControls, HyperlinksAreUnderlinedStaticsThatNotify) {
    ProcScript script;
    RunDialog(resources(), u"STYLING", &script, [&](HWND dialog) {
        EXPECT_EQ(Nrvn_MakeHyperlink(dialog, IDC_EDIT), 0) << "not a static";
        EXPECT_EQ(Nrvn_MakeHyperlink(dialog, 4242), 0);
        // Neither a control of another kind nor a missing one brings up a box; the warning is kept
        // for statics that lack the style.
        EXPECT_TRUE(boxes_.boxes().empty());

        EXPECT_EQ(Nrvn_MakeHyperlink(dialog, IDC_LINK), 1);
        EXPECT_EQ(ColorsOf(dialog, IDC_LINK).crText, 0xFF0000u) << "blue in blue-green-red order";
        EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_LINK, WM_GETFONT, 0, 0),
                  reinterpret_cast<LRESULT>(RecordOf(dialog)->hUnderlineFont));
        script.messages.clear();
        EXPECT_TRUE(host_testing::Click(GetDlgItem(dialog, IDC_LINK)));
        // Lets pending messages be handled before the log is searched for the notification.
        host_testing::PumpUntilIdle();
        EXPECT_NE(std::find(script.messages.begin(), script.messages.end(), static_cast<UINT>(WM_COMMAND)),
                  script.messages.end())
            << "the click reaches the procedure";

        // The call fails part of the way through: the underlined font is already set when the
        // missing style is reported, and the link colour is never entered. A result of 0 therefore
        // does not mean that the control is unchanged.
        EXPECT_EQ(Nrvn_MakeHyperlink(dialog, IDC_NOLINK), 0);
        ASSERT_EQ(boxes_.boxes().size(), 1u);
        EXPECT_EQ(boxes_.boxes()[0].owner, dialog);
        EXPECT_EQ(boxes_.boxes()[0].text,
                  u"Unable to make static control 1023 a hyperlink. You must set the NOTIFY "
                  u"style for this control in the resource editor.");
        // Only the icon bits are compared, which leaves the other flags of the box open.
        EXPECT_EQ(boxes_.boxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
        EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_NOLINK, WM_GETFONT, 0, 0),
                  reinterpret_cast<LRESULT>(RecordOf(dialog)->hUnderlineFont))
            << "stays underlined";
        EXPECT_EQ(ColorsOf(dialog, IDC_NOLINK).crText, CLR_INVALID) << "keeps its colour";
    });
}

TEST_F(FrameworkControls, ControlCallsActOnExistingControlsOnly) {
    ProcScript script;
    RunDialog(resources(), u"STYLING", &script, [](HWND dialog) {
        HWND edit = GetDlgItem(dialog, IDC_EDIT);
        EXPECT_EQ(Nrvn_HideItem(dialog, IDC_EDIT), 1);
        EXPECT_FALSE(IsWindowVisible(edit));
        EXPECT_EQ(Nrvn_ShowItem(dialog, IDC_EDIT), 1);
        EXPECT_TRUE(IsWindowVisible(edit));
        EXPECT_EQ(Nrvn_DisableItem(dialog, IDC_EDIT), 1);
        EXPECT_FALSE(IsWindowEnabled(edit));
        EXPECT_EQ(Nrvn_EnableItem(dialog, IDC_EDIT), 1);
        EXPECT_TRUE(IsWindowEnabled(edit));
        // The value goes into the control window's own user data, so it can be read back without
        // the framework.
        EXPECT_EQ(Nrvn_SetItemData(dialog, IDC_EDIT, 0xCAFE), 1);
        EXPECT_EQ(GetWindowLongW(edit, GWL_USERDATA), 0xCAFE);
        // The four calls have the same signature, so one loop can check that each returns 0 for an
        // unknown id.
        for (auto call : {Nrvn_ShowItem, Nrvn_HideItem, Nrvn_EnableItem, Nrvn_DisableItem}) {
            EXPECT_EQ(call(dialog, 4242), 0);
        }
        EXPECT_EQ(Nrvn_SetItemData(dialog, 4242, 1), 1);
    });
}

TEST_F(FrameworkControls, TheHeaderBitmapIsDrawnTransparentlyOverItsPlaceholder) {
    ProcScript script;
    auto counts = host_testing::CountGdiObjects();
    RunDialog(resources(), u"STYLING", &script, [](HWND dialog) {
        HWND placeholder = GetDlgItem(dialog, IDC_HEADER);
        // The placeholder only supplies the place; the call hides it, so it cannot paint over the
        // picture.
        RECT place = ClientRectOf(placeholder);
        EXPECT_EQ(Nrvn_SetHeaderBitmap(dialog, IDC_HEADER, IDB_HEADER, IDB_HEADER_MASK), 1);
        EXPECT_FALSE(IsWindowVisible(placeholder));
        // The mask lets the first 6 pixels of a row through: 2 lies inside them, and 12 lies
        // beyond and shows the page.
        EXPECT_EQ(ClientPixel(dialog, place.left + 2, place.top + 2), kRed) << "the mask's black shows the bitmap";
        EXPECT_EQ(ClientPixel(dialog, place.left + 12, place.top + 2), GetSysColor(COLOR_STATIC))
            << "the mask's white shows the page";
        EXPECT_EQ(ClientPixel(dialog, place.left + 12, place.top + 20), GetSysColor(COLOR_STATIC));
    });
    EXPECT_EQ(host_testing::DescribeGdiChange(counts, host_testing::CountGdiObjects()), "no change");
}

// A header made at 96 dots per inch grows with its placeholder on a screen at 192.
TEST_F(FrameworkControls, AtTwiceTheResolutionTheHeaderBitmapIsDoubled) {
    host_testing::ScopedScreen screen(480, 640, 192);
    RestartProgram();
    ProcScript script;
    RunDialog(resources(), u"STYLING", &script, [](HWND dialog) {
        RECT place = ClientRectOf(GetDlgItem(dialog, IDC_HEADER));
        EXPECT_EQ(Nrvn_SetHeaderBitmap(dialog, IDC_HEADER, IDB_HEADER, IDB_HEADER_MASK), 1);
        // The mask shows the first 6 pixels of the picture: 12 on the screen.
        EXPECT_EQ(ClientPixel(dialog, place.left + 8, place.top + 2), kRed) << "the shown part, twice as wide";
        EXPECT_EQ(ClientPixel(dialog, place.left + 11, place.top + 12), kRed) << "and twice as high";
        // 14 lies past the doubled edge at 12, so the mask has to grow together with the picture.
        EXPECT_EQ(ClientPixel(dialog, place.left + 14, place.top + 2), GetSysColor(COLOR_STATIC));
    });
}

TEST_F(FrameworkControls, TheFrameFillsThePageColourUnlessTheDialogAsksNot) {
    ProcScript script;
    RunDialog(resources(), u"ALL", &script, [&](HWND dialog) {
        EXPECT_EQ(ClientPixel(dialog, 100, 100), GetSysColor(COLOR_STATIC));
        Nrvn_SetPageColor(dialog, RGB(10, 200, 30));
        // No repaint is asked for here: setting the colour must be enough for the next look at the
        // dialog.
        EXPECT_EQ(ClientPixel(dialog, 100, 100), RGB(10, 200, 30));
    });
    // The frame erases the background itself, so the message never reaches the procedure.
    EXPECT_EQ(std::count(script.messages.begin(), script.messages.end(), static_cast<UINT>(WM_ERASEBKGND)), 0);

    ProcScript keeps;
    // Answering TRUE makes the frame pass the erase message on to the procedure.
    keeps.answers[NRVNM_NOERASE] = TRUE;
    // The pixel's value is not used; looking at it makes sure that the dialog has been painted.
    RunDialog(resources(), u"ALL", &keeps, [](HWND dialog) { ClientPixel(dialog, 100, 100); });
    EXPECT_GT(std::count(keeps.messages.begin(), keeps.messages.end(), static_cast<UINT>(WM_ERASEBKGND)), 0);
}

TEST_F(FrameworkControls, PaintingCallsTheHookWithItsContextAndPaintStructure) {
    ProcScript script;
    int hooks = 0;
    script.on_message = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
        // The procedure must not see WM_PAINT at all; it draws through NRVNM_PAINT, inside the
        // frame's own painting.
        if (message == WM_PAINT) ADD_FAILURE() << "the frame paints";
        if (message != NRVNM_PAINT) return;
        ++hooks;
        auto* paint = reinterpret_cast<PAINTSTRUCT*>(lParam);
        ASSERT_NE(paint, nullptr);
        // The context arrives twice, in wParam and in the paint structure, and a hook may rely on
        // either.
        EXPECT_EQ(reinterpret_cast<WPARAM>(paint->hdc), wParam);
        EXPECT_NE(wParam, 0u);
    };
    RunDialog(resources(), u"ALL", &script, [](HWND dialog) { ClientPixel(dialog, 1, 1); });
    // The checks above run only when the hook is called, so without this count a hook that never
    // came would pass.
    EXPECT_GT(hooks, 0);
}

}  // namespace
