// The standard controls paint themselves: pixel checks of the states that
// matter (a checked box's tick, the default button's heavier frame, grey
// disabled text, highlighted selections) and of the parent's colours.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "host_testing/dialog_driver.h"
#include "host_testing/gdi.h"
#include "host_testing/window_driver.h"

namespace {

using host_testing::DialogRig;
using host_testing::DialogTemplateWriter;

// Templates give their control this id, and rig.item(kId) or GetDlgItem finds it again by the same
// number.
constexpr int kId = 100;

// A COLORREF keeps red in its low byte, while the pixels compared here are 0xRRGGBB, so red and
// blue change places. RGB(200, 0, 0) is 0x0000C8 as a COLORREF and comes out as 0xC80000.
uint32_t Rgb(COLORREF c) { return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); }
uint32_t Sys(int index) { return Rgb(GetSysColor(index)); }

// A dialog with one control of `cls` and `style`, 80 by 14 dialog units.
DialogTemplateWriter OneControl(const char16_t* cls, DWORD style, const char16_t* text = u"Hill", short cy = 14) {
    DialogTemplateWriter w(WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 60, u"Paint");
    w.SetFont(8, u"Tahoma");
    // The visible and tab-stop bits are added here, so callers pass just the bits of their own
    // case. The height is the one size a caller can change.
    w.Add(cls, text, kId, WS_VISIBLE | WS_TABSTOP | style, 4, 4, 80, cy);
    return w;
}

// The control's pixels, from a fresh picture of its dialog.
class Shot {
public:
    // Takes the picture at construction and keeps it. A change made to the control afterwards does
    // not show in an existing Shot, so the tests build a new one after each change of state they
    // want to see.
    explicit Shot(HWND control) {
        HWND dialog = GetParent(control);
        EXPECT_TRUE(host_testing::CaptureWindow(dialog, &picture_));
        RECT d{}, c{};
        GetWindowRect(dialog, &d);
        GetWindowRect(control, &c);
        // Both rectangles are in screen coordinates, so the difference drops the dialog's own
        // place. A dialog at (10, 10) with its control at (18, 30) gives the origin (8, 20).
        // Window rectangles are used rather than client ones, so (0, 0) is the control's outer
        // corner, border included.
        origin_ = POINT{c.left - d.left, c.top - d.top};
        size_ = SIZE{c.right - c.left, c.bottom - c.top};
    }
    // Coordinates are the control's own and are not checked against its size: an x past width()
    // asks for a pixel of the dialog beside it.
    uint32_t At(int x, int y) const { return picture_.At(origin_.x + x, origin_.y + y); }
    int width() const { return size_.cx; }
    int height() const { return size_.cy; }
    // Pixels of the rectangle for which `pred` holds.
    int Count(RECT r, const std::function<bool(uint32_t)>& pred) const {
        // The right and bottom edges are left out, as is usual for a RECT, so all() covers the
        // control exactly and an empty rectangle counts 0.
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += pred(At(x, y)) ? 1 : 0;
        return n;
    }
    // Wants the exact colour, which suits solid fills and frames. Blended glyph edges do not
    // match, so text is mostly counted with Dark or Light instead.
    int CountOf(RECT r, uint32_t color) const {
        return Count(r, [color](uint32_t p) { return p == color; });
    }
    RECT all() const { return RECT{0, 0, size_.cx, size_.cy}; }

private:
    host_testing::Picture picture_;
    // Where the control's corner lies in the picture of the whole dialog; At adds it to what it is
    // given.
    POINT origin_{};
    SIZE size_{};
};

// Unhinted glyphs seldom cover a pixel whole: ink is what comes near the text colour.
bool Dark(uint32_t p) { return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; }
// The counterpart of Dark for text on a black face. The two are not opposites: a pixel with 0x80
// in its channels is neither, so "not Light" takes in more than Dark does.
bool Light(uint32_t p) { return ((p >> 16) & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) > 0xA0 && (p & 0xFF) > 0xA0; }

TEST(HostControlPaint, ACheckedBoxShowsItsTickAndAnUncheckedOneIsWhite) {
    const struct {
        UINT check;
        bool ink;
    } cases[] = {{BST_UNCHECKED, false}, {BST_CHECKED, true}, {BST_INDETERMINATE, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check);
        // A new dialog for each case, so no check state carries over. The three-state style is
        // needed for BST_INDETERMINATE to be a state of the box.
        DialogRig rig(OneControl(u"BUTTON", BS_AUTO3STATE));
        SendMessageW(rig.item(kId), BM_SETCHECK, c.check, 0);
        Shot shot(rig.item(kId));
        const int box = 13;
        // The box is centred in the control's height. At a height of 23, top is 5 and the inside
        // is rows 7 to 15 and columns 2 to 10, a 9 by 9 square that keeps two pixels away from the
        // frame.
        const int top = (shot.height() - box) / 2;
        RECT inside{2, top + 2, box - 2, top + box - 2};
        EXPECT_EQ(shot.At(0, top + box / 2), Sys(COLOR_WINDOWFRAME)) << "the box's frame";
        const int marked = shot.Count(inside, [](uint32_t p) { return p != 0xFFFFFFu; });
        // The same threshold serves both answers: an unchecked box may have up to 6 pixels that
        // are not white, a marked one must have more.
        EXPECT_EQ(marked > 6, c.ink);
        // The count above would accept a tick of any colour, so the third state is also checked
        // for the shadow colour that tells it from a plain check.
        if (c.check == BST_INDETERMINATE) {
            EXPECT_GT(shot.CountOf(inside, Sys(COLOR_BTNSHADOW)), 6) << "a grey tick";
        }
    }
}

TEST(HostControlPaint, AStateChangeRepaintsTheControlByItself) {
    DialogRig rig(OneControl(u"BUTTON", BS_AUTORADIOBUTTON));
    // Taken before the check so that the empty ring is on record; the Shot still holds that
    // picture when it is compared below.
    Shot before(rig.item(kId));
    SendMessageW(rig.item(kId), BM_SETCHECK, BST_CHECKED, 0);
    host_testing::PumpUntilIdle();  // the control's own WM_PAINT, no picture forcing it
    // The screen is read as it stands after the pump. A Shot here could hide a missing repaint,
    // because taking the picture might itself make the control draw.
    host_testing::Picture screen = host_testing::CaptureScreen();
    RECT r{};
    GetWindowRect(rig.item(kId), &r);
    const int middle = (r.top + r.bottom) / 2;
    EXPECT_EQ(before.At(6, before.height() / 2), 0xFFFFFFu) << "an empty ring";
    // The screen picture is addressed in screen coordinates, so the control's left edge and middle
    // are added here, where the Shot above took the same spot as (6, height / 2).
    EXPECT_EQ(screen.At(r.left + 6, middle), Sys(COLOR_BTNTEXT)) << "the dot";
}

TEST(HostControlPaint, TheDefaultButtonHasTheHeavierFrameAndAPushedOneTurnsBlack) {
    // The dialogs in this test live on together, but each Shot is taken as soon as its control is
    // in the state wanted, and p and d keep their pictures while plain is changed later.
    DialogRig plain(OneControl(u"BUTTON", BS_PUSHBUTTON));
    Shot p(plain.item(kId));
    DialogRig fallback(OneControl(u"BUTTON", BS_DEFPUSHBUTTON));
    Shot d(fallback.item(kId));
    // One height serves the later shots too, since the controls come from the same template size.
    const int y = p.height() / 2;
    EXPECT_EQ(p.At(0, y), Sys(COLOR_WINDOWFRAME));
    // The second column is what separates the two kinds: face colour in a plain button, still
    // frame in a default one, whose face begins at column 2.
    EXPECT_EQ(p.At(1, y), Sys(COLOR_BTNFACE));
    EXPECT_EQ(d.At(0, y), Sys(COLOR_WINDOWFRAME));
    EXPECT_EQ(d.At(1, y), Sys(COLOR_WINDOWFRAME)) << "two pixels";
    EXPECT_EQ(d.At(2, y), Sys(COLOR_BTNFACE));
    DialogRig pushlike(OneControl(u"BUTTON", BS_AUTOCHECKBOX | BS_PUSHLIKE));
    SendMessageW(pushlike.item(kId), BM_SETCHECK, BST_CHECKED, 0);
    Shot checked(pushlike.item(kId));
    // Column 3 lies past even the two-pixel frame of a default button, so this is the face and not
    // an edge.
    EXPECT_EQ(checked.At(3, y), Sys(COLOR_BTNTEXT)) << "a checked push-like box stays down";
    // BM_SETSTATE sets the pushed look without a click, so nothing has to be released or answered
    // by the dialog.
    SendMessageW(plain.item(kId), BM_SETSTATE, TRUE, 0);
    Shot pushed(plain.item(kId));
    EXPECT_EQ(pushed.At(3, y), Sys(COLOR_BTNTEXT)) << "the face turns black";
    // The rectangle is drawn in by 3 pixels so that light edges of the frame cannot pass for text.
    // With the face black, light pixels inside it are the letters.
    EXPECT_GT(pushed.Count(RECT{3, 3, pushed.width() - 3, pushed.height() - 3}, Light), 5) << "white text";
}

TEST(HostControlPaint, DisabledTextIsGrey) {
    const struct {
        const char16_t* cls;
        DWORD style;
        int text_left;  // past a check box's box, inside a button's frame
    } cases[] = {{u"BUTTON", BS_PUSHBUTTON, 3}, {u"BUTTON", BS_AUTOCHECKBOX, 15}, {u"STATIC", SS_LEFT, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text_left);
        DialogRig rig(OneControl(c.cls, c.style));
        Shot enabled(rig.item(kId));
        // Measured on the enabled control and used again for the disabled one, so both counts look
        // at the same pixels.
        const RECT text{c.text_left, 3, enabled.width() - 3, enabled.height() - 3};
        // Finding ink first shows that the rectangle does cover the text; without it, the zero
        // expected below would also be met by a rectangle in the wrong place.
        EXPECT_GT(enabled.Count(text, Dark), 3) << "black text";
        EnableWindow(rig.item(kId), FALSE);
        Shot disabled(rig.item(kId));
        EXPECT_EQ(disabled.Count(text, Dark), 0);
        // Whatever is neither white nor the face colour counts as text here, so a disabled control
        // that drew no text would fail although it has no dark pixels.
        EXPECT_GT(disabled.Count(text, [](uint32_t p) { return p != 0xFFFFFFu && p != Sys(COLOR_BTNFACE); }), 3)
            << "grey text";
    }
}

TEST(HostControlPaint, SelectionsAreHighlighted) {
    DialogRig list(OneControl(u"LISTBOX", WS_BORDER | LBS_NOTIFY, u"", 40));
    for (const char16_t* item : {u"Phone", u"Headset", u"Laptop"})
        SendMessageW(list.item(kId), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(list.item(kId), LB_SETCURSEL, 1, 0);
    Shot rows(list.item(kId));
    const int height = 13 + 3;  // the font's line and the row's spacing
    // With rows of 16 pixels under a one-pixel border, the middle of the second row is 1 + 16 + 8
    // = 25 and that of the first is 9. The column near the right edge is beyond these short words,
    // so it shows the row's background.
    EXPECT_EQ(rows.At(rows.width() - 4, 1 + height + height / 2), Sys(COLOR_HIGHLIGHT)) << "the second row";
    EXPECT_EQ(rows.At(rows.width() - 4, 1 + height / 2), Sys(COLOR_WINDOW)) << "the first";

    DialogRig edit(OneControl(u"EDIT", WS_BORDER | ES_AUTOHSCROLL, u"Pocket PC"));
    // The focus comes before the picture because the edit shows its selection only while it has
    // the focus, as the last check of this test confirms.
    SetFocus(edit.item(kId));
    // Characters 0 up to but not including 6, the word "Pocket".
    SendMessageW(edit.item(kId), EM_SETSEL, 0, 6);
    Shot focused(edit.item(kId));
    EXPECT_GT(focused.CountOf(focused.all(), Sys(COLOR_HIGHLIGHT)), 50);
    // Takes the focus away without touching the selection, so the highlight has to go because of
    // the focus alone.
    SetFocus(nullptr);
    Shot unfocused(edit.item(kId));
    EXPECT_EQ(unfocused.CountOf(unfocused.all(), Sys(COLOR_HIGHLIGHT)), 0) << "hidden without the focus";
}

TEST(HostControlPaint, EditsShowPasswordsAndReadOnlyEditsAreGrey) {
    DialogRig secret(OneControl(u"EDIT", WS_BORDER | ES_PASSWORD, u"1111"));
    DialogRig shown(OneControl(u"EDIT", WS_BORDER, u"1111"));
    // The two lie on each other: each is pictured in front.
    const UINT raise = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // SWP_NOMOVE and SWP_NOSIZE make the zeros for place and size count for nothing: the call
    // changes the stacking order and leaves the active window as it is.
    SetWindowPos(secret.dialog(), HWND_TOP, 0, 0, 0, 0, raise);
    Shot a(secret.item(kId));
    SetWindowPos(shown.dialog(), HWND_TOP, 0, 0, 0, 0, raise);
    Shot b(shown.item(kId));
    // Both edits hold the same text at the same size, so equal ink would mean that the password
    // was drawn as typed.
    EXPECT_NE(a.Count(a.all(), Dark), b.Count(b.all(), Dark)) << "other characters drawn";
    DialogRig read_only(OneControl(u"EDIT", WS_BORDER | ES_READONLY, u"fixed"));
    Shot grey(read_only.item(kId));
    EXPECT_EQ(grey.At(grey.width() - 4, grey.height() / 2), Sys(COLOR_BTNFACE));
    // The same spot in an ordinary edit, right of its text, to show that the grey comes from the
    // read-only style.
    EXPECT_EQ(b.At(b.width() - 4, b.height() / 2), Sys(COLOR_WINDOW));
}

// Rows of the control with ink in them.
int InkRows(const Shot& shot, RECT r) {
    int rows = 0;
    // Looks at slices one pixel high and adds 1 for a slice with ink, however much it holds. Ink
    // on rows 4, 5 and 9 gives 3. This measures the height of the drawn text and hardly depends on
    // how long it is.
    for (int y = r.top; y < r.bottom; ++y) rows += shot.Count(RECT{r.left, y, r.right, y + 1}, Dark) > 0 ? 1 : 0;
    return rows;
}

TEST(HostControlPaint, EditsWrapLinesAndScrollToTheCaret) {
    DialogRig wrapped(OneControl(u"EDIT", WS_BORDER | ES_MULTILINE, u"one two three four five six seven eight", 40));
    Shot lines(wrapped.item(kId));
    // A single line of the 13-pixel font cannot ink more than 13 rows, so more than 26 takes text
    // on at least three lines.
    EXPECT_GT(InkRows(lines, lines.all()), 2 * 13) << "more than one line";

    const std::u16string text = u"0000000000000000000000000000000000000000000000000000000000001111111111";
    DialogRig single(OneControl(u"EDIT", WS_BORDER | ES_AUTOHSCROLL, text.c_str()));
    HWND edit = single.item(kId);
    // Puts the caret at the start first, so the picture to compare with is known to be unscrolled.
    SendMessageW(edit, EM_SETSEL, 0, 0);
    Shot start(edit);
    const int size = static_cast<int>(text.size());
    // An empty selection at the end places the caret there. No EM_SCROLLCARET is sent, so the edit
    // has to scroll through this message alone for the pictures to differ.
    SendMessageW(edit, EM_SETSEL, size, size);
    Shot end(edit);
    // Drawn in by one pixel on its outer sides to leave out the border, whose dark line would
    // count as ink in each row.
    const RECT left{1, 1, 10, start.height() - 1};
    EXPECT_GT(InkRows(start, left), 5) << "the text's start";
    // Scrolled to the end: the ones (narrower ink than zeros) now fill the right part.
    const RECT right{end.width() - 40, 1, end.width() - 1, end.height() - 1};
    // Had the edit not scrolled, both pictures would show the same zeros here and the counts would
    // be equal.
    EXPECT_NE(end.Count(right, Dark), start.Count(right, Dark));
}

TEST(HostControlPaint, TextIsDrawnInTheFontTheControlWasGiven) {
    DialogRig rig(OneControl(u"STATIC", SS_LEFT, u"Hill", 30));
    // Takes a new picture at each call, so it can be used before and after the font is changed.
    auto ink_rows = [&] {
        Shot shot(rig.item(kId));
        return InkRows(shot, shot.all());
    };
    const int small = ink_rows();
    LOGFONTW lf{};
    // A negative height asks for characters of 30 pixels rather than for a line of that height
    // with its leading.
    lf.lfHeight = -30;
    HFONT big = CreateFontIndirectW(&lf);
    SendMessageW(rig.item(kId), WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    EXPECT_GT(ink_rows(), 2 * small);
    // WM_SETFONT does not hand the font over: the test still owns it and has to take it from the
    // control before deleting it.
    SendMessageW(rig.item(kId), WM_SETFONT, 0, FALSE);
    DeleteObject(big);
}

TEST(HostControlPaint, AParentsColourAnswerPaintsTheControl) {
    DialogRig rig(OneControl(u"STATIC", SS_LEFT));
    HBRUSH brush = CreateSolidBrush(RGB(0, 200, 0));
    // Has the dialog answer the control's colour question with this brush, so the order matters:
    // the picture is taken after the answer is in place.
    rig.Answer(WM_CTLCOLORSTATIC, reinterpret_cast<LONG_PTR>(brush));
    Shot shot(rig.item(kId));
    // The lower right corner is away from the short text, so it shows background. RGB(0, 200, 0)
    // reads 0x00C800 in a picture.
    EXPECT_EQ(shot.At(shot.width() - 2, shot.height() - 2), 0x00C800u);
    DeleteObject(brush);
}

// Each kind of control asks its parent with its own message, and the brush
// the parent answers fills the control's background.
TEST(HostControlPaint, EachKindAsksForItsColourAndIsPaintedWithTheAnswer) {
    struct Case {
        const char16_t* cls;
        DWORD style;
        UINT message;
    } cases[] = {
        {u"STATIC", SS_LEFT, WM_CTLCOLORSTATIC},
        {u"EDIT", WS_BORDER, WM_CTLCOLOREDIT},
        {u"EDIT", WS_BORDER | ES_READONLY, WM_CTLCOLORSTATIC},
        {u"LISTBOX", WS_BORDER | LBS_NOINTEGRALHEIGHT, WM_CTLCOLORLISTBOX},
        {u"SCROLLBAR", SBS_HORZ, WM_CTLCOLORSCROLLBAR},
    };
    HBRUSH brush = CreateSolidBrush(RGB(0, 200, 0));
    for (const Case& c : cases) {
        // Copies the first four characters of the class name into a narrow string for the trace,
        // such as "LIST" for the list box. The names in the table are at least that long.
        SCOPED_TRACE(testing::Message() << std::string(c.cls, c.cls + 4) << " style " << c.style);
        // Empty text, so that no letter can lie under the pixel checked below.
        DialogRig rig(OneControl(c.cls, c.style, u""));
        rig.Answer(c.message, reinterpret_cast<LONG_PTR>(brush));
        host_testing::PumpUntilIdle();
        // Messages from the dialog's creation and first painting are dropped here. What the notes
        // hold afterwards came while the picture was taken, with the brush already set as the
        // answer.
        rig.Clear();
        Shot shot(rig.item(kId));
        bool asked = false;
        // The question carries the asking control's handle in lParam; comparing it rules out a
        // message of the same kind sent for another window.
        for (const DialogRig::Note& n : rig.notes())
            asked = asked || (n.message == c.message && n.lParam == reinterpret_cast<LPARAM>(rig.item(kId)));
        EXPECT_TRUE(asked);
        // Half way along, clear of frames, arrows and the thumb at its start.
        EXPECT_EQ(shot.At(shot.width() * 2 / 3, shot.height() / 2), 0x00C800u);
    }
    DeleteObject(brush);
}

TEST(HostControlPaint, TheScrollThumbFollowsThePosition) {
    DialogRig rig(OneControl(u"SCROLLBAR", SBS_HORZ, u"", 10));
    HWND bar = rig.item(kId);
    auto thumb_left = [&](int pos) {
        // A range of 0 to 10 with a page of 2 lets the position reach 10 - 2 + 1 = 9, so 0 and 9
        // are the two ends of the thumb's travel.
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 10, 2, pos, 0};
        SetScrollInfo(bar, SB_CTL, &info, TRUE);
        Shot shot(bar);
        // The first frame line after the left arrow box.
        const int arrow = shot.height();
        for (int x = arrow + 1; x < shot.width() - arrow; ++x)
            if (shot.At(x, shot.height() / 2) == Sys(COLOR_WINDOWFRAME)) return x;
        // No thumb found. The check that the first position is above 0 turns this into a failure.
        return -1;
    };
    const int first = thumb_left(0), last = thumb_left(9);
    EXPECT_GT(first, 0);
    EXPECT_GT(last, first + 20);
}

TEST(HostControlPaint, ADropDownListIsItsFieldUntilDropped) {
    // The 60 units are the height with the list open; closed, the window is expected to shrink to
    // its field.
    DialogRig rig(OneControl(u"COMBOBOX", CBS_DROPDOWNLIST, u"", 60));
    HWND combo = rig.item(kId);
    for (const char16_t* port : {u"COM1:", u"COM5:"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    RECT closed{};
    GetWindowRect(combo, &closed);
    EXPECT_LT(closed.bottom - closed.top, 30) << "the field alone";
    Shot field(combo);
    EXPECT_GT(field.CountOf(RECT{field.width() - 12, 0, field.width(), field.height()}, Sys(COLOR_BTNTEXT)), 3)
        << "the arrow";
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    RECT dropped{};
    // The open list is part of the combo box's own window rectangle here, so a Shot of the combo
    // box includes the list.
    GetWindowRect(combo, &dropped);
    EXPECT_GT(dropped.bottom - dropped.top, 60);
    Shot list(combo);
    // The second item is selected and rows are 16 pixels high, so its highlight lies between 16
    // and 32 pixels below the field.
    EXPECT_GT(list.CountOf(RECT{0, field.height() + 16, list.width(), field.height() + 32}, Sys(COLOR_HIGHLIGHT)), 50)
        << "the selection in the list";
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    GetWindowRect(combo, &dropped);
    EXPECT_EQ(dropped.bottom - dropped.top, closed.bottom - closed.top);
}

// A dropped list with more items than its rows shows its bar at its right
// edge, below the field; the highlighted row stops beside it.
TEST(HostControlPaint, AnOverflowingDroppedListShowsItsBarBesideItsRows) {
    DialogRig rig(OneControl(u"COMBOBOX", CBS_DROPDOWNLIST, u"", 50));
    HWND combo = rig.item(kId);
    for (int i = 0; i < 12; ++i) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"COM1:"));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // Measured while the list is closed. Once it drops, the window's height includes the list and
    // the field's own height can no longer be read from it.
    const int field = Shot(combo).height();
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    host_testing::PumpUntilIdle();
    Shot list(combo);
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    // The strip as wide as a system scroll bar, one pixel in from the right and bottom edges to
    // leave out the list's border.
    const RECT beside{list.width() - 1 - bar, field, list.width() - 1, list.height() - 1};
    EXPECT_EQ(list.CountOf(beside, Sys(COLOR_HIGHLIGHT)), 0) << "no row under the bar";
    EXPECT_GT(list.Count(beside, [](uint32_t p) { return !Light(p); }), bar * 4) << "the bar's arrows and thumb";
    // Ends where the bar's strip begins. Together with the zero above, this shows that the row is
    // highlighted and that it stops at the bar.
    const RECT first_row{1, field, list.width() - 1 - bar, field + 10};
    EXPECT_GT(list.CountOf(first_row, Sys(COLOR_HIGHLIGHT)), 50) << "the selection on the first row";
}

// A combo box's scroll-bar style is for its list: the field shows no bar
// beside its arrow.
TEST(HostControlPaint, AComboBoxWithAScrollBarStyleShowsItsFieldAlone) {
    DialogRig plain(OneControl(u"COMBOBOX", CBS_DROPDOWNLIST, u"", 60));
    DialogRig scrolled(OneControl(u"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, u"", 60));
    RECT plain_client{}, scrolled_client{};
    GetClientRect(plain.item(kId), &plain_client);
    GetClientRect(scrolled.item(kId), &scrolled_client);
    // A scroll bar on the window itself would take its width from the client area, so equal client
    // rectangles mean that the style added none to the field.
    EXPECT_TRUE(EqualRect(&plain_client, &scrolled_client))
        << scrolled_client.right << "x" << scrolled_client.bottom << " beside " << plain_client.right << "x"
        << plain_client.bottom;
    Shot field(scrolled.item(kId));
    EXPECT_GT(field.CountOf(RECT{field.width() - 12, 0, field.width(), field.height()}, Sys(COLOR_BTNTEXT)), 3)
        << "the arrow at the right end";
}

// Owner-drawn buttons draw on the context they are given.
BOOL CALLBACK OwnerProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    // TRUE lets the dialog manager set the initial focus; the FALSE below leaves other messages to
    // its default handling.
    if (message == WM_INITDIALOG) return TRUE;
    if (message != WM_DRAWITEM) return FALSE;
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    HBRUSH brush = CreateSolidBrush(RGB(200, 0, 0));
    // The item's rectangle is in the coordinates of the context that comes with it, so both must
    // be taken from the same structure.
    FillRect(dis->hDC, &dis->rcItem, brush);
    DeleteObject(brush);
    return TRUE;
}

TEST(HostControlPaint, AnOwnerDrawnButtonIsDrawnByItsParent) {
    // Made without DialogRig because this dialog needs a procedure of its own to answer
    // WM_DRAWITEM. The test therefore has to destroy the window itself.
    host_testing::DialogTemplate tmpl(OneControl(u"BUTTON", BS_OWNERDRAW));
    HWND dialog = CreateDialogIndirectParamW(nullptr, tmpl.get(), nullptr, OwnerProc, 0);
    ASSERT_NE(dialog, nullptr);
    Shot shot(GetDlgItem(dialog, kId));
    // The middle of the button is where its text would stand, so the red there also shows that
    // nothing was drawn over the parent's fill.
    EXPECT_EQ(shot.At(shot.width() / 2, shot.height() / 2), 0xC80000u);
    DestroyWindow(dialog);
}

// Owner-drawn lists ask for their rows' height once and for each row shown:
// selected rows red, others blue, 20 pixels high.
BOOL CALLBACK OwnerListProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_MEASUREITEM) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
        return TRUE;
    }
    if (message != WM_DRAWITEM) return FALSE;
    const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (dis->CtlType != ODT_LISTBOX) return FALSE;
    // The selection arrives as a bit among other state bits, so it is tested with a mask and not
    // by comparison.
    HBRUSH brush = CreateSolidBrush((dis->itemState & ODS_SELECTED) ? RGB(200, 0, 0) : RGB(0, 0, 200));
    FillRect(dis->hDC, &dis->rcItem, brush);
    DeleteObject(brush);
    return TRUE;
}

TEST(HostControlPaint, AnOwnerDrawnListIsMeasuredAndDrawnByItsParent) {
    host_testing::DialogTemplate tmpl(OneControl(u"LISTBOX", LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, u"", 40));
    HWND dialog = CreateDialogIndirectParamW(nullptr, tmpl.get(), nullptr, OwnerListProc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, kId);
    // Asked before an item is added, so the height must come from the parent's answer to
    // WM_MEASUREITEM and not from a row already drawn.
    EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 20);
    for (int i = 0; i < 3; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x"));
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    Shot shot(list);
    // The list has no border, so rows of 20 pixels have their middles at 10, 30 and 50.
    EXPECT_EQ(shot.At(5, 10), 0x0000C8u);
    EXPECT_EQ(shot.At(5, 30), 0xC80000u) << "the second row, selected";
    EXPECT_EQ(shot.At(5, 50), 0x0000C8u);
    // 50 / 20 is row 2. Rows of the usual 16 pixels would put this tap on row 3, which the list
    // does not have.
    host_testing::Tap(list, 5, 50);
    host_testing::PumpUntilIdle();
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2) << "taps find rows by their height";
    DestroyWindow(dialog);
}

TEST(HostControlPaint, PaintingLeaksNoDrawingObjects) {
    const host_testing::GdiCounts before = host_testing::CountGdiObjects();
    for (const char16_t* cls : {u"BUTTON", u"STATIC", u"EDIT", u"LISTBOX", u"COMBOBOX", u"SCROLLBAR"}) {
        // The dialog lives for one turn of the loop, so it is gone, with whatever its control
        // created, before the objects are counted again.
        DialogRig rig(OneControl(cls, WS_BORDER, u"Hill", 30));
        Shot shot(rig.item(kId));
    }
    // The change is compared as text, so a failure prints what differs instead of a bare false.
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
}

}  // namespace
