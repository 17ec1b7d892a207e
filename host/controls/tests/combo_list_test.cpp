// A combo box's dropped list with more items than its rows: its own bar
// scrolls it by the stylus, the keyboard keeps the selection in view, and a
// tap on a row chooses that row's item.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "host_testing/dialog_driver.h"
#include "host_testing/window_driver.h"

namespace {

using host_testing::DialogRig;
using host_testing::DialogTemplateWriter;
using Commands = std::vector<std::pair<int, int>>;

// Fills a combo box in a test dialog, opens its list, and moves through it by stylus, keys and
// messages. The list's scroll bar serves as the measuring tool: its nPos is the index of the first
// row shown and its nPage the number of rows. Expected positions are worked out from that measured
// row count, so they do not depend on font or screen size. The rig's command record then shows
// which notifications the parent heard and in what order.
DialogTemplateWriter OneCombo(DWORD style) {
    DialogTemplateWriter w(WS_POPUP | WS_CAPTION, 0, 0, 0, 120, 100, u"Ports");
    w.Add(u"COMBOBOX", u"", 300, WS_VISIBLE | WS_TABSTOP | style, 5, 5, 100, 80);
    return w;
}

// Items run from COMA: upwards, so 26 is the most that stays within the letters. A second call
// starts again at A and appends duplicates, which the tests count but never look up by text.
void Fill(HWND combo, int count) {
    for (int i = 0; i < count; ++i) {
        const std::u16string text = u"COM" + std::u16string(1, static_cast<char16_t>(u'A' + i)) + u":";
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

// The dropped list's bar: a scroll-bar control on the combo box.
HWND BarOf(HWND combo) {
    // Walks the direct children and takes the first scroll bar, or returns null when there is
    // none.
    for (HWND c = GetWindow(combo, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        WCHAR name[32] = {};
        GetClassNameW(c, name, 32);
        if (std::u16string(name) == u"SCROLLBAR") return c;
    }
    return nullptr;
}

// A bar not yet created and one that is hidden both count as not shown.
bool Shown(HWND bar) { return bar != nullptr && IsWindowVisible(bar); }

SCROLLINFO InfoOf(HWND bar) {
    // The structure's size must be filled in before the call, or GetScrollInfo refuses it.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(bar, SB_CTL, &info);
    return info;
}

void TapAt(HWND hwnd, int x, int y) {
    const POINT p = host_testing::ScreenPointOf(hwnd, x, y);
    host_testing::Stylus().Tap(p.x, p.y);
    host_testing::PumpUntilIdle();
}

// Sent straight to the combo box, so the dialog manager does not see these keys.
void Key(HWND combo, UINT vk) { SendMessageW(combo, WM_KEYDOWN, vk, 0); }

// A focused drop-down list of 26 items, dropped, with no notes heard yet.
struct Dropped {
    // Declared first because `combo` is looked up in the rig while the members are initialised in
    // order.
    DialogRig rig{OneCombo(CBS_DROPDOWNLIST)};
    HWND combo = rig.item(300);
    HWND bar = nullptr;
    int rows = 0;
    Dropped() {
        Fill(combo, 26);
        SetFocus(combo);
        SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        bar = BarOf(combo);
        // `rows` stays 0 when no bar is shown; the tests assert more than 2 rows before relying on
        // it.
        if (Shown(bar)) rows = static_cast<int>(InfoOf(bar).nPage);
        rig.Clear();
    }
};

TEST(HostControlCombo, ADroppedListShowsItsBarOnlyWhileItsItemsOverflow) {
    for (DWORD style : {static_cast<DWORD>(CBS_DROPDOWNLIST), static_cast<DWORD>(CBS_DROPDOWN)}) {
        SCOPED_TRACE(testing::Message() << "style " << style);
        DialogRig rig(OneCombo(style));
        HWND combo = rig.item(300);
        Fill(combo, 3);
        SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        EXPECT_FALSE(Shown(BarOf(combo))) << "three items fit";
        // Added while the list is open, so the bar has to appear without the list being reopened.
        Fill(combo, 20);
        ASSERT_TRUE(Shown(BarOf(combo))) << "twenty-three do not";
        const SCROLLINFO info = InfoOf(BarOf(combo));
        EXPECT_EQ(info.nMin, 0);
        // nMax is the last index, not the count: 3 + 20 items give 22.
        EXPECT_EQ(info.nMax, 22);
        EXPECT_GT(info.nPage, 2u);
        EXPECT_LT(info.nPage, 23u);
        SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        EXPECT_FALSE(Shown(BarOf(combo))) << "the bar goes with the list";
    }
}

// A drop-down combo box moved or sized keeps to its field; the height it was
// given is its list's, as at creation.
TEST(HostControlCombo, AHeightGivenLaterIsTheDroppedLists) {
    DialogRig rig(OneCombo(CBS_DROPDOWNLIST));
    HWND combo = rig.item(300);
    Fill(combo, 26);
    // Measures the whole window, which is the field alone while closed and includes the list while
    // dropped.
    auto height = [&] {
        RECT r{};
        GetWindowRect(combo, &r);
        return static_cast<int>(r.bottom - r.top);
    };
    const int field = height();
    MoveWindow(combo, 5, 5, 150, 200, TRUE);
    EXPECT_EQ(height(), field) << "closed: the field alone";
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_EQ(height(), 200) << "dropped: the height it was given";
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_EQ(height(), field);
}

TEST(HostControlCombo, TheStylusScrollsTheDroppedListByItsBarAndChoosesARow) {
    Dropped d;
    // The names refer to the members of `d` in the order they are declared, so a member added or
    // moved there shifts them.
    auto& [rig, combo, bar, rows] = d;
    ASSERT_GT(rows, 2) << "the list overflows with a bar";
    // The highest first row that still fills the list: with 8 rows, 26 - 8 = 18.
    const int last = 26 - rows;
    RECT r{};
    GetClientRect(bar, &r);
    // On a bar too short for two full arrows, each is taken as half its length.
    const int arrow = std::min<int>(GetSystemMetrics(SM_CYVSCROLL), r.bottom / 2);
    const POINT thumb = host_testing::ScreenPointOf(bar, r.right / 2, arrow + 2);
    // The drag ends well below the bar, so the position must stop at `last` rather than run past
    // it.
    const POINT beyond = host_testing::ScreenPointOf(bar, r.right / 2, r.bottom + 200);
    host_testing::Stylus().Drag({thumb, beyond});
    host_testing::PumpUntilIdle();
    EXPECT_EQ(InfoOf(bar).nPos, last) << "the thumb dragged to the end";
    TapAt(bar, r.right / 2, arrow / 2);
    EXPECT_EQ(InfoOf(bar).nPos, last - 1) << "the up arrow: a row";
    // The same spot held the thumb before the drag; with the thumb now near the end, it is track.
    // With 8 rows the position goes 18, 17, 9 and then 10. The sums need at most 12 rows, since
    // with 13 the page up would stop at 0 instead of reaching -1.
    TapAt(bar, r.right / 2, arrow + 1);
    EXPECT_EQ(InfoOf(bar).nPos, last - 1 - rows) << "the track above the thumb: a page";
    TapAt(bar, r.right / 2, r.bottom - arrow / 2);
    EXPECT_EQ(InfoOf(bar).nPos, last - rows) << "the down arrow: a row";
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) << "scrolling leaves the list open";
    EXPECT_EQ(GetFocus(), combo);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR) << "the bar chooses nothing";
    EXPECT_TRUE(rig.Commands().empty());

    // The first row shown now holds item `last - rows`: a tap there chooses it.
    RECT place{};
    // The bar's top edge marks where the list begins, so a point 3 pixels below it, in the combo
    // box's own coordinates, falls in the first row.
    GetWindowRect(bar, &place);
    POINT list_top{place.left, place.top};
    ScreenToClient(combo, &list_top);
    TapAt(combo, 10, list_top.y + 3);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), last - rows);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(rig.Commands(), (Commands{{300, CBN_SELCHANGE}, {300, CBN_SELENDOK}, {300, CBN_CLOSEUP}}));
}

TEST(HostControlCombo, KeysInTheDroppedListKeepTheSelectionInView) {
    Dropped d;
    auto& [rig, combo, bar, rows] = d;
    ASSERT_GT(rows, 2) << "the list overflows with a bar";
    Key(combo, VK_END);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 25);
    EXPECT_EQ(InfoOf(bar).nPos, 26 - rows) << "the last item at the bottom row";
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) << "keys move within the open list";
    Key(combo, VK_HOME);
    EXPECT_EQ(InfoOf(bar).nPos, 0);
    // From item 0 the last press selects item `rows`, just below the last visible row, so the list
    // moves by one. With 8 rows, item 8 needs first row 1.
    for (int i = 0; i < rows; ++i) Key(combo, VK_DOWN);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), rows);
    EXPECT_EQ(InfoOf(bar).nPos, 1) << "one row down to show the item below the last row";
    Key(combo, VK_PRIOR);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(InfoOf(bar).nPos, 0);
    Key(combo, VK_NEXT);
    Key(combo, VK_NEXT);
    // Two pages down from item 0 select 2 * rows, which becomes the bottom row. With 8 rows that
    // is item 16 and first row 16 - 7 = 9, or rows + 1.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2 * rows);
    EXPECT_EQ(InfoOf(bar).nPos, rows + 1);
    Key(combo, VK_RETURN);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) << "Enter chooses and closes";
    // One change per key: End and Home make 2, the Down presses make `rows`, and one page up with
    // two page downs makes 3. With 8 rows that is 13.
    Commands expected(static_cast<size_t>(2 + rows + 3), {300, CBN_SELCHANGE});
    expected.push_back({300, CBN_SELENDOK});
    expected.push_back({300, CBN_CLOSEUP});
    EXPECT_EQ(rig.Commands(), expected);

    // Opened again, the list shows the selection; Escape closes it as it was.
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    const int top = InfoOf(bar).nPos;
    // The exact first row is left open; these two checks only require the selected item to lie
    // between the first and last rows shown.
    EXPECT_LE(top, 2 * rows);
    EXPECT_GT(top + rows, 2 * rows);
    rig.Clear();
    Key(combo, VK_ESCAPE);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2 * rows);
    EXPECT_EQ(rig.Commands(), (Commands{{300, CBN_SELENDCANCEL}, {300, CBN_CLOSEUP}}));

    // The program's choice scrolls the open list too.
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // Item 25 is below the rows shown, so the list must move to its last full page.
    SendMessageW(combo, CB_SETCURSEL, 25, 0);
    EXPECT_EQ(InfoOf(bar).nPos, 26 - rows);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(InfoOf(bar).nPos, 0);
}

// Through the dialog manager: the open list keeps Enter and Escape, the
// closed one leaves them to the dialog's buttons, and Tab always moves on.
TEST(HostControlCombo, TheOpenListKeepsEnterAndEscapeFromTheDialog) {
    // `commands` is the full list of what the dialog should hear, focus changes aside, and
    // `focus_stays` tells whether the combo box still has the focus afterwards.
    struct Case {
        const char* name;
        bool dropped;
        UINT vk;
        Commands commands;
        bool focus_stays;
    } cases[] = {
        {"Enter in the open list", true, VK_RETURN, {{300, CBN_SELENDOK}, {300, CBN_CLOSEUP}}, true},
        {"Escape in the open list", true, VK_ESCAPE, {{300, CBN_SELENDCANCEL}, {300, CBN_CLOSEUP}}, true},
        {"Enter on the closed field", false, VK_RETURN, {{IDOK, BN_CLICKED}}, true},
        {"Tab from the open list", true, VK_TAB, {{300, CBN_SELENDCANCEL}, {300, CBN_CLOSEUP}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogTemplateWriter w = OneCombo(CBS_DROPDOWNLIST);
        // The default button gives Enter somewhere to go when the list is closed, and Tab a
        // control to move to.
        w.Add(u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 90, 40, 12);
        DialogRig rig(w);
        HWND combo = rig.item(300);
        Fill(combo, 26);
        SetFocus(combo);
        if (c.dropped) SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        rig.Clear();
        MSG msg{combo, WM_KEYDOWN, c.vk, 1, 0, {}};
        // As in a dialog's message loop, the key is dispatched only if the dialog manager did not
        // handle it.
        if (!IsDialogMessageW(rig.dialog(), &msg)) DispatchMessageW(&msg);
        host_testing::PumpUntilIdle();
        Commands heard;
        // Tab moves the focus and so adds focus notifications; they are dropped to leave the
        // choosing and closing ones.
        for (auto command : rig.Commands())
            if (command.second != CBN_KILLFOCUS && command.second != BN_SETFOCUS) heard.push_back(command);
        EXPECT_EQ(heard, c.commands);
        EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
        EXPECT_EQ(GetFocus() == combo, c.focus_stays);
    }
}

}  // namespace
