// List boxes and combo boxes: items in order or sorted, data, search,
// selection, and the notifications of a user's choice.
#include <gtest/gtest.h>
#include <windows.h>

#include "host_testing/dialog_driver.h"

namespace {

using host_testing::DialogRig;
using host_testing::DialogTemplateWriter;
using host_testing::Items;
using Commands = std::vector<std::pair<int, int>>;
using Texts = std::vector<std::u16string>;

// The dialog itself is not made visible, since these tests read states and messages and no pixels.
// For a combo box the height of 80 includes the dropped list.
DialogTemplateWriter OneControl(const char16_t* cls, DWORD style) {
    DialogTemplateWriter w(WS_POPUP | WS_CAPTION, 0, 0, 0, 120, 100, u"Lists");
    w.Add(std::u16string(cls), u"", 300, WS_VISIBLE | WS_TABSTOP | style, 5, 5, 100, 80);
    return w;
}

// Passes 0 as wParam, which suits the adding messages. With an inserting message it would mean "at
// index 0". The result is the index at which the item landed.
LRESULT Add(HWND list, UINT message, const char16_t* text) {
    return SendMessageW(list, message, 0, reinterpret_cast<LPARAM>(text));
}

// The same table runs against both: the list box's and the combo box's
// messages for each step.
struct ListMessages {
    const char16_t* cls;
    DWORD sorted_style;
    // The initialisers below fill these by position, and since they share one type, two swapped
    // messages would still compile. A new field needs its message at the same place in both rows.
    UINT add, insert, remove, reset, count, get_text, set_data, get_data, find, find_exact, set_sel, get_sel;
};
const ListMessages kLists[] = {
    {u"LISTBOX", LBS_SORT | LBS_NOTIFY, LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETCOUNT,
     LB_GETTEXT, LB_SETITEMDATA, LB_GETITEMDATA, LB_FINDSTRING, LB_FINDSTRINGEXACT, LB_SETCURSEL, LB_GETCURSEL},
    {u"COMBOBOX", CBS_SORT | CBS_DROPDOWNLIST, CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT,
     CB_GETCOUNT, CB_GETLBTEXT, CB_SETITEMDATA, CB_GETITEMDATA, CB_FINDSTRING, CB_FINDSTRINGEXACT, CB_SETCURSEL,
     CB_GETCURSEL},
};

TEST(HostControlList, ItemsSortWithoutCaseAndKeepTheirData) {
    for (const ListMessages& m : kLists) {
        // The first three letters of the class name, "LIS" or "COM", tell which of the two
        // controls failed.
        SCOPED_TRACE(std::string(m.cls, m.cls + 3));
        DialogRig rig(OneControl(m.cls, m.sorted_style));
        HWND list = rig.item(300);
        EXPECT_EQ(Add(list, m.add, u"pear"), 0);
        // "Apple" goes before "pear" and takes index 0; "banana" then falls between them and gets
        // 1. By character codes alone, capitals would come first, so the list tells little about
        // case until lower-case words surround it.
        EXPECT_EQ(Add(list, m.add, u"Apple"), 0);
        EXPECT_EQ(Add(list, m.add, u"banana"), 1);
        EXPECT_EQ(SendMessageW(list, m.insert, 0, reinterpret_cast<LPARAM>(u"zebra")), 0)
            << "inserting places it where asked, sorted or not";
        EXPECT_EQ(Items(list), (Texts{u"zebra", u"Apple", u"banana", u"pear"}));
        // Index 2 is "banana" once "zebra" has been put in front.
        EXPECT_EQ(SendMessageW(list, m.set_data, 2, 0xBEEF), 0);
        EXPECT_EQ(SendMessageW(list, m.get_data, 2, 0), 0xBEEF);
        // LB_ERR and CB_ERR are both -1, so one number covers either control when the index does
        // not exist.
        EXPECT_EQ(SendMessageW(list, m.get_data, 9, 0), -1);
        WCHAR text[16];
        EXPECT_EQ(SendMessageW(list, m.get_text, 9, reinterpret_cast<LPARAM>(text)), -1);
        EXPECT_EQ(SendMessageW(list, m.remove, 0, 0), 3) << "the items left";
        // Three items are left, with indices 0 to 2, so 3 is just past the end and must leave the
        // count as it is.
        EXPECT_EQ(SendMessageW(list, m.remove, 3, 0), -1);
        EXPECT_EQ(SendMessageW(list, m.count, 0, 0), 3);
        SendMessageW(list, m.reset, 0, 0);
        EXPECT_EQ(SendMessageW(list, m.count, 0, 0), 0);
    }
}

TEST(HostControlList, SearchStartsAfterTheGivenItemAndWraps) {
    struct Case {
        const char* name;
        bool exact;
        // The item before the first one searched; -1 begins at the top. For "ba" after 1 the
        // search looks at "blueberry", wraps to "apple" and ends at "banana", the very item it
        // started after.
        int after;
        const char16_t* text;
        LRESULT found;
    } cases[] = {
        {"prefix from the start", false, -1, u"ba", 1},  {"prefix after it wraps", false, 1, u"ba", 1},
        {"prefix, next one", false, 1, u"b", 2},         {"exact ignores case", true, -1, u"BANANA", 1},
        {"exact is not a prefix", true, -1, u"ban", -1}, {"nothing", false, -1, u"kiwi", -1},
    };
    for (const ListMessages& m : kLists) {
        // No sort style, so the items stay in the order added and the indices in the table hold.
        DialogRig rig(OneControl(m.cls, 0));
        HWND list = rig.item(300);
        for (const char16_t* t : {u"apple", u"banana", u"blueberry"}) Add(list, m.add, t);
        for (const Case& c : cases) {
            EXPECT_EQ(SendMessageW(list, c.exact ? m.find_exact : m.find, static_cast<WPARAM>(c.after),
                                   reinterpret_cast<LPARAM>(c.text)),
                      c.found)
                << c.name;
        }
    }
}

TEST(HostControlList, ProgramSelectionIsQuietAndAUsersChoiceNotifies) {
    DialogRig rig(OneControl(u"LISTBOX", LBS_NOTIFY));
    HWND list = rig.item(300);
    for (const char16_t* t : {u"one", u"two", u"three"}) Add(list, LB_ADDSTRING, t);
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 1, 0), 1);
    // The failed call still has an effect: the selection set just before is lost, as the next
    // check shows.
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 7, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), -1) << "a bad index clears the selection";
    // Checked before the user's actions begin, because the list of commands goes on growing until
    // the rig is cleared.
    EXPECT_TRUE(rig.Commands().empty());
    EXPECT_TRUE(host_testing::Choose(list, u"three"));
    EXPECT_EQ(host_testing::Selection(list), 2);
    // The key moves the selection from item 2 to item 1 and has to notify like the choice before
    // it, which makes two entries in the list below.
    SendMessageW(list, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(host_testing::Selection(list), 1);
    EXPECT_EQ(rig.Commands(), (Commands{{300, LBN_SELCHANGE}, {300, LBN_SELCHANGE}}));
    EXPECT_FALSE(host_testing::Choose(list, u"four"));
    // Removes the selected item. The selection must not slide to "three", which moves into its
    // index.
    SendMessageW(list, LB_DELETESTRING, 1, 0);
    EXPECT_EQ(host_testing::Selection(list), -1) << "the selected item went";
}

TEST(HostControlList, MultipleSelectionListsKeepAStatePerItem) {
    DialogRig rig(OneControl(u"LISTBOX", LBS_MULTIPLESEL));
    HWND list = rig.item(300);
    for (const char16_t* t : {u"a", u"b", u"c"}) Add(list, LB_ADDSTRING, t);
    // LB_SETCURSEL belongs to lists with a single selection; here it is refused and items are
    // switched one by one with LB_SETSEL.
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 0, 0), LB_ERR);
    // LB_SETSEL takes the new state in wParam and the index in lParam, the reverse of what the
    // other messages here suggest.
    SendMessageW(list, LB_SETSEL, TRUE, 0);
    SendMessageW(list, LB_SETSEL, TRUE, 2);
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 2);
    // Has room for more than the two selected items; the result tells how many entries were
    // filled. They come in rising order, so the second one is item 2.
    int selected[4] = {};
    EXPECT_EQ(SendMessageW(list, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected)), 2);
    EXPECT_EQ(selected[1], 2);
    // An index of -1 means the whole list, so one message clears both items.
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 0);
}

// A log list shows its newest line by the top or caret index, and its own
// scroll bar moves whole rows; none of them scrolls past the last full page.
TEST(HostControlList, TopCaretAndScrollBarKeepTheLastPageFull) {
    DialogRig rig(OneControl(u"LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT));
    HWND list = rig.item(300);
    for (int i = 0; i < 20; ++i) Add(list, LB_ADDSTRING, u"line");
    RECT client{};
    GetClientRect(list, &client);
    // The division drops a row that is only partly shown, which LBS_NOINTEGRALHEIGHT allows at the
    // bottom. With 8 whole rows, last is 12 and the final page shows items 12 to 19.
    const int page = static_cast<int>(client.bottom / SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(page, 1);
    // The table leans on these bounds: a page under 10 fits twice into the 20 items, so a page
    // down from the top and a page up from the end are not cut short, and a page above 1 keeps
    // item last + 1 in view.
    ASSERT_LT(page, 10);
    const int last = 20 - page;  // the top index of the last full page

    // The cases run in order on one list, each from the position the one before it left. "Line up"
    // gives last - 1 because the caret case ended at last. Moving or removing a case changes what
    // the later ones should expect.
    struct Case {
        const char* name;
        UINT message;  // LB_SETTOPINDEX, LB_SETCARETINDEX, or WM_VSCROLL through the driver
        int code;      // the index, or the scroll code
        int position;
        int top;
    } cases[] = {
        {"top index", LB_SETTOPINDEX, 2, 0, 2},
        {"top index near the end", LB_SETTOPINDEX, 19, 0, last},
        {"caret above the rows shown", LB_SETCARETINDEX, 1, 0, 1},
        {"caret on the first item", LB_SETCARETINDEX, 0, 0, 0},
        {"caret on the last item", LB_SETCARETINDEX, 19, 0, last},
        {"caret already shown", LB_SETCARETINDEX, last + 1, 0, last},
        {"line up", WM_VSCROLL, SB_LINEUP, 0, last - 1},
        {"line down", WM_VSCROLL, SB_LINEDOWN, 0, last},
        {"line down at the end", WM_VSCROLL, SB_LINEDOWN, 0, last},
        {"top", WM_VSCROLL, SB_TOP, 0, 0},
        {"line up at the start", WM_VSCROLL, SB_LINEUP, 0, 0},
        {"page down", WM_VSCROLL, SB_PAGEDOWN, 0, page},
        {"thumb", WM_VSCROLL, SB_THUMBPOSITION, 1, 1},
        {"thumb past the end", WM_VSCROLL, SB_THUMBTRACK, 40, last},
        {"page up", WM_VSCROLL, SB_PAGEUP, 0, last - page},
        {"bottom", WM_VSCROLL, SB_BOTTOM, 0, last},
    };
    for (const Case& c : cases) {
        if (c.message == WM_VSCROLL) {
            EXPECT_TRUE(host_testing::Scroll(list, c.code, c.position)) << c.name;
        } else {
            EXPECT_EQ(SendMessageW(list, c.message, static_cast<WPARAM>(c.code), 0), 0) << c.name;
        }
        EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), c.top) << c.name;
        // The list's top index and its scroll bar are separate values, so both are compared after
        // each step.
        EXPECT_EQ(GetScrollPos(list, SB_VERT), c.top) << c.name << ": the bar shows it";
    }
    // The caret is where the last caret case put it: the scrolling since then moved the view and
    // not the caret.
    EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), last + 1);
    // 20 is one past the last item. An index that does not exist is refused rather than limited,
    // unlike 19, which is accepted and shown at the last full page.
    EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, 20, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_SETCARETINDEX, 20, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), last);
    EXPECT_TRUE(rig.Commands().empty()) << "scrolling chooses nothing";
}

TEST(HostControlCombo, TheSelectionIsTheTextOfADropDownList) {
    DialogRig rig(OneControl(u"COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT));
    HWND combo = rig.item(300);
    for (const char16_t* t : {u"COM5:", u"COM1:", u"COM3:"}) Add(combo, CB_ADDSTRING, t);
    // Sorting makes the order COM1:, COM3:, COM5:, so index 1 is COM3: although it was added last.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(host_testing::ControlText(combo), u"COM3:");
    EXPECT_FALSE(SetWindowTextW(combo, u"COM9:")) << "a drop-down list shows only its items";
    // CB_ERR is also the answer when -1 clears the selection as asked, so the empty text below is
    // what shows that it worked.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
    EXPECT_EQ(host_testing::ControlText(combo), u"");
    EXPECT_TRUE(rig.Commands().empty());

    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_TRUE(host_testing::Choose(combo, u"COM5:"));
    EXPECT_EQ(host_testing::Selection(combo), 2);
    // The choice closes the list by itself; no second CB_SHOWDROPDOWN is sent, and the closing
    // notification comes last in the order below.
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(rig.Commands(),
              (Commands{{300, CBN_DROPDOWN}, {300, CBN_SELCHANGE}, {300, CBN_SELENDOK}, {300, CBN_CLOSEUP}}));
    // Empties the record, so the check below sees the key's notification alone. With the list
    // closed, a key changes the selection without the messages about opening, accepting and
    // closing.
    rig.Clear();
    SendMessageW(combo, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(host_testing::ControlText(combo), u"COM3:");
    EXPECT_EQ(rig.Commands(), (Commands{{300, CBN_SELCHANGE}}));
}

BOOL CALLBACK CloseOnChoice(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    // Destroys the dialog, and the combo box as its child, while the combo box is still waiting
    // for this notification to return.
    if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELCHANGE) DestroyWindow(hwnd);
    return message == WM_INITDIALOG;
}

TEST(HostControlCombo, AParentThatClosesOnAChoiceDoesNotPullTheComboAway) {
    DialogTemplateWriter w = OneControl(u"COMBOBOX", CBS_DROPDOWNLIST);
    host_testing::DialogTemplate tmpl(w);
    HWND dialog = CreateDialogIndirectParamW(nullptr, tmpl.get(), nullptr, CloseOnChoice, 0);
    ASSERT_NE(dialog, nullptr);
    HWND combo = GetDlgItem(dialog, 300);
    Add(combo, CB_ADDSTRING, u"only");
    // The list is open when the choice is made, so closing it is work still left to the combo box
    // after its parent has gone.
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_TRUE(host_testing::ChooseIndex(combo, 0)) << "the choice finishes after its notification";
    // Confirms that the notification did close the dialog, without which the check above would
    // prove nothing. It is also why no DestroyWindow follows.
    EXPECT_FALSE(IsWindow(dialog));
}

}  // namespace
