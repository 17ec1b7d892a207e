// Statics and edits: images and tap notifications; typing, the selection,
// replacing it, the limit, read-only, password and number edits, and lines.
#include <gtest/gtest.h>
#include <windows.h>

#include "host_testing/dialog_driver.h"
#include "host_testing/gdi.h"
#include "host_testing/window_driver.h"

namespace {

using host_testing::ControlText;
using host_testing::DialogRig;
using host_testing::DialogTemplateWriter;
using Commands = std::vector<std::pair<int, int>>;

// Builds a dialog template with one control, id 200, in the style and with the text the test asks
// for. The control is always visible and a tab stop.
DialogTemplateWriter OneControl(const char16_t* cls, DWORD style, const char16_t* text = u"") {
    DialogTemplateWriter w(WS_POPUP | WS_CAPTION, 0, 0, 0, 120, 80, u"Controls");
    w.Add(std::u16string(cls), text, 200, WS_VISIBLE | WS_TABSTOP | style, 5, 5, 100, 40);
    return w;
}

TEST(HostControlStatic, TapsAreReportedOnlyWithNotify) {
    DialogRig quiet(OneControl(u"STATIC", SS_LEFT, u"Label"));
    EXPECT_TRUE(host_testing::Click(quiet.item(200)));
    EXPECT_TRUE(quiet.Commands().empty());
    // Without SS_NOTIFY the static says it is transparent to hit testing, so the mouse goes to
    // what lies beneath it.
    EXPECT_EQ(SendMessageW(quiet.item(200), WM_NCHITTEST, 0, 0), HTTRANSPARENT);

    DialogRig notifying(OneControl(u"STATIC", SS_LEFT | SS_NOTIFY, u"Tap me"));
    EXPECT_TRUE(host_testing::Click(notifying.item(200)));
    SendMessageW(notifying.item(200), WM_LBUTTONDBLCLK, 0, 0);
    EnableWindow(notifying.item(200), FALSE);
    // The click, the double click and the disabling are each reported once, in the order they
    // happened.
    EXPECT_EQ(notifying.Commands(), (Commands{{200, STN_CLICKED}, {200, STN_DBLCLK}, {200, STN_DISABLE}}));
    EXPECT_EQ(ControlText(notifying.item(200)), u"Tap me");
}

TEST(HostControlStatic, IconsAndBitmapsSwapByType) {
    DialogRig rig(OneControl(u"STATIC", SS_ICON));
    HWND s = rig.item(200);
    // The handles are plain numbers, compared by value and never loaded as images.
    HANDLE icon = reinterpret_cast<HANDLE>(0x10);
    HANDLE bitmap = reinterpret_cast<HANDLE>(0x20);
    EXPECT_EQ(SendMessageW(s, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0), 0);
    EXPECT_EQ(SendMessageW(s, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(icon));
    // Setting an image returns the one it replaces, even when that was of the other type. The
    // static is then a bitmap static, so both ways of asking for an icon give 0.
    EXPECT_EQ(SendMessageW(s, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)),
              reinterpret_cast<LRESULT>(icon));
    EXPECT_EQ(SendMessageW(s, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));
    EXPECT_EQ(SendMessageW(s, STM_GETIMAGE, IMAGE_ICON, 0), 0);
    EXPECT_EQ(SendMessageW(s, STM_GETICON, 0, 0), 0);
}

TEST(HostControlEdit, TypingInsertsAtTheCaretAndNotifies) {
    DialogRig rig(OneControl(u"EDIT", ES_LEFT | ES_AUTOHSCROLL, u"ac"));
    HWND e = rig.item(200);
    // An empty selection at 1 puts the caret between a and c. Clearing the notes afterwards leaves
    // just what the typing causes.
    SendMessageW(e, EM_SETSEL, 1, 1);
    rig.Clear();
    SendMessageW(e, WM_CHAR, u'b', 1);
    EXPECT_EQ(ControlText(e), u"abc");
    EXPECT_EQ(rig.Commands(), (Commands{{200, EN_UPDATE}, {200, EN_CHANGE}}));
    // The caret stands after b, so the first backspace turns abc into ac and the second leaves c.
    SendMessageW(e, WM_CHAR, u'\b', 1);
    SendMessageW(e, WM_CHAR, u'\b', 1);
    EXPECT_EQ(ControlText(e), u"c");
    EXPECT_TRUE(SendMessageW(e, EM_GETMODIFY, 0, 0));
    SendMessageW(e, WM_CHAR, u'\r', 1);
    EXPECT_EQ(ControlText(e), u"c") << "a single-line edit has no line breaks";
}

TEST(HostControlEdit, SelectionsFollowTheirRules) {
    // The start and end sent with EM_SETSEL, and the lower and upper bound EM_GETSEL must then
    // report. The text is hello, so no bound can pass 5.
    struct Case {
        const char* name;
        int start;
        int end;
        DWORD lo;
        DWORD hi;
    } cases[] = {
        {"a range", 1, 3, 1, 3},
        {"reversed", 3, 1, 1, 3},
        {"to the end", 2, -1, 2, 5},
        {"past the end", 4, 99, 4, 5},
        {"-1 drops it at the caret", -1, 0, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRig rig(OneControl(u"EDIT", ES_LEFT, u"hello"));
        HWND e = rig.item(200);
        // Selecting 0 to 3 first puts the caret at 3, which is where the last case expects the
        // selection to collapse.
        SendMessageW(e, EM_SETSEL, 0, 3);
        SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        // 99 is beyond the text, so a value that was not written would show.
        DWORD lo = 99, hi = 99;
        // EM_GETSEL gives the bounds twice: through the two pointers, and packed in the result
        // with the start in the low word.
        LRESULT packed = SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
        EXPECT_EQ(packed, static_cast<LRESULT>(MAKELONG(c.lo, c.hi)));
    }
}

TEST(HostControlEdit, ReplacingTheSelectionKeepsToTheLimit) {
    DialogRig rig(OneControl(u"EDIT", ES_LEFT, u"12345"));
    HWND e = rig.item(200);
    SendMessageW(e, EM_LIMITTEXT, 8, 0);
    EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 8);
    SendMessageW(e, EM_SETSEL, 1, 3);
    rig.Clear();
    // The selection covers 23, so 3 characters stay and the limit of 8 leaves room for 5. The text
    // becomes 1, then abcde, then 45.
    SendMessageW(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"abcdefgh"));
    EXPECT_EQ(ControlText(e), u"1abcde45") << "cut to the 8 characters the limit leaves";
    EXPECT_EQ(rig.Commands(), (Commands{{200, EN_MAXTEXT}, {200, EN_UPDATE}, {200, EN_CHANGE}}));
    rig.Clear();
    // The edit is full, so the character is refused and just EN_MAXTEXT is sent, with no update or
    // change.
    SendMessageW(e, WM_CHAR, u'x', 1);
    EXPECT_EQ(ControlText(e), u"1abcde45");
    EXPECT_EQ(rig.Commands(), (Commands{{200, EN_MAXTEXT}}));
    SendMessageW(e, EM_LIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessageW(e, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE) << "0 lifts the limit";
}

TEST(HostControlEdit, SettingTheTextNotifiesOnlyASingleLineEdit) {
    DialogRig single(OneControl(u"EDIT", ES_LEFT));
    SetWindowTextW(single.item(200), u"new");
    EXPECT_EQ(single.Commands(), (Commands{{200, EN_UPDATE}, {200, EN_CHANGE}}));
    EXPECT_FALSE(SendMessageW(single.item(200), EM_GETMODIFY, 0, 0)) << "a program's text is not a user's change";

    DialogRig multi(OneControl(u"EDIT", ES_MULTILINE));
    // With the line breaks counted as two characters, one starts at 0, two at 5 and three at 10.
    // The indexes below follow from this.
    SetWindowTextW(multi.item(200), u"one\r\ntwo\r\nthree");
    EXPECT_TRUE(multi.Commands().empty());
    HWND e = multi.item(200);
    EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 2, 0), 10);
    // EM_LINELENGTH takes a character index and not a line number: character 5 is in the second
    // line, which is 3 long.
    EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 5, 0), 3);
    EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, 11, 0), 2);
    // EM_GETLINE reads the buffer's size in characters from its first element. It writes no
    // terminator, so the text below is built from the returned length.
    WCHAR line[8] = {7};
    EXPECT_EQ(SendMessageW(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 3);
    EXPECT_EQ(std::u16string(line, 3), u"two");
    EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 3, 0), -1);
}

TEST(HostControlEdit, StylesDecideWhatTypingDoes) {
    // A style, what is typed into an empty edit of that style, and the text it must hold
    // afterwards.
    struct Case {
        const char* name;
        DWORD style;
        const char16_t* typed;
        const char16_t* text;
    } cases[] = {
        {"read-only refuses it", ES_READONLY, u"abc", u""},
        {"numbers only", ES_NUMBER, u"a1b2", u"12"},
        {"upper case", ES_UPPERCASE, u"aBc", u"ABC"},
        {"lower case", ES_LOWERCASE, u"aBc", u"abc"},
        {"a password keeps its real text", ES_PASSWORD, u"pin", u"pin"},
        {"multi-line takes Enter", ES_MULTILINE, u"a\rb", u"a\r\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRig rig(OneControl(u"EDIT", c.style));
        // Type succeeds even where the edit refuses the characters; the text shows what was taken.
        EXPECT_TRUE(host_testing::Type(rig.item(200), c.typed));
        EXPECT_EQ(ControlText(rig.item(200)), c.text);
    }
    DialogRig password(OneControl(u"EDIT", ES_PASSWORD));
    EXPECT_EQ(SendMessageW(password.item(200), EM_GETPASSWORDCHAR, 0, 0), u'*');
    DialogRig read_only(OneControl(u"EDIT", ES_READONLY));
    // Read-only stops the user's typing but not a replacement sent by the program.
    SendMessageW(read_only.item(200), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"set by the program"));
    EXPECT_EQ(ControlText(read_only.item(200)), u"set by the program");
    SendMessageW(read_only.item(200), EM_SETREADONLY, FALSE, 0);
    EXPECT_EQ(GetWindowLongW(read_only.item(200), GWL_STYLE) & ES_READONLY, 0);
}

TEST(HostControlEdit, ReadOnlyEditsAreColouredAsStatics) {
    // The style of the edit and the colour message its parent must be asked with.
    struct Case {
        DWORD style;
        UINT message;
    } cases[] = {{ES_LEFT, WM_CTLCOLOREDIT}, {ES_READONLY, WM_CTLCOLORSTATIC}};
    for (const Case& c : cases) {
        DialogRig rig(OneControl(u"EDIT", c.style));
        // A made-up handle that the rig gives back as the answer to the colour message.
        HBRUSH brush = reinterpret_cast<HBRUSH>(0x5550);
        rig.Answer(c.message, reinterpret_cast<LONG_PTR>(brush));
        host_testing::PumpUntilIdle();
        // The first paint may ask for colours too, so its notes are dropped. The one note counted
        // below then belongs to the repaint.
        rig.Clear();
        InvalidateRect(rig.item(200), nullptr, TRUE);
        host_testing::PumpUntilIdle();
        ASSERT_EQ(rig.notes().size(), 1u);
        EXPECT_EQ(rig.notes()[0].message, c.message);
    }
}

// A long read-only text in a multi-line edit: its own bar shows the rows,
// the user scrolls them, and the view follows the caret again once it moves.
TEST(HostControlEdit, AMultiLineEditsOwnBarScrollsItsRowsUntilTheCaretMoves) {
    std::u16string text;
    for (char16_t line = u'a'; line < u'a' + 12; ++line) text += std::u16string(u"line ") + line + u"\r\n";
    // Takes off the last line break, which would otherwise add an empty thirteenth row.
    text.resize(text.size() - 2);
    DialogRig rig(OneControl(u"EDIT", ES_MULTILINE | ES_READONLY | WS_VSCROLL, text.c_str()));
    HWND edit = rig.item(200);
    SendMessageW(edit, EM_SETSEL, 0, 0);  // the dialog selected it all, the caret at the end
    UpdateWindow(edit);
    SCROLLINFO bar{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(edit, SB_VERT, &bar));
    EXPECT_EQ(bar.nMin, 0);
    EXPECT_EQ(bar.nMax, 11) << "one row per line";
    const int page = static_cast<int>(bar.nPage);
    ASSERT_GT(page, 1);
    // The table needs this: after one line and one page down the view is at 1 + page, which must
    // not pass 12 - page. A page of 5 gives 6 against 7, while a page of 6 would give 7 against 6.
    ASSERT_LT(page, 6);
    const int last = 12 - page;
    auto shown = [edit] {
        host_testing::Picture picture;
        EXPECT_TRUE(host_testing::CaptureWindow(edit, &picture));
        return picture.pixels;
    };
    const auto at_top = shown();

    // The scroll code and thumb position sent, and the top row expected. The rows build on each
    // other: each starts where the one before it ended, so they cannot be reordered freely.
    struct Case {
        const char* name;
        int code, position, top;
    } cases[] = {
        {"line down", SB_LINEDOWN, 0, 1},
        {"page down", SB_PAGEDOWN, 0, 1 + page},
        {"bottom", SB_BOTTOM, 0, last},
        {"line down at the end", SB_LINEDOWN, 0, last},
        {"thumb", SB_THUMBPOSITION, 2, 2},
        {"thumb past the end", SB_THUMBTRACK, 90, last},
        {"page up", SB_PAGEUP, 0, last - page},
        {"top", SB_TOP, 0, 0},
        {"line up at the start", SB_LINEUP, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(host_testing::Scroll(edit, c.code, c.position)) << c.name;
        // Painting before the position is read shows that a paint does not pull the view back to
        // the caret.
        UpdateWindow(edit);
        EXPECT_EQ(GetScrollPos(edit, SB_VERT), c.top) << c.name;
    }
    host_testing::Scroll(edit, SB_BOTTOM);
    EXPECT_NE(shown(), at_top) << "the last rows show";
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), last) << "painting keeps the user's place";
    SendMessageW(edit, EM_SETSEL, 0, 0);  // the caret to the start: the view follows it
    UpdateWindow(edit);
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), 0);
    EXPECT_EQ(shown(), at_top);
    // Selecting everything puts the caret after the last character, so the view goes to the last
    // page.
    SendMessageW(edit, EM_SETSEL, 0, -1);  // the caret to the end
    UpdateWindow(edit);
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), last);
    // The new text is a single row, so the old position no longer exists and the bar returns to 0.
    SetWindowTextW(edit, u"short");
    UpdateWindow(edit);
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), 0);
    EXPECT_TRUE(rig.Commands().empty()) << "scrolling changes nothing the parent hears of";
}

}  // namespace
