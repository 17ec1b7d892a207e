// A report view's columns wider than the list: a horizontal bar whose height
// costs rows, and the header and rows scrolled together by pixels.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "host_testing/window_driver.h"
#include "notify_parent.h"

namespace {

using commctrl_test::NotifyParent;

// At 96 dots per inch: a header of 20, rows of 17, bars 13 wide.
constexpr int kBar = 13;

// Builds a report list 240 wide whose items come from AddDevices, with one column per entry in
// widths. UpdateWindow delivers any pending paint at once, so the caller reads bars and rectangles
// from a list that has already painted.
HWND Report(NotifyParent& parent, DWORD style, const std::vector<int>& widths, int count, int height = 200) {
    HWND list = parent.Child(WC_LISTVIEWW, LVS_REPORT | style, 300, 240, height);
    for (size_t c = 0; c < widths.size(); ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<LPWSTR>(u"Column");
        column.cx = widths[c];
        ListView_InsertColumn(list, static_cast<int>(c), &column);
    }
    commctrl_test::AddDevices(list, count);
    UpdateWindow(list);
    return list;
}

// LVM_GETSUBITEMRECT reads its arguments from the rectangle it fills: left carries the kind of
// rectangle, top the sub-item. The wParam of 0 asks about the first row.
RECT SubItemOf(HWND list, int sub_item) {
    RECT r{LVIR_BOUNDS, sub_item, 0, 0};
    SendMessageW(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
}

// Where the first item's row starts: the columns' scrolled offset.
int RowLeft(HWND list) {
    // Only left is used, so the answer holds even when item 0 has scrolled above the view. Columns
    // scrolled by 40 pixels give -40.
    RECT r{LVIR_BOUNDS};
    ListView_GetItemRect(list, 0, &r, LVIR_BOUNDS);
    return r.left;
}

// The range expected of one bar. max is inclusive, so 300 pixels of columns give 299 and 40 rows
// give 39; max and page are not checked when shown is false.
struct BarRange {
    bool shown;
    int max, page;
};

// Suits only a list that has not been scrolled, because it also expects position 0. The ASSERT
// ends this helper alone; the calling test goes on to its next check.
void ExpectBar(HWND list, int bar, const BarRange& want) {
    const DWORD style = static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE));
    EXPECT_EQ((style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0, want.shown);
    if (!want.shown) return;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, bar, &info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, want.max);
    EXPECT_EQ(static_cast<int>(info.nPage), want.page);
    EXPECT_EQ(info.nPos, 0);
}

// The two bars depend on each other, which the cases walk through. Columns of 120 + 115 = 235 fit
// in 240, but 40 rows need a vertical bar, which leaves 227; that brings the horizontal bar, and
// its 13 pixels cut the rows from ten to nine.
TEST(HostListView, AReportsColumnsWiderThanTheListWantAHorizontalBar) {
    // count decides the vertical range, measured in rows, and widths the horizontal one, measured
    // in pixels.
    struct Case {
        const char* name;
        DWORD style;
        std::vector<int> widths;
        int count;
        BarRange vertical, horizontal;
    } cases[] = {
        {"columns that fit", 0, {120, 100}, 5, {false, 0, 0}, {false, 0, 0}},
        {"columns exactly as wide as the list", 0, {120, 120}, 5, {false, 0, 0}, {false, 0, 0}},
        {"columns wider than the list", 0, {120, 120, 60}, 5, {false, 0, 0}, {true, 299, 240}},
        // Ten rows fit in 200 - 20, nine beside the bar.
        {"the bar's height costs a row", 0, {120, 120, 60}, 10, {true, 9, 9}, {true, 299, 227}},
        {"ten rows fit without it", 0, {120, 100}, 10, {false, 0, 0}, {false, 0, 0}},
        {"the vertical bar's width makes columns too wide", 0, {120, 115}, 40, {true, 39, 9}, {true, 234, 227}},
        {"columns that fit beside the vertical bar", 0, {120, 100}, 40, {true, 39, 10}, {false, 0, 0}},
        {"no bars with LVS_NOSCROLL", LVS_NOSCROLL, {120, 120, 60}, 40, {false, 0, 0}, {false, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotifyParent parent;
        HWND list = Report(parent, c.style, c.widths, c.count);
        ExpectBar(list, SB_VERT, c.vertical);
        ExpectBar(list, SB_HORZ, c.horizontal);
        // The count is the number of whole rows that would fit, not the number of items: (200 -
        // 20) / 17 = 10 without the horizontal bar, (187 - 20) / 17 = 9 with it, even for a list
        // of five.
        EXPECT_EQ(ListView_GetCountPerPage(list), c.horizontal.shown && !(c.style & LVS_NOSCROLL) ? 9 : 10);
    }
}

TEST(HostListView, TheHorizontalBarGoesWhenAColumnNarrows) {
    NotifyParent parent;
    HWND list = Report(parent, 0, {120, 120, 60}, 5);
    ListView_Scroll(list, 40, 0);
    // Stops here if the scroll had no effect, since the final check for 0 would then pass without
    // proving anything.
    ASSERT_EQ(RowLeft(list), -40);
    // Leaves 120 + 120 = 240, exactly the list's width. The old offset of 40 has to go along with
    // the bar, or the first 40 pixels would stay hidden with no bar to bring them back.
    ListView_SetColumnWidth(list, 2, 0);
    UpdateWindow(list);
    EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL, 0);
    EXPECT_EQ(RowLeft(list), 0) << "the columns come back into view";
}

// LVSCW_AUTOSIZE_USEHEADER on the last column fills what the others leave
// of the list (beside a vertical bar when there is one); on another column
// it holds the header and the texts.
TEST(HostListView, TheLastColumnSizedByItsHeaderFillsTheListsWidth) {
    struct Case {
        const char* name;
        int count;
        int column;
        // The exact width expected, or -1 where it depends on the texts and only bounds are
        // checked.
        int want;
    } cases[] = {
        {"last column beside a narrow first", 5, 1, 240 - 80},
        {"beside the vertical bar", 40, 1, 240 - kBar - 80},
        {"a column that is not the last", 5, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotifyParent parent;
        // The columns start at 80 + 300 = 380, so a horizontal bar is needed until the last one
        // shrinks to 160, or to 147 beside the vertical bar.
        HWND list = Report(parent, 0, {80, 300}, c.count);
        ASSERT_TRUE(ListView_SetColumnWidth(list, c.column, LVSCW_AUTOSIZE_USEHEADER));
        UpdateWindow(list);
        const int width = ListView_GetColumnWidth(list, c.column);
        if (c.want >= 0) {
            EXPECT_EQ(width, c.want);
            EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL, 0) << "the columns fit";
        } else {
            EXPECT_GT(width, 0);
            // Column 0 began at 80, so a smaller width shows that it was really measured again.
            EXPECT_LT(width, 80) << "as wide as \"Column\" and \"device\"";
        }
    }
}

// The point is in client coordinates but may lie outside the client area, which is how the tests
// reach the bars. Pumping until idle lets the tap take effect before the caller looks.
void TapAt(HWND list, int x, int y) {
    const POINT p = host_testing::ScreenPointOf(list, x, y);
    host_testing::Stylus().Tap(p.x, p.y);
    host_testing::PumpUntilIdle();
}

// The column under a tap on the header, from the sort request it sends.
int ColumnTappedAt(NotifyParent& parent, HWND list, int x) {
    // Forgets earlier notifications, so a click found below can only come from this tap.
    parent.Clear();
    // A y of 10 is the middle of the header, which is 20 high.
    TapAt(list, x, 10);
    for (const commctrl_test::Heard& h : parent.heard)
        if (h.code == LVN_COLUMNCLICK) return h.sub_item;
    return -1;
}

TEST(HostListView, TheStylusOnTheHorizontalBarScrollsHeaderAndRowsTogether) {
    NotifyParent parent;
    HWND list = Report(parent, 0, {120, 120, 60}, 5);  // 300 wide in 240: 60 to scroll
    RECT client{};
    GetClientRect(list, &client);
    ASSERT_EQ(client.bottom, 200 - kBar);
    // The client area ends at 187 where the bar begins, so this is 193, inside the bar.
    const int y = client.bottom + kBar / 2;
    // 115 lies just left of column 1, which starts at 120. After a scroll of 7 that column starts
    // at 113, so the same tap tells whether the header moved.
    EXPECT_EQ(ColumnTappedAt(parent, list, 115), 0);

    TapAt(list, client.right - kBar / 2, y);
    EXPECT_EQ(RowLeft(list), -7) << "the right arrow: about a character";
    EXPECT_EQ(GetScrollPos(list, SB_HORZ), 7);
    EXPECT_EQ(ColumnTappedAt(parent, list, 115), 1) << "the header moved with the rows";
    EXPECT_EQ(SubItemOf(list, 1).left, 120 - 7);

    // 240 - 13 - 2 = 225 is just left of the right arrow, which starts at 227. A page of 240 from
    // position 7 would reach 247 but stops at 300 - 240 = 60.
    TapAt(list, client.right - kBar - 2, y);
    EXPECT_EQ(RowLeft(list), -60) << "the track beyond the thumb: a page, never past the last";
    EXPECT_EQ(GetScrollPos(list, SB_HORZ), 60);
    EXPECT_EQ(SubItemOf(list, 2).right, 240) << "the last column ends at the list's edge";
    TapAt(list, kBar / 2, y);
    EXPECT_EQ(RowLeft(list), -53) << "the left arrow";

    // The thumb fills most of the track: dragged from its middle to the far left.
    const POINT thumb = host_testing::ScreenPointOf(list, client.right / 2, y);
    // Ends 40 pixels beyond the list's left edge, so the drag overshoots and the position has to
    // stop at 0.
    const POINT left = host_testing::ScreenPointOf(list, -40, y);
    host_testing::Stylus().Drag({thumb, left});
    host_testing::PumpUntilIdle();
    EXPECT_EQ(RowLeft(list), 0) << "the thumb dragged to the start";
    EXPECT_EQ(GetScrollPos(list, SB_HORZ), 0);
    EXPECT_EQ(ColumnTappedAt(parent, list, 115), 0);
    EXPECT_EQ(ListView_GetSelectedCount(list), 0) << "the bar chooses nothing";
    // The drag must let go of the capture when the stylus lifts, or later input would still go to
    // the list.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(HostListView, ScrollInAReportMovesTheColumnsByPixels) {
    NotifyParent parent;
    HWND list = Report(parent, 0, {120, 120, 60}, 40);  // both bars: 300 wide in 227
    ListView_Scroll(list, 25, 0);
    EXPECT_EQ(RowLeft(list), -25);
    EXPECT_EQ(GetScrollPos(list, SB_HORZ), 25);
    // Both directions in one call: 1000 stops at 300 - 227 = 73, while 17 is the height of one
    // row.
    ListView_Scroll(list, 1000, 17);
    EXPECT_EQ(RowLeft(list), -(300 - 227));
    EXPECT_EQ(ListView_GetTopIndex(list), 1) << "dy still moves whole rows";
    EXPECT_TRUE(ListView_EnsureVisible(list, 39, FALSE));
    EXPECT_EQ(RowLeft(list), -(300 - 227)) << "bringing a row into view leaves the columns";
    ListView_Scroll(list, -1000, 0);
    EXPECT_EQ(RowLeft(list), 0);
    EXPECT_EQ(GetScrollPos(list, SB_HORZ), 0);

    NotifyParent fixed_parent;
    // These columns still exceed the list by 60 pixels, so it is the style and not a lack of width
    // that holds the offset at 0.
    HWND fixed = Report(fixed_parent, LVS_NOSCROLL, {120, 120, 60}, 5);
    ListView_Scroll(fixed, 25, 0);
    EXPECT_EQ(RowLeft(fixed), 0) << "LVS_NOSCROLL never scrolls";
}

}  // namespace
