// The stylus on scroll bars, routed as the touch panel routes it: a list
// box's, a multi-line edit's and a list view's own bars, and the scroll-bar
// control. Arrows scroll a line, the track a page, the thumb follows the
// stylus; each press ends with SB_ENDSCROLL.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "host_testing/device.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/gdi.h"
#include "host_testing/window_driver.h"

namespace {

using host_testing::DialogRig;
using host_testing::DialogTemplateWriter;
using host_testing::MessageLog;
using host_testing::Stylus;

// Builds a dialog template whose one control has id 300, which the tests look up with
// rig.item(300). WS_VISIBLE and WS_TABSTOP are added here, so a caller passes just the styles its
// test is about.
DialogTemplateWriter OneControl(const char16_t* cls, DWORD style, const char16_t* text = u"") {
    DialogTemplateWriter w(WS_POPUP | WS_CAPTION, 0, 0, 0, 120, 100, u"Scrolled");
    w.Add(std::u16string(cls), text, 300, WS_VISIBLE | WS_TABSTOP | style, 5, 5, 100, 80);
    return w;
}

// Where a window's own vertical bar lies, in its client coordinates.
struct VerticalBar {
    int x = 0;       // its middle
    int arrow = 0;   // each arrow's length
    int bottom = 0;  // the client area's bottom
    // The track runs from TrackTop() up to TrackBottom(), between the two arrows. With an arrow of
    // 16 and a bottom of 100 that is 16 to 84.
    int TrackTop() const { return arrow; }
    int TrackBottom() const { return bottom - arrow; }
};

// Works the bar out from the client rectangle and the system's bar width. A window's own vertical
// bar is outside the client area, just right of it, so x is greater than client.right. The window
// must be showing its bar when this is called, or the point lies where no bar is.
VerticalBar BarOf(HWND hwnd) {
    RECT client{};
    GetClientRect(hwnd, &client);
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    // An arrow is as long as the bar is wide, but two arrows must fit the height. With a width of
    // 16, a client 100 high gives arrows of 16, while one 20 high gives 10 and leaves no track.
    return VerticalBar{client.right + width / 2, std::min(width, static_cast<int>(client.bottom) / 2),
                       static_cast<int>(client.bottom)};
}

// One stylus action on the bar, at client points of the scrolled window.
struct Action {
    // The taps are aimed from the bar's geometry alone; the two drags also need to know where the
    // thumb starts.
    enum Kind { kTapUpArrow, kTapDownArrow, kTapAboveThumb, kTapBelowThumb, kDragThumbToEnd, kDragThumbToMiddle };
    Kind kind;
};

// Runs it through the stylus and the window's thread; returns the scroll
// codes the window heard.
std::vector<int> Act(HWND hwnd, Action::Kind kind, int thumb_top) {
    const VerticalBar bar = BarOf(hwnd);
    // The log is made just before the stylus acts, so the scrolling a test does to set its
    // starting row is not among the codes returned.
    MessageLog log;
    Stylus stylus;
    // The points are given in client coordinates although they fall on the bar, beyond the
    // client's right edge; the stylus itself takes screen coordinates.
    auto at = [&](int y) { return host_testing::ScreenPointOf(hwnd, bar.x, y); };
    auto tap = [&](int y) {
        const POINT p = at(y);
        stylus.Tap(p.x, p.y);
    };
    switch (kind) {
        case Action::kTapUpArrow:
            tap(bar.arrow / 2);
            break;
        case Action::kTapDownArrow:
            tap(bar.bottom - bar.arrow / 2);
            break;
        case Action::kTapAboveThumb:
            // One pixel into the track. This is above the thumb only if the thumb has left the
            // start, so the case using it begins at the last page.
            tap(bar.TrackTop() + 1);
            break;
        case Action::kTapBelowThumb:
            // Just inside the track's lower end, which is below the thumb as long as the view is
            // not already at the end.
            tap(bar.TrackBottom() - 2);
            break;
        case Action::kDragThumbToEnd:
            // The first point presses inside the thumb, one pixel under its top. The other two are
            // moves, which is why the case expects two SB_THUMBTRACK codes. The last point is 40
            // pixels below the client area, so the position has to be held at the end of the
            // range.
            stylus.Drag({at(thumb_top + 1), at(thumb_top + 10), at(bar.bottom + 40)});
            break;
        case Action::kDragThumbToMiddle:
            // A press and a single move, so one SB_THUMBTRACK is expected. The exact row depends
            // on the sizes of thumb and track, so the case asks just for a row between the ends.
            stylus.Drag({at(thumb_top + 1), at((bar.TrackTop() + bar.TrackBottom()) / 2)});
            break;
    }
    // The window belongs to this thread in the tests that call Act, so the queued stylus input is
    // handled here, and the log must not be read before it.
    host_testing::PumpUntilIdle();
    std::vector<int> codes;
    // The low word of wParam is the scroll code. The window is compared too, because the log can
    // hold messages for other windows.
    for (const MessageLog::Entry& e : log.entries())
        if (e.hwnd == hwnd && e.message == WM_VSCROLL) codes.push_back(LOWORD(e.wParam));
    return codes;
}

// One action on a bar with the row it starts from and what must come of it. The rows are shared by
// the list box, edit and list view tests, and each test sets `from` in its control's own way
// before acting.
struct Case {
    const char* name;
    int from;  // the first row shown before
    Action::Kind kind;
    int to;  // after; -1: somewhere strictly between the ends
    std::vector<int> codes;
};

// `last` is the first row of the last full page, `page` the rows shown.
std::vector<Case> Cases(int page, int last) {
    // With 30 rows and a page of 7, last is 23: a tap below the thumb goes from 0 to 7, and one
    // above it from 23 to 16. The page target holds only if page is no more than last, so a
    // control needs at least two pages of rows. An arrow at either end still reports its code
    // though the row cannot change.
    return {
        {"down arrow", 0, Action::kTapDownArrow, 1, {SB_LINEDOWN, SB_ENDSCROLL}},
        {"up arrow", 3, Action::kTapUpArrow, 2, {SB_LINEUP, SB_ENDSCROLL}},
        {"up arrow at the start", 0, Action::kTapUpArrow, 0, {SB_LINEUP, SB_ENDSCROLL}},
        {"down arrow at the end", last, Action::kTapDownArrow, last, {SB_LINEDOWN, SB_ENDSCROLL}},
        {"track below the thumb", 0, Action::kTapBelowThumb, page, {SB_PAGEDOWN, SB_ENDSCROLL}},
        {"track above the thumb", last, Action::kTapAboveThumb, last - page, {SB_PAGEUP, SB_ENDSCROLL}},
        {"thumb dragged past the end",
         0,
         Action::kDragThumbToEnd,
         last,
         {SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}},
        {"thumb dragged to the middle",
         0,
         Action::kDragThumbToMiddle,
         -1,
         {SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}},
    };
}

// Checks the row reached and the whole list of codes, so an extra, missing or reordered
// notification fails as well as a wrong row.
void Expect(const Case& c, int top, int last, const std::vector<int>& codes) {
    if (c.to >= 0) {
        EXPECT_EQ(top, c.to) << c.name;
    } else {
        // Neither end will do: a thumb that never moved would leave 0, and one that jumped would
        // give last.
        EXPECT_GT(top, 0) << c.name;
        EXPECT_LT(top, last) << c.name;
    }
    EXPECT_EQ(codes, c.codes) << c.name;
}

TEST(HostScrollStylus, TapsOnAListBoxsBarMoveItsTopIndex) {
    DialogRig rig(OneControl(u"LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT));
    HWND list = rig.item(300);
    for (int i = 0; i < 30; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    RECT client{};
    GetClientRect(list, &client);
    // LBS_NOINTEGRALHEIGHT lets the list end in a partly shown row. The integer division leaves
    // that row out, so page counts whole rows.
    const int page = static_cast<int>(client.bottom / SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(page, 2);
    const int last = 30 - page;
    for (const Case& c : Cases(page, last)) {
        // Every case sets its own starting row, so none depends on where the one before it ended.
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(c.from), 0);
        // The track's top stands for the thumb's top. That is right for both drag cases, as they
        // start at row 0, and the taps do not use it.
        const std::vector<int> codes = Act(list, c.kind, BarOf(list).TrackTop());
        Expect(c, static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0)), last, codes);
        // The position kept by the bar and the row kept by the list must agree, or the thumb would
        // be drawn in the wrong place.
        EXPECT_EQ(GetScrollPos(list, SB_VERT), SendMessageW(list, LB_GETTOPINDEX, 0, 0)) << c.name;
    }
    // A press that reached the client area as well would have selected a row.
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR) << "the bar chooses nothing";
    EXPECT_TRUE(rig.Commands().empty());
    EXPECT_EQ(GetCapture(), nullptr) << "the bar lets the stylus go";
}

TEST(HostScrollStylus, TapsOnAMultiLineEditsBarMoveItsFirstVisibleLine) {
    std::u16string text;
    // The letters start again after z, so the 30 lines run from a to z and then a to d.
    for (int line = 0; line < 30; ++line)
        text += u"line " + std::u16string(1, static_cast<char16_t>(u'a' + line % 26)) + u"\r\n";
    DialogRig rig(OneControl(u"EDIT", ES_MULTILINE | ES_READONLY | WS_VSCROLL, text.c_str()));
    HWND edit = rig.item(300);
    // The view follows the caret, so the caret goes to the start and the pending paint is done
    // before the bar's figures are read.
    SendMessageW(edit, EM_SETSEL, 0, 0);
    UpdateWindow(edit);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(edit, SB_VERT, &info));
    const int page = static_cast<int>(info.nPage);
    // nMax is inclusive, so the row count is one more. It is taken from the bar and not from the
    // 30 lines above, so an empty row after the last line break is counted if the edit has one.
    const int rows = info.nMax + 1;
    ASSERT_GT(page, 2);
    const int last = rows - page;
    for (const Case& c : Cases(page, last)) {
        host_testing::Scroll(edit, SB_THUMBPOSITION, c.from);
        // The expected rows are reckoned from this start, so a case that did not reach it would
        // say nothing about the stylus.
        ASSERT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), c.from) << c.name;
        const std::vector<int> codes = Act(edit, c.kind, BarOf(edit).TrackTop());
        Expect(c, static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0)), last, codes);
        EXPECT_EQ(GetScrollPos(edit, SB_VERT), SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0)) << c.name;
    }
}

// A report view shows its own bar once its rows overflow, and the stylus
// moves its rows as a list box's.
TEST(HostScrollStylus, TapsOnAListViewsBarMoveItsTopIndex) {
    // The view is made without WS_VSCROLL, so the bar that appears later comes from the view
    // itself.
    DialogRig rig(OneControl(WC_LISTVIEWW, LVS_REPORT | LVS_NOSORTHEADER));
    HWND view = rig.item(300);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 80;
    // The structure's text pointer is not const, though inserting only reads through it; the same
    // goes for the item text below.
    column.pszText = const_cast<LPWSTR>(u"Name");
    SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    UpdateWindow(view);
    EXPECT_EQ(GetWindowLongW(view, GWL_STYLE) & WS_VSCROLL, 0) << "no bar while the rows fit";
    for (int i = 0; i < 40; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        // An index equal to the current count appends, so the rows stay in order.
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(u"device");
        SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    UpdateWindow(view);
    // BarOf assumes a visible bar beside the client area, so nothing after this makes sense
    // without one.
    ASSERT_NE(GetWindowLongW(view, GWL_STYLE) & WS_VSCROLL, 0);
    // This counts the rows that fit whole in the view, the same measure of a page that Cases()
    // expects.
    const int page = static_cast<int>(SendMessageW(view, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_GT(page, 2);
    const int last = 40 - page;
    for (const Case& c : Cases(page, last)) {
        host_testing::Scroll(view, SB_THUMBPOSITION, c.from);
        ASSERT_EQ(SendMessageW(view, LVM_GETTOPINDEX, 0, 0), c.from) << c.name;
        const std::vector<int> codes = Act(view, c.kind, BarOf(view).TrackTop());
        Expect(c, static_cast<int>(SendMessageW(view, LVM_GETTOPINDEX, 0, 0)), last, codes);
        EXPECT_EQ(GetScrollPos(view, SB_VERT), SendMessageW(view, LVM_GETTOPINDEX, 0, 0)) << c.name;
    }
    EXPECT_EQ(SendMessageW(view, LVM_GETSELECTEDCOUNT, 0, 0), 0) << "the bar chooses nothing";
    SendMessageW(view, LVM_DELETEALLITEMS, 0, 0);
    UpdateWindow(view);
    EXPECT_EQ(GetWindowLongW(view, GWL_STYLE) & WS_VSCROLL, 0) << "the bar goes with the rows";
}

TEST(HostScrollStylus, ASingleLineEditsFirstVisibleLineIsItsOnlyOne) {
    DialogRig rig(OneControl(u"EDIT", ES_AUTOHSCROLL, u"a long line that runs well past the edit's right edge"));
    EXPECT_EQ(SendMessageW(rig.item(300), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

// Held on an arrow, the bar scrolls again and again by its timer; off the
// arrow it stops, and lifting the stylus ends the scrolling.
TEST(HostScrollStylus, AnArrowHeldDownRepeatsWhileTheStylusStaysOnIt) {
    // The repeats are driven by this clock, so the test decides how much time passes. It is
    // declared before the thread and so is destroyed after it.
    host_testing::ManualClock clock;
    host_testing::UiThread ui;
    // A window's messages are handled by the thread that created it. The list gets a thread of its
    // own, so the test can go on moving the stylus and the clock while the bar's loop is running
    // there.
    HWND list = ui.Call([] {
        HWND made = CreateWindowExW(0, u"LISTBOX", u"", WS_POPUP | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 10,
                                    40, 120, 100, nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < 60; ++i) SendMessageW(made, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
        return made;
    });
    MessageLog log;
    // Counts over the whole log, which is not cleared in this test, so the number can only grow;
    // later checks compare it with an earlier count.
    auto downs = [&] {
        int n = 0;
        for (const MessageLog::Entry& e : log.entries())
            n += e.hwnd == list && e.message == WM_VSCROLL && LOWORD(e.wParam) == SB_LINEDOWN;
        return n;
    };
    const VerticalBar bar = BarOf(list);
    const POINT arrow = host_testing::ScreenPointOf(list, bar.x, bar.bottom - bar.arrow / 2);
    Stylus stylus;
    stylus.Down(arrow.x, arrow.y);
    // The first line is scrolled by the press itself, before the clock has moved.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return downs() == 1; })) << "once at the press";
    // At least 4 and not exactly 4, since more than one repeat may come before the count is looked
    // at again.
    ASSERT_TRUE(clock.AdvanceUntil([&] { return downs() >= 4; }, 20));
    EXPECT_GE(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 4);
    // The held arrow shows pressed: a corner of its box differs from the other arrow's.
    auto corners = [&] {
        host_testing::Picture picture;
        EXPECT_TRUE(host_testing::CaptureWindow(list, &picture));
        // Two pixels in from the bar's left edge. The list has no border or caption, so client
        // coordinates also serve for the picture.
        const int x = bar.x - GetSystemMetrics(SM_CXVSCROLL) / 2 + 2;
        // Both points are two pixels below the top of their own arrow box, the lower arrow's
        // first, so they match when the two are drawn in the same state.
        return std::make_pair(picture.At(x, bar.bottom - bar.arrow + 2), picture.At(x, 2));
    };
    const auto held_look = corners();
    EXPECT_NE(held_look.first, held_look.second) << "the held arrow looks pressed";
    // The bar's loop reads the stylus; a marker posted behind each event
    // shows it was read (a nested pump would take the stylus from the loop).
    WPARAM marks = 0;
    auto settle = [&] {
        // Each call posts a new number. The log keeps the older markers, and a repeated number
        // would be found at once without waiting.
        const WPARAM mark = ++marks;
        PostMessageW(list, WM_NULL, mark, 0);
        return host_testing::WaitUntil([&] {
            for (const MessageLog::Entry& e : log.entries())
                if (e.hwnd == list && e.message == WM_NULL && e.wParam == mark) return true;
            return false;
        });
    };
    // Inside the client area over a row, well away from the bar.
    const POINT off = host_testing::ScreenPointOf(list, 5, 5);
    stylus.Move(off.x, off.y);
    ASSERT_TRUE(settle());
    const int held = downs();
    // Time enough for many repeats if the timer still scrolled. The marker after it makes sure the
    // loop has caught up before the lines are counted again.
    clock.Advance(1000);
    ASSERT_TRUE(settle());
    EXPECT_EQ(downs(), held) << "off the arrow it stops";
    stylus.Move(arrow.x, arrow.y);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(clock.AdvanceUntil([&] { return downs() > held; }, 20)) << "back on it, it goes on";
    // Let go over the row and not on the arrow: the bar must end its scrolling here, and the row
    // must not take this as a tap.
    stylus.Up(off.x, off.y);
    auto ended = [&] {
        for (const MessageLog::Entry& e : log.entries())
            if (e.hwnd == list && e.message == WM_VSCROLL && LOWORD(e.wParam) == SB_ENDSCROLL) return true;
        return false;
    };
    ASSERT_TRUE(host_testing::WaitUntil(ended));
    // SB_ENDSCROLL may be logged before the arrow is redrawn, so the picture waits until the
    // thread is idle.
    ui.WaitIdle();
    const auto let_go = corners();
    EXPECT_EQ(let_go.first, let_go.second) << "and plain once let go";
    // GetCapture answers for the calling thread, so it has to be asked on the list's thread.
    EXPECT_EQ(ui.Call([] { return GetCapture(); }), nullptr);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR) << "lifting it off the bar chooses nothing";
    // A window can be destroyed only by the thread that created it.
    ui.Run([list] { DestroyWindow(list); });
}

// Taps quicker than the list reads them: the second comes while the bar
// still holds the stylus for the first, and is still a press on the bar.
TEST(HostScrollStylus, QuickTapsOnAnArrowEachScrollALine) {
    DialogRig rig(OneControl(u"LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT));
    HWND list = rig.item(300);
    for (int i = 0; i < 30; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    const VerticalBar bar = BarOf(list);
    const POINT arrow = host_testing::ScreenPointOf(list, bar.x, bar.bottom - bar.arrow / 2);
    MessageLog log;
    Stylus stylus;
    stylus.Tap(arrow.x, arrow.y);
    // Nothing has been pumped yet, so the first tap is still unread when the second one is sent to
    // a window that holds the capture.
    SetCapture(list);  // as the bar does once it reads the first press
    stylus.Tap(arrow.x, arrow.y);
    host_testing::PumpUntilIdle();
    std::vector<int> codes;
    for (const MessageLog::Entry& e : log.entries())
        if (e.hwnd == list && e.message == WM_VSCROLL) codes.push_back(LOWORD(e.wParam));
    EXPECT_EQ(codes, (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL}));
    // From row 0, one line for each tap.
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 2);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR) << "no row chosen";
    // This must hold although the test took the capture itself: the end of the press gives it up.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(HostScrollStylus, TheScrollBarControlTellsItsParentOfEachPress) {
    DialogTemplateWriter w(WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 100, u"Bar");
    w.Add(u"SCROLLBAR", u"", 400, WS_VISIBLE | SBS_VERT, 80, 0, 10, 90);
    DialogRig rig(w);
    HWND bar = rig.item(400);
    // The range is 0 to 19 with a page of 5, so the highest position is 19 - 5 + 1 = 15, which is
    // what the drag below must reach.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 19, 5, 0, 0};
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    RECT client{};
    GetClientRect(bar, &client);
    // The control's whole client area is the bar, so the arrow length comes from the client's
    // width and not from the system's bar width.
    const int arrow = std::min(static_cast<int>(client.right), static_cast<int>(client.bottom) / 2);
    Stylus stylus;
    auto tap = [&](int y) {
        const POINT p = host_testing::ScreenPointOf(bar, client.right / 2, y);
        stylus.Tap(p.x, p.y);
        host_testing::PumpUntilIdle();
    };
    tap(client.bottom - arrow / 2);
    // Two pixels above the lower arrow, on the track below the thumb.
    tap(client.bottom - arrow - 2);
    const POINT from = host_testing::ScreenPointOf(bar, client.right / 2, arrow + 1);
    // The drag ends beyond the track, so the thumb is held at its last position.
    const POINT to = host_testing::ScreenPointOf(bar, client.right / 2, client.bottom);
    stylus.Drag({from, to});
    host_testing::PumpUntilIdle();
    std::vector<std::pair<int, int>> heard;
    for (const DialogRig::Note& n : rig.notes()) {
        if (n.message != WM_VSCROLL) continue;
        EXPECT_EQ(n.lParam, reinterpret_cast<LPARAM>(bar)) << "the bar names itself";
        // The high word carries the position for the thumb codes, 15 here, and 0 for the others.
        heard.emplace_back(LOWORD(n.wParam), HIWORD(n.wParam));
    }
    // The parent moves nothing, so the thumb stays at the top for the drag.
    const std::vector<std::pair<int, int>> want = {{SB_LINEDOWN, 0},  {SB_ENDSCROLL, 0},   {SB_PAGEDOWN, 0},
                                                   {SB_ENDSCROLL, 0}, {SB_THUMBTRACK, 15}, {SB_THUMBPOSITION, 15},
                                                   {SB_ENDSCROLL, 0}};
    EXPECT_EQ(heard, want);
    SCROLLINFO after{sizeof(SCROLLINFO), SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &after));
    EXPECT_EQ(after.nPos, 0) << "only the parent moves the bar";
    // The track position keeps the end of the drag, while nPos stays 0 because the parent never
    // set it.
    EXPECT_EQ(after.nTrackPos, 15) << "where the thumb was let go";
}

// A window's own horizontal bar: the stylus on its right arrow and on the
// track left of the thumb tells the window, which moves the bar itself.
TEST(HostScrollStylus, AWindowsHorizontalBarTellsTheWindow) {
    DialogRig rig(DialogTemplateWriter(WS_POPUP | WS_CAPTION | WS_HSCROLL, 0, 0, 0, 120, 60, u"Wide"));
    HWND dialog = rig.dialog();
    // The range is 0 to 9 with a page of 2, so positions run from 0 to 8. Position 4 leaves track
    // on both sides of the thumb, which the second tap needs.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 9, 2, 4, 0};
    SetScrollInfo(dialog, SB_HORZ, &info, TRUE);
    RECT client{};
    GetClientRect(dialog, &client);
    const int height = GetSystemMetrics(SM_CYHSCROLL);
    const int arrow = std::min(height, static_cast<int>(client.right) / 2);
    Stylus stylus;
    // First the middle of the right arrow, then one pixel past the left arrow, which is on the
    // track left of the thumb.
    for (int x : {static_cast<int>(client.right) - arrow / 2, arrow + 1}) {
        // The horizontal bar lies below the client area, so its middle is half its height under
        // client.bottom.
        const POINT p = host_testing::ScreenPointOf(dialog, x, client.bottom + height / 2);
        stylus.Tap(p.x, p.y);
        host_testing::PumpUntilIdle();
    }
    std::vector<int> codes;
    for (const DialogRig::Note& n : rig.notes()) {
        if (n.message != WM_HSCROLL) continue;
        // A scroll-bar control puts its handle in lParam, while a window's own bar sends 0; this
        // is how a handler tells them apart.
        EXPECT_EQ(n.lParam, 0) << "the window's own bar";
        codes.push_back(LOWORD(n.wParam));
    }
    EXPECT_EQ(codes, (std::vector<int>{SB_LINERIGHT, SB_ENDSCROLL, SB_PAGELEFT, SB_ENDSCROLL}));
}

TEST(HostScrollStylus, APressOffTheBarsIsStillAClientPress) {
    DialogRig rig(OneControl(u"LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT));
    HWND list = rig.item(300);
    for (int i = 0; i < 30; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    MessageLog log;
    Stylus stylus;
    const POINT p = host_testing::ScreenPointOf(list, 4, 4);
    stylus.Tap(p.x, p.y);
    host_testing::PumpUntilIdle();
    // The point (4, 4) is in the first row, so the selection becomes index 0.
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0) << "the row under the stylus";
    for (UINT m : log.Messages(list)) EXPECT_NE(m, static_cast<UINT>(WM_VSCROLL));
}

// A bar kept by SIF_DISABLENOSCROLL while the items fit is drawn disabled
// (grey arrows, no thumb) and ignores the stylus until there is somewhere
// to scroll.
TEST(HostScrollStylus, AKeptBarWithNothingToScrollIsDisabled) {
    DialogRig rig(OneControl(u"LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL));
    HWND list = rig.item(300);
    // Two rows fit the list, so there is nothing to scroll.
    for (int i = 0; i < 2; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    ASSERT_NE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL, 0) << "the bar is kept";
    const VerticalBar bar = BarOf(list);
    auto look = [&] {
        host_testing::Picture picture;
        EXPECT_TRUE(host_testing::CaptureWindow(list, &picture));
        return picture;
    };
    const host_testing::Picture kept = look();
    // Walks down the middle of the track and compares every pixel with the first one; a thumb
    // would show as a change. A pixel beside each arrow is left out.
    for (int y = bar.TrackTop() + 1; y < bar.TrackBottom() - 1; ++y)
        ASSERT_EQ(kept.At(bar.x, y), kept.At(bar.x, bar.TrackTop() + 1)) << "no thumb at " << y;
    // The thumb position is passed as 0 because a tap does not use it.
    EXPECT_TRUE(Act(list, Action::kTapDownArrow, 0).empty());
    EXPECT_TRUE(Act(list, Action::kTapBelowThumb, 0).empty());
    EXPECT_EQ(GetCapture(), nullptr);
    // With the two rows already there the list now has 32, more than it can show, so the bar has
    // to come alive.
    for (int i = 0; i < 30; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    const host_testing::Picture live = look();
    EXPECT_NE(live.At(bar.x, bar.arrow / 2), kept.At(bar.x, bar.arrow / 2)) << "the arrows were grey";
    // The same tap that was ignored above is now reported.
    EXPECT_EQ(Act(list, Action::kTapDownArrow, 0), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
}

// EnableScrollBar: a bar with both arrows disabled ignores the stylus
// until it is enabled again.
TEST(HostScrollStylus, ADisabledBarIgnoresTheStylus) {
    DialogRig rig(OneControl(u"LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT));
    HWND list = rig.item(300);
    for (int i = 0; i < 30; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
    EXPECT_TRUE(EnableScrollBar(list, SB_VERT, ESB_DISABLE_BOTH));
    // The result tells whether the arrows' state changed, so the same call made twice succeeds
    // only the first time.
    EXPECT_FALSE(EnableScrollBar(list, SB_VERT, ESB_DISABLE_BOTH)) << "nothing changed";
    EXPECT_TRUE(Act(list, Action::kTapDownArrow, 0).empty());
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);
    // SB_BOTH covers the list's vertical bar, which is enough for the call to report a change.
    EXPECT_TRUE(EnableScrollBar(list, SB_BOTH, ESB_ENABLE_BOTH));
    EXPECT_EQ(Act(list, Action::kTapDownArrow, 0), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 1);
}

}  // namespace
