// Tab controls whose tabs are wider than the control: the row scrolls under
// a pair of arrows at its right end, and a chosen tab scrolls into view.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "host_testing/common_controls_driver.h"
#include "host_testing/window_driver.h"
#include "notify_parent.h"

namespace {

using commctrl_test::NotifyParent;

constexpr int kArrows = 32;  // both arrows at 96 dots per inch

// `count` tabs of one title, so every tab is as wide as the first.
HWND Tabs(NotifyParent& parent, int count, DWORD style = 0) {
    HWND tab = parent.Child(WC_TABCONTROLW, style, 300, 2000, 60);
    for (int i = 0; i < count; ++i) {
        TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(u"Page")};
        TabCtrl_InsertItem(tab, i, &item);
    }
    return tab;
}

int TabWidth(HWND tab) {
    RECT r{};
    SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r.right - r.left;
}

void Resize(HWND tab, int width) { MoveWindow(tab, 0, 0, width, 60, TRUE); }

// A tap at the middle of the back (or on) arrow.
void TapArrow(HWND tab, bool on) {
    const RECT a = host_testing::ShownTabs(tab).arrows;
    const int quarter = (a.right - a.left) / 4;
    host_testing::Tap(tab, on ? a.right - quarter : a.left + quarter, (a.top + a.bottom) / 2);
    host_testing::PumpUntilIdle();
}

bool Whole(HWND tab, int index) {
    const host_testing::TabRowView row = host_testing::ShownTabs(tab);
    return static_cast<size_t>(index) < row.whole.size() && row.whole[static_cast<size_t>(index)];
}

// Widths in whole tabs (plus the arrows and a few pixels more or less), the
// selections made in turn, then the first tab shown and whether arrows show.
TEST(HostTabControl, FirstTabShownAndArrowsByWidthCountAndSelection) {
    struct Case {
        int count;
        int tabs_wide;  // the control: this many tabs ...
        int arrows;     // ... plus this many arrow pairs ...
        int pixels;     // ... plus these pixels
        std::vector<int> selections;
        int first;
        bool arrows_shown;
    } cases[] = {
        {3, 3, 0, 0, {2}, 0, false},    // all fit exactly
        {5, 5, 0, 0, {4}, 0, false},    // all fit: nothing scrolls
        {1, 0, 0, 20, {0}, 0, false},   // one tab wider than the control: nowhere to scroll
        {4, 3, 0, 0, {0}, 0, true},     // one too many: arrows
        {5, 2, 1, 0, {1}, 0, true},     // the second tab ends where the arrows begin
        {5, 2, 1, 0, {2}, 1, true},     // the third scrolls the row by one
        {5, 2, 1, 0, {4}, 3, true},     // the last ends the row against the arrows
        {5, 2, 1, 0, {4, 3}, 3, true},  // a tab already in view does not scroll
        {5, 2, 1, 0, {4, 0}, 0, true},  // back to the first
        {5, 2, 1, 0, {4, 2}, 2, true},  // left of the first shown: it leads the row
        {5, 2, 1, -1, {1}, 1, true},    // a pixel short of the second tab
        {5, 0, 1, 10, {3}, 3, true},    // room for less than a tab: the chosen one leads
        {8, 3, 1, 5, {7}, 5, true},     // the favourites sheet's case
    };
    for (const Case& c : cases) {
        NotifyParent parent;
        HWND tab = Tabs(parent, c.count);
        const int w = TabWidth(tab);
        Resize(tab, c.tabs_wide * w + c.arrows * kArrows + c.pixels);
        SCOPED_TRACE(testing::Message() << c.count << " tabs, " << c.tabs_wide << " wide, selections "
                                        << testing::PrintToString(c.selections));
        for (int s : c.selections) TabCtrl_SetCurSel(tab, s);
        const host_testing::TabRowView row = host_testing::ShownTabs(tab);
        EXPECT_EQ(row.first, c.first);
        EXPECT_EQ(!IsRectEmpty(&row.arrows), c.arrows_shown);
        EXPECT_TRUE(Whole(tab, c.selections.back()) || c.tabs_wide == 0 || c.count == 1) << "the chosen tab shows";
        EXPECT_TRUE(parent.heard.empty()) << "set by the program: no notifications";
        RECT first{};
        SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(c.first), reinterpret_cast<LPARAM>(&first));
        EXPECT_EQ(first.left, 0) << "the first tab shown leads the row";
    }
}

TEST(HostTabControl, TapsOnTheArrowsScrollATabAtATimeWithinTheRow) {
    NotifyParent parent;
    HWND tab = Tabs(parent, 6);
    Resize(tab, 2 * TabWidth(tab) + kArrows);
    const RECT arrows = host_testing::ShownTabs(tab).arrows;
    RECT client{};
    GetClientRect(tab, &client);
    EXPECT_EQ(arrows.right, client.right) << "at the row's right end";
    EXPECT_LE(arrows.bottom, 20) << "in the row along the top";
    const int expected[] = {1, 2, 3, 4, 4};  // the last tab whole against the arrows: no further
    SetFocus(parent.hwnd());
    for (int first : expected) {
        TapArrow(tab, true);
        EXPECT_EQ(host_testing::ShownTabs(tab).first, first);
    }
    EXPECT_EQ(GetFocus(), parent.hwnd()) << "the arrows leave the focus where it was";
    EXPECT_TRUE(Whole(tab, 5));
    EXPECT_EQ(TabCtrl_GetCurSel(tab), 0) << "scrolling leaves the selection";
    EXPECT_TRUE(parent.heard.empty());
    TapArrow(tab, false);
    EXPECT_EQ(host_testing::ShownTabs(tab).first, 3);
    // A tap at the row's left end chooses the tab shown there, not the first tab.
    host_testing::Tap(tab, 3, 10);
    host_testing::PumpUntilIdle();
    EXPECT_EQ(TabCtrl_GetCurSel(tab), 3);
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    for (int i = 0; i < 5; ++i) TapArrow(tab, false);
    EXPECT_EQ(host_testing::ShownTabs(tab).first, 0) << "held at the first tab";
}

TEST(HostTabControl, ATapOnATabHalfUnderTheArrowsScrollsItIntoView) {
    NotifyParent parent;
    HWND tab = Tabs(parent, 4);
    const int w = TabWidth(tab);
    Resize(tab, w + w / 2 + kArrows);
    ASSERT_FALSE(Whole(tab, 1));
    host_testing::Tap(tab, w + 2, 10);
    host_testing::PumpUntilIdle();
    EXPECT_EQ(TabCtrl_GetCurSel(tab), 1);
    EXPECT_TRUE(Whole(tab, 1));
    EXPECT_EQ(host_testing::ShownTabs(tab).first, 1);
}

TEST(HostTabControl, LeftAndRightMoveTheSelectionAndKeepItInView) {
    NotifyParent parent;
    HWND tab = Tabs(parent, 6);
    Resize(tab, 2 * TabWidth(tab) + kArrows);
    EXPECT_EQ(SendMessageW(tab, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
    host_testing::Tap(tab, 3, 10);  // a tap gives the control the focus
    host_testing::PumpUntilIdle();
    ASSERT_EQ(GetFocus(), tab);
    for (int expected = 1; expected <= 5; ++expected) {
        host_testing::PressKey(tab, VK_RIGHT);
        host_testing::PumpUntilIdle();
        EXPECT_EQ(TabCtrl_GetCurSel(tab), expected);
        EXPECT_TRUE(Whole(tab, expected)) << expected;
    }
    host_testing::PressKey(tab, VK_RIGHT);
    host_testing::PumpUntilIdle();
    EXPECT_EQ(TabCtrl_GetCurSel(tab), 5) << "no tab past the last";
    EXPECT_EQ(parent.Codes().size(), 10u) << "each move notifies as a tap does";
    parent.answers[TCN_SELCHANGING] = TRUE;
    host_testing::PressKey(tab, VK_LEFT);
    host_testing::PumpUntilIdle();
    EXPECT_EQ(TabCtrl_GetCurSel(tab), 5) << "the parent refused";
    parent.answers.clear();
    for (int i = 0; i < 5; ++i) host_testing::PressKey(tab, VK_LEFT);
    host_testing::PumpUntilIdle();
    EXPECT_EQ(TabCtrl_GetCurSel(tab), 0);
    EXPECT_EQ(host_testing::ShownTabs(tab).first, 0);
}

TEST(HostTabControl, ArrowsOfABottomRowLieInThatRowAndResizingKeepsTheChoiceInView) {
    NotifyParent parent;
    HWND tab = Tabs(parent, 6, TCS_BOTTOM);
    const int w = TabWidth(tab);
    Resize(tab, 6 * w);
    TabCtrl_SetCurSel(tab, 5);
    const RECT wide = host_testing::ShownTabs(tab).arrows;
    EXPECT_TRUE(IsRectEmpty(&wide));
    Resize(tab, 2 * w + kArrows);
    const host_testing::TabRowView row = host_testing::ShownTabs(tab);
    EXPECT_TRUE(Whole(tab, 5)) << "narrowed: the chosen tab still shows";
    EXPECT_GE(row.arrows.top, 60 - 20) << "in the row along the bottom";
    EXPECT_EQ(row.arrows.bottom, 60 - 2);
    Resize(tab, 6 * w);
    EXPECT_EQ(host_testing::ShownTabs(tab).first, 0) << "widened: nothing left to scroll";
    SendMessageW(tab, TCM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(host_testing::ShownTabs(tab).first, 0);
}

}  // namespace
