// Scroll bars: a window's own bars and the scroll-bar control, the range,
// page and position rules, and what a bar tells its parent.
#include <gtest/gtest.h>
#include <windows.h>

#include "host_testing/dialog_driver.h"

namespace {

using host_testing::DialogRig;
using host_testing::DialogTemplateWriter;

// The values handed to SetScrollInfo, and the position and page the bar must hold afterwards.
struct Case {
    const char* name;
    UINT mask;
    int min, max;
    UINT page;
    int pos;
    int want_pos;
    UINT want_page;
};
// The page is held to max - min + 1 and the position to at most max - page + 1. So 0 to 100 with a
// page of 10 turns 95 into 91, and 0 to 9 with a page of 50 gives page 10 and position 0. The
// order matters: the last row leaves position 5, and the tests go on from there.
const Case kCases[] = {
    {"within range", SIF_ALL, 0, 100, 10, 50, 50, 10},
    {"the last page ends at max", SIF_ALL, 0, 100, 10, 95, 91, 10},
    {"below min", SIF_ALL, 10, 20, 0, 3, 10, 0},
    {"page bigger than the range", SIF_ALL, 0, 9, 50, 5, 0, 10},
    {"max below min becomes min", SIF_ALL, 5, 1, 0, 7, 5, 0},
};

// Runs every row on one bar, which is SB_VERT or SB_HORZ for a window's own and SB_CTL for the
// control.
void CheckBar(HWND hwnd, int bar) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SCROLLINFO in{sizeof(SCROLLINFO), c.mask, c.min, c.max, c.page, c.pos, 0};
        // The result is the position after it was brought into range, not the one asked for.
        EXPECT_EQ(SetScrollInfo(hwnd, bar, &in, TRUE), c.want_pos);
        SCROLLINFO out{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        ASSERT_TRUE(GetScrollInfo(hwnd, bar, &out));
        EXPECT_EQ(out.nPos, c.want_pos);
        EXPECT_EQ(out.nPage, c.want_page);
        EXPECT_EQ(GetScrollPos(hwnd, bar), c.want_pos);
    }
}

TEST(HostControlScroll, AWindowsOwnBarsKeepTheirPositionInRange) {
    DialogTemplateWriter w(WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 100, 100, u"Scrolled");
    DialogRig rig(w);
    CheckBar(rig.dialog(), SB_VERT);
    CheckBar(rig.dialog(), SB_HORZ);
    SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(GetScrollInfo(rig.dialog(), SB_VERT, &info)) << "a mask that asks for nothing";
    EXPECT_TRUE(SetScrollRange(rig.dialog(), SB_VERT, 0, 40, FALSE));
    int lo = -1, hi = -1;
    EXPECT_TRUE(GetScrollRange(rig.dialog(), SB_VERT, &lo, &hi));
    EXPECT_EQ(hi, 40);
    // SetScrollPos returns the old position. The new range 0 to 40 still holds 5, so setting the
    // range did not move it.
    EXPECT_EQ(SetScrollPos(rig.dialog(), SB_VERT, 30, FALSE), 5) << "the position the last case left";
    EXPECT_EQ(GetScrollPos(rig.dialog(), SB_VERT), 30);
    rig.Clear();
    ASSERT_TRUE(host_testing::Scroll(rig.dialog(), SB_LINEDOWN));
    // The last argument picks the horizontal bar, which is why the second note is WM_HSCROLL.
    ASSERT_TRUE(host_testing::Scroll(rig.dialog(), SB_PAGELEFT, 0, false));
    const auto notes = rig.notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(notes[0].lParam, 0) << "a window's own bar";
    EXPECT_EQ(notes[1].message, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(LOWORD(notes[1].wParam), SB_PAGELEFT);
}

TEST(HostControlScroll, TheScrollBarControlKeepsItsOwnAndTellsItsParent) {
    DialogTemplateWriter w(WS_POPUP, 0, 0, 0, 100, 100, u"Bar");
    w.Add(u"SCROLLBAR", u"", 400, WS_VISIBLE | SBS_VERT, 80, 0, 10, 100);
    DialogRig rig(w);
    HWND bar = rig.item(400);
    CheckBar(bar, SB_CTL);
    // SBM_SETRANGE also answers with the previous position; the range becomes 0 to 20.
    EXPECT_EQ(SendMessageW(bar, SBM_SETRANGE, 0, 20), 5) << "the position the last case left";
    EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 12, TRUE), 5);
    EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 12);
    rig.Clear();
    // A Page Down key makes the control send two notes, SB_PAGEDOWN and SB_ENDSCROLL. The Scroll
    // call after it adds one, which makes three.
    SendMessageW(bar, WM_KEYDOWN, VK_NEXT, 0);
    ASSERT_TRUE(host_testing::Scroll(bar, SB_THUMBPOSITION, 7));
    const auto notes = rig.notes();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(LOWORD(notes[0].wParam), SB_PAGEDOWN);
    EXPECT_EQ(notes[0].lParam, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(LOWORD(notes[1].wParam), SB_ENDSCROLL);
    EXPECT_EQ(LOWORD(notes[2].wParam), SB_THUMBPOSITION);
    // For a thumb code the high word is the position.
    EXPECT_EQ(HIWORD(notes[2].wParam), 7);
}

}  // namespace
