// List views' own scroll bars: which view shows which bar for how many
// items, the stylus on them, and the keyboard's focus kept in view.
#include <algorithm>

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "host_testing/window_driver.h"
#include "notify_parent.h"

namespace {

using commctrl_test::NotifyParent;

// At 96 dots per inch: rows of 17, icon cells of 75 x 70, list and
// small-icon columns of 100, bars 13 wide.
constexpr int kBar = 13;

// Builds a list of any view with count items from AddDevices. Its one report column of 120 fits
// even beside a vertical bar, so report cases here test rows alone.
HWND Filled(NotifyParent& parent, DWORD style, int count, int width = 240, int height = 200) {
    HWND list = parent.Child(WC_LISTVIEWW, style, 300, width, height);
    // The mask keeps only the view bits, so a report combined with LVS_NOSCROLL still gets its
    // column.
    if ((style & LVS_TYPEMASK) == LVS_REPORT) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<LPWSTR>(u"Name");
        column.cx = 120;
        ListView_InsertColumn(list, 0, &column);
    }
    commctrl_test::AddDevices(list, count);
    UpdateWindow(list);
    return list;
}

// The vertical scroll offset in pixels. The tests call it on icon views, where the origin moves
// with the scrolling.
int OriginY(HWND list) {
    POINT origin{};
    SendMessageW(list, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
    return origin.y;
}

// Selects the item as well as focusing it, as a user's move would. Only the bits in stateMask
// change, so the item's other state stays as it was.
void FocusOn(HWND list, int index) {
    LVITEMW focus{};
    focus.stateMask = focus.state = LVIS_FOCUSED | LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&focus));
}

// The range is counted in the view's own unit: pixels for icons and small icons, columns for a
// list, rows for a report. A bar takes room from the items, so showing it can change the layout it
// was computed from.
TEST(HostListView, EachViewShowsItsBarOnlyWhileItsItemsOverflow) {
    // width and height are the window's size before any bar. With bar at -1, max and page are not
    // checked.
    struct Case {
        const char* name;
        DWORD style;
        int count, width, height;
        int bar;  // SB_VERT, SB_HORZ or -1 for none
        int max, page;
    } cases[] = {
        {"icons in two rows fit", LVS_ICON, 6, 240, 200, -1, 0, 0},
        {"icons in three rows overflow", LVS_ICON, 9, 240, 200, SB_VERT, 3 * 70 - 1, 200},
        {"the bar's width costs a column of icons", LVS_ICON, 8, 225, 200, SB_VERT, 4 * 70 - 1, 200},
        {"no bar with LVS_NOSCROLL", LVS_ICON | LVS_NOSCROLL, 9, 240, 200, -1, 0, 0},
        {"small icons in ten rows fit", LVS_SMALLICON, 20, 240, 200, -1, 0, 0},
        {"small icons in fifteen rows overflow", LVS_SMALLICON, 30, 240, 200, SB_VERT, 15 * 17 - 1, 200},
        {"a list in two columns fits", LVS_LIST, 22, 240, 200, -1, 0, 0},
        {"a list in four columns overflows", LVS_LIST, 40, 240, 200, SB_HORZ, 3, 2},
        {"the bar's height costs a row of the list", LVS_LIST, 33, 240, 190, SB_HORZ, 3, 2},
        {"a report's rows overflow", LVS_REPORT, 40, 240, 200, SB_VERT, 39, 10},
        {"a report without a bar", LVS_REPORT | LVS_NOSCROLL, 40, 240, 200, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotifyParent parent;
        HWND list = Filled(parent, c.style, c.count, c.width, c.height);
        const DWORD style = static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE));
        // Both style bits are checked in every case, so a view that shows its expected bar
        // together with an unwanted one fails too.
        EXPECT_EQ((style & WS_VSCROLL) != 0, c.bar == SB_VERT);
        EXPECT_EQ((style & WS_HSCROLL) != 0, c.bar == SB_HORZ);
        if (c.bar < 0) continue;
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        ASSERT_TRUE(GetScrollInfo(list, c.bar, &info));
        EXPECT_EQ(info.nMin, 0);
        // For 8 icons in 225 pixels, three to a row make 3 rows, 210 high, which overflows 200.
        // The bar leaves 212 pixels for two to a row, hence 4 rows and 4 * 70 - 1 = 279. For 33
        // list items in 190, the bar cuts 11 rows to 10 and so 3 columns become 4, giving 3.
        EXPECT_EQ(info.nMax, c.max);
        EXPECT_EQ(static_cast<int>(info.nPage), c.page);
        EXPECT_EQ(info.nPos, 0);
    }
}

TEST(HostListView, TheBarGoesWhenTheItemsFitAgain) {
    NotifyParent parent;
    HWND list = Filled(parent, LVS_ICON, 20);
    // Twenty icons make 7 rows, so the bar must be there first; otherwise its absence at the end
    // would say nothing.
    ASSERT_NE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL, 0);
    // Deletes from the end so that the remaining indices stay valid. Items 0 to 5 are left: two
    // rows, 140 pixels in 200.
    for (int i = 19; i >= 6; --i) ListView_DeleteItem(list, i);
    UpdateWindow(list);
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_EQ(OriginY(list), 0);
}

// The stylus on a list view's own bar, at a point of its client area (beyond
// it for the bars themselves).
void TapAt(HWND list, int x, int y) {
    const POINT p = host_testing::ScreenPointOf(list, x, y);
    host_testing::Stylus().Tap(p.x, p.y);
    // Lets the tap's messages run before the caller reads the scroll position.
    host_testing::PumpUntilIdle();
}

TEST(HostListView, TapsOnTheIconViewsBarScrollItsRows) {
    NotifyParent parent;
    HWND list = Filled(parent, LVS_ICON, 20);  // 3 to a row in 227 pixels: 7 rows of 70
    RECT client{};
    GetClientRect(list, &client);
    ASSERT_EQ(client.right, 240 - kBar);
    const int x = client.right + kBar / 2;
    // The largest offset: 490 pixels of rows less the 200 shown, so 290.
    const int last = 7 * 70 - 200;
    TapAt(list, x, client.bottom - kBar / 2);
    EXPECT_EQ(OriginY(list), 70) << "the down arrow: a row";
    POINT at{};
    // Item 3 is the first of the second row. Its position is relative to the scrolled view, so it
    // reads 0 once that row is at the top.
    SendMessageW(list, LVM_GETITEMPOSITION, 3, reinterpret_cast<LPARAM>(&at));
    EXPECT_EQ(at.y, 0) << "the second row at the top";
    // 200 - 13 - 2 = 185 is just above the down arrow, which starts at 187, so the tap lands on
    // the track. A page is the 200 pixels shown: 70 + 200 = 270.
    TapAt(list, x, client.bottom - kBar - 2);
    EXPECT_EQ(OriginY(list), 270) << "the track below the thumb: a page";
    TapAt(list, x, client.bottom - kBar / 2);
    // Another row would make 340, which stops at 290.
    EXPECT_EQ(OriginY(list), last) << "never past the last page";
    EXPECT_EQ(GetScrollPos(list, SB_VERT), last);
    TapAt(list, x, kBar + 1);
    EXPECT_EQ(OriginY(list), last - 200) << "the track above the thumb";
    TapAt(list, x, kBar / 2);
    // Going back, 290 - 200 = 90 and then 90 - 70 = 20. Steps are plain distances, so the view may
    // rest in the middle of a row.
    EXPECT_EQ(OriginY(list), last - 270);
    EXPECT_EQ(ListView_GetSelectedCount(list), 0) << "the bar chooses nothing";
    EXPECT_EQ(GetCapture(), nullptr);
}

// The bar's position counts columns of 11 items, so position 1 puts item 11 at the top left. With
// 4 columns and 2 shown, the last position is 2.
TEST(HostListView, TapsOnTheListViewsBarScrollWholeColumns) {
    NotifyParent parent;
    HWND list = Filled(parent, LVS_LIST, 40);  // 11 rows: 4 columns, 2 shown
    RECT client{};
    GetClientRect(list, &client);
    ASSERT_EQ(client.bottom, 200 - kBar);
    const int y = client.bottom + kBar / 2;
    // Only whole columns count: 240 pixels show two of 100 and part of a third.
    EXPECT_EQ(ListView_GetCountPerPage(list), 2 * 11);
    TapAt(list, client.right - kBar / 2, y);
    EXPECT_EQ(ListView_GetTopIndex(list), 11) << "the right arrow: a column";
    EXPECT_EQ(GetScrollPos(list, SB_HORZ), 1);
    TapAt(list, client.right - kBar / 2, y);
    // One tap more than there are columns left, to show that position 2 is the end.
    TapAt(list, client.right - kBar / 2, y);
    EXPECT_EQ(ListView_GetTopIndex(list), 22) << "the last two columns stay shown";
    TapAt(list, kBar / 2, y);
    EXPECT_EQ(ListView_GetTopIndex(list), 11) << "the left arrow";
    RECT item{LVIR_BOUNDS};
    ListView_GetItemRect(list, 11, &item, LVIR_BOUNDS);
    EXPECT_EQ(item.left, 0);
}

// The same message has a unit per view: dx of 1 moves a list by one column, dy of 25 moves icons
// by 25 pixels. Both stop at the ends of the range.
TEST(HostListView, ScrollMessagesTakeColumnsInListViewAndPixelsInIconViews) {
    NotifyParent parent;
    HWND list = Filled(parent, LVS_LIST, 40);
    ListView_Scroll(list, 1, 0);
    EXPECT_EQ(ListView_GetTopIndex(list), 11);
    ListView_Scroll(list, 10, 0);
    EXPECT_EQ(ListView_GetTopIndex(list), 22);
    EXPECT_TRUE(ListView_EnsureVisible(list, 0, FALSE));
    EXPECT_EQ(ListView_GetTopIndex(list), 0);
    // Item 39 is in column 3. The list moves no further than it must, to columns 2 and 3, so item
    // 22 is at the top.
    EXPECT_TRUE(ListView_EnsureVisible(list, 39, FALSE));
    EXPECT_EQ(ListView_GetTopIndex(list), 22);
    EXPECT_EQ(GetScrollPos(list, SB_HORZ), 2);

    NotifyParent icons_parent;
    HWND icons = Filled(icons_parent, LVS_ICON, 20);
    EXPECT_EQ(ListView_GetTopIndex(icons), 0) << "icon views have no top item";
    EXPECT_EQ(ListView_GetCountPerPage(icons), 20) << "icon views count every item";
    ListView_Scroll(icons, 0, 25);
    EXPECT_EQ(OriginY(icons), 25);
    ListView_Scroll(icons, 0, 10000);
    EXPECT_EQ(OriginY(icons), 7 * 70 - 200);
    ListView_Scroll(icons, 0, -10000);
    EXPECT_EQ(OriginY(icons), 0);
    // Item 19 is in the seventh row, whose bottom is at 490 unscrolled. Showing it whole in 200
    // pixels takes an offset of 290.
    EXPECT_TRUE(ListView_EnsureVisible(icons, 19, FALSE));
    RECT item{};
    ListView_GetItemRect(icons, 19, &item, LVIR_BOUNDS);
    EXPECT_EQ(item.bottom, 200) << "scrolled just far enough";
    EXPECT_EQ(GetScrollPos(icons, SB_VERT), OriginY(icons));

    NotifyParent fixed_parent;
    HWND fixed = Filled(fixed_parent, LVS_ICON | LVS_NOSCROLL, 20);
    // Seven rows of 70 overflow here as well, so without the style both calls would scroll.
    ListView_Scroll(fixed, 0, 70);
    ListView_EnsureVisible(fixed, 19, FALSE);
    EXPECT_EQ(OriginY(fixed), 0) << "LVS_NOSCROLL never scrolls";
}

// Keys move the focus and the list scrolls to keep it in view.
TEST(HostListView, TheKeyboardsFocusScrollsIntoView) {
    // Each count overflows its view, so the first and last items can't both be shown whole and
    // VK_END has to scroll.
    struct Case {
        DWORD view;
        int count;
    } cases[] = {{LVS_ICON, 20}, {LVS_SMALLICON, 40}, {LVS_LIST, 40}, {LVS_REPORT, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view);
        NotifyParent parent;
        HWND list = Filled(parent, c.view, c.count);
        SetFocus(list);
        RECT client{};
        GetClientRect(list, &client);
        // True only when the whole item lies inside the client area, on all four sides; a partly
        // shown item counts as hidden.
        auto shown = [&](int index) {
            RECT r{};
            ListView_GetItemRect(list, index, &r, LVIR_BOUNDS);
            return r.top >= client.top && r.bottom <= client.bottom && r.left >= client.left && r.right <= client.right;
        };
        host_testing::PressKey(list, VK_END);
        host_testing::PumpUntilIdle();
        EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), c.count - 1);
        EXPECT_TRUE(shown(c.count - 1));
        // Shows that the view really moved, and did not merely have room for both ends.
        EXPECT_FALSE(shown(0));
        // LVS_LIST is the one view here that scrolls sideways.
        const int bar = c.view == LVS_LIST ? SB_HORZ : SB_VERT;
        EXPECT_GT(GetScrollPos(list, bar), 0) << "the bar follows";
        host_testing::PressKey(list, VK_HOME);
        host_testing::PumpUntilIdle();
        EXPECT_TRUE(shown(0));
        EXPECT_EQ(GetScrollPos(list, bar), 0);
    }
}

// Arrows move through the items as they are laid out: a row of icons (three
// to a row here), a column of the list (eleven to a column).
TEST(HostListView, ArrowsMoveTheFocusAlongTheLayout) {
    // Each key's result follows from the layout: VK_RIGHT in a list adds a column, 3 + 11 = 14,
    // and VK_DOWN in small icons adds a row of two. Moves past an end stop at the first or last
    // item: 1 - 3 goes to 0 and 35 + 11 to 39. Left and right mean nothing to a report's focus, so
    // 3 stays 3.
    struct Case {
        DWORD view;
        UINT vk;
        int from, to;
    } cases[] = {
        {LVS_ICON, VK_DOWN, 1, 4},   {LVS_ICON, VK_UP, 4, 1},        {LVS_ICON, VK_RIGHT, 4, 5},
        {LVS_ICON, VK_UP, 1, 0},     {LVS_SMALLICON, VK_DOWN, 0, 2}, {LVS_LIST, VK_RIGHT, 3, 14},
        {LVS_LIST, VK_LEFT, 14, 3},  {LVS_LIST, VK_DOWN, 3, 4},      {LVS_LIST, VK_RIGHT, 35, 39},
        {LVS_REPORT, VK_DOWN, 3, 4}, {LVS_REPORT, VK_RIGHT, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " key " << c.vk << " from " << c.from);
        NotifyParent parent;
        HWND list = Filled(parent, c.view, 40);
        FocusOn(list, c.from);
        // A sent message is handled before the call returns, so no pumping is needed before the
        // check.
        SendMessageW(list, WM_KEYDOWN, c.vk, 0);
        EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), c.to);
    }
}

// Page keys: in report and list views to the last (first) item shown whole,
// then a page further; icon views by the rows that fit (two rows of three
// icons here, eleven rows of two small icons).
TEST(HostListView, PageKeysMoveToTheEdgeOfThePageThenAPageFurther) {
    // In a report of ten rows, VK_NEXT from 9 goes to 18 and makes 9 the top row, so one row
    // carries over between pages. top is 0 for the icon views, which have no top item.
    struct Case {
        DWORD view;
        int from;
        UINT vk;
        int focus, top;
    } cases[] = {
        {LVS_REPORT, 0, VK_NEXT, 9, 0},     {LVS_REPORT, 9, VK_NEXT, 18, 9},    {LVS_REPORT, 39, VK_NEXT, 39, 30},
        {LVS_REPORT, 0, VK_PRIOR, 0, 0},    {LVS_REPORT, 20, VK_PRIOR, 11, 11}, {LVS_LIST, 0, VK_NEXT, 21, 0},
        {LVS_LIST, 21, VK_NEXT, 39, 22},    {LVS_ICON, 0, VK_NEXT, 6, 0},       {LVS_ICON, 10, VK_PRIOR, 4, 0},
        {LVS_SMALLICON, 0, VK_NEXT, 22, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " key " << c.vk << " from " << c.from);
        NotifyParent parent;
        HWND list = Filled(parent, c.view, 40);
        FocusOn(list, c.from);
        // Fixes the page the key starts from. For item 20 in a report it puts 11 at the top, so
        // VK_PRIOR goes to 11 without scrolling.
        ListView_EnsureVisible(list, c.from, FALSE);
        // Drops what was heard while filling and focusing the list, so only the key's own
        // notifications are searched below.
        parent.Clear();
        SendMessageW(list, WM_KEYDOWN, c.vk, 0);
        EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), c.focus);
        // The search returns the first selected item, so after a move forward it would find the
        // old item if that had stayed selected.
        EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), c.focus);
        EXPECT_EQ(ListView_GetTopIndex(list), c.top);
        const bool told = std::any_of(parent.heard.begin(), parent.heard.end(), [&](const commctrl_test::Heard& h) {
            return h.code == LVN_ITEMCHANGED && h.item == c.focus && (h.new_state & LVIS_FOCUSED);
        });
        // A key that leaves the focus in place, such as VK_NEXT on the last item, must not report
        // a focus change.
        EXPECT_EQ(told, c.focus != c.from) << "LVN_ITEMCHANGED as other key moves";
    }
}

}  // namespace
