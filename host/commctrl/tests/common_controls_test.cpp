// The smaller common controls: initialisation, progress bars, up-down
// controls, tab controls and tool tips.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "host_testing/common_controls_driver.h"
#include "notify_parent.h"

namespace {

using commctrl_test::Heard;
using commctrl_test::NotifyParent;

TEST(HostCommonControls, InitCommonControlsExChecksItsSize) {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_PROGRESS_CLASS};
    EXPECT_TRUE(InitCommonControlsEx(&init));
    // Four bytes hold only `dwSize` itself, half of the structure, so the call must refuse it. The
    // error is read before the next call, which could set it anew.
    init.dwSize = 4;
    EXPECT_FALSE(InitCommonControlsEx(&init));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
    InitCommonControls();
    WNDCLASSW wc{};
    for (LPCWSTR cls :
         {WC_LISTVIEWW, PROGRESS_CLASSW, UPDOWN_CLASSW, WC_TABCONTROLW, TOOLTIPS_CLASSW, TOOLBARCLASSNAMEW}) {
        // The message shows the first eight letters of the class name, narrowed one by one; each
        // name in the list is longer than that.
        EXPECT_TRUE(GetClassInfoW(nullptr, cls, &wc)) << std::string(cls, cls + 8);
    }
}

// Each step of a progress bar: message, arguments, answer, position after.
TEST(HostCommonControls, ProgressBarConformance) {
    NotifyParent parent;
    HWND bar = parent.Child(PROGRESS_CLASSW, 0);
    struct Step {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
        int position;
    } steps[] = {
        {PBM_GETPOS, 0, 0, 0, 0},
        {PBM_SETRANGE, 0, MAKELPARAM(10, 20), MAKELONG(0, 100), 10},  // the old range; the position moves into the new
        {PBM_SETPOS, 15, 0, 10, 15},
        {PBM_SETPOS, 99, 0, 15, 20},  // held at the end
        {PBM_DELTAPOS, static_cast<WPARAM>(-4), 0, 20, 16},
        {PBM_SETSTEP, 3, 0, 10, 16},
        {PBM_STEPIT, 0, 0, 16, 19},
        {PBM_STEPIT, 0, 0, 19, 12},  // past the end: again from the start
        {PBM_SETRANGE32, 0, 1000, MAKELONG(10, 20), 12},
        {PBM_GETRANGE, TRUE, 0, 0, 12},
        {PBM_GETRANGE, FALSE, 0, 1000, 12},
    };
    // The rows run in order on one bar, so each starts from the range and position left by those
    // before it. A change answers with the old value, so the new position is asked for separately.
    // In the second PBM_STEPIT, 19 + 3 = 22 passes the end at 20 by 2 and lands on 10 + 2 = 12.
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "message " << s.message << " " << s.wParam);
        EXPECT_EQ(SendMessageW(bar, s.message, s.wParam, s.lParam), s.answer);
        EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), s.position);
    }
}

TEST(HostCommonControls, UpDownStepsTellTheParentAndTheBuddy) {
    NotifyParent parent;
    HWND edit = parent.Child(u"EDIT", 0, 301, 100, 20);
    HWND updown = parent.Child(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_ARROWKEYS, 302, 20, 20);
    SendMessageW(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    // The low word is the upper limit and the high word the lower one, so the range is 0 to 5.
    SendMessageW(updown, UDM_SETRANGE, 0, MAKELPARAM(5, 0));
    EXPECT_EQ(SendMessageW(updown, UDM_GETRANGE, 0, 0), MAKELONG(5, 0));
    SendMessageW(updown, UDM_SETPOS, 0, MAKELPARAM(4, 0));
    parent.Clear();
    SendMessageW(updown, WM_KEYDOWN, VK_UP, 0);
    SendMessageW(updown, WM_KEYDOWN, VK_UP, 0);  // held at the top
    EXPECT_EQ(LOWORD(SendMessageW(updown, UDM_GETPOS, 0, 0)), 5);
    WCHAR text[8];
    GetWindowTextW(edit, text, 8);
    EXPECT_EQ(std::u16string(text), u"5");
    // The parent is asked before the step is held at the limit: the second key reports position 5
    // and step 1 although nothing moves.
    EXPECT_EQ(parent.heard, (std::vector<Heard>{{UDN_DELTAPOS, 4, 1}, {UDN_DELTAPOS, 5, 1}}));
    EXPECT_EQ(parent.scrolls.front(), (std::pair<UINT, int>{SB_THUMBPOSITION, 5}));
    // A true answer to UDN_DELTAPOS cancels the step. The answers are cleared again below, or the
    // wrapping step would be refused too.
    parent.answers[UDN_DELTAPOS] = TRUE;
    SendMessageW(updown, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(LOWORD(SendMessageW(updown, UDM_GETPOS, 0, 0)), 5) << "the parent refused the step";
    parent.answers.clear();
    // Wrapping is switched on in the live control; a step up from 5, the top, then gives 0, the
    // bottom.
    SetWindowLongW(updown, GWL_STYLE, GetWindowLongW(updown, GWL_STYLE) | UDS_WRAP);
    SendMessageW(updown, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(LOWORD(SendMessageW(updown, UDM_GETPOS, 0, 0)), 0) << "wrapped";
}

// A tap on an arrow steps from what the buddy shows, which the user may
// have typed: the control's own position is stale then.
TEST(HostCommonControls, UpDownStepsFromItsBuddysText) {
    // `style` decides whether the buddy is read at all: in the last row, without UDS_SETBUDDYINT,
    // its "10" is neither read nor rewritten while the position goes from 5 to 6. Where it is
    // read, "0x001F" is 31, steps up to 32 and is written back as "0x0020".
    struct Case {
        const char* what;
        DWORD style;
        int base;
        int low, high, position;
        const char16_t* shown;  // the buddy's text before the tap
        bool up;
        int stepped;                // the position after the tap
        const char16_t* now_shown;  // the buddy's text after it
    } cases[] = {
        {"typed over a stale position", UDS_SETBUDDYINT, 10, 1, 99, 1, u"10", false, 9, u"9"},
        {"stepping up", UDS_SETBUDDYINT, 10, 1, 99, 1, u"10", true, 11, u"11"},
        {"blanks around the number", UDS_SETBUDDYINT, 10, 1, 99, 1, u" 10 ", false, 9, u"9"},
        {"a negative number", UDS_SETBUDDYINT, 10, -10, 10, 0, u"-3", false, -4, u"-4"},
        {"hexadecimal", UDS_SETBUDDYINT, 16, 0, 255, 0, u"0x001F", true, 32, u"0x0020"},
        {"hexadecimal without its prefix", UDS_SETBUDDYINT, 16, 0, 255, 0, u"1f", true, 32, u"0x0020"},
        {"out of range: the position stands", UDS_SETBUDDYINT, 10, 1, 99, 5, u"500", true, 6, u"6"},
        {"no number: the position stands", UDS_SETBUDDYINT, 10, 1, 99, 5, u"ten", false, 4, u"4"},
        {"empty: the position stands", UDS_SETBUDDYINT, 10, 1, 99, 5, u"", true, 6, u"6"},
        {"too long: the position stands", UDS_SETBUDDYINT, 10, 1, 99, 5, u"0000000000010", true, 6, u"6"},
        {"a buddy that is not an integer", 0, 10, 1, 99, 5, u"10", true, 6, u"10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NotifyParent parent;
        HWND edit = parent.Child(u"EDIT", 0, 301, 100, 20);
        HWND updown = parent.Child(UPDOWN_CLASSW, c.style, 302, 20, 20);
        SendMessageW(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
        SendMessageW(updown, UDM_SETBASE, c.base, 0);
        SendMessageW(updown, UDM_SETRANGE32, c.low, c.high);
        SendMessageW(updown, UDM_SETPOS, 0, MAKELPARAM(c.position, 0));
        // Comes after UDM_SETPOS, which writes the position into the buddy and would replace the
        // typed text.
        SetWindowTextW(edit, c.shown);
        parent.Clear();
        // The upper arrow fills the top half of the 20-pixel control.
        SendMessageW(updown, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, c.up ? 4 : 16));
        // The position is a signed number in the low word: without the SHORT, -4 would read as
        // 65532.
        EXPECT_EQ(static_cast<SHORT>(LOWORD(SendMessageW(updown, UDM_GETPOS, 0, 0))), c.stepped);
        WCHAR text[32];
        GetWindowTextW(edit, text, 32);
        EXPECT_EQ(std::u16string(text), c.now_shown);
        ASSERT_EQ(parent.heard.size(), 1u);
        EXPECT_EQ(parent.heard[0].code, static_cast<UINT>(UDN_DELTAPOS));
        // Taking the step back off gives its start: for "10" stepped down, 9 - (-1) = 10, where
        // the stale position would give 1.
        EXPECT_EQ(parent.heard[0].item, c.stepped - (c.up ? 1 : -1)) << "the position the step starts from";
    }
}

TEST(HostCommonControls, UpDownPositionIsReadFromItsBuddy) {
    NotifyParent parent;
    HWND edit = parent.Child(u"EDIT", 0, 301, 100, 20);
    HWND updown = parent.Child(UPDOWN_CLASSW, UDS_SETBUDDYINT, 302, 20, 20);
    SendMessageW(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageW(updown, UDM_SETRANGE32, 0, 50);
    SendMessageW(updown, UDM_SETPOS, 0, MAKELPARAM(7, 0));
    SetWindowTextW(edit, u"42");
    EXPECT_EQ(SendMessageW(updown, UDM_GETPOS, 0, 0), MAKELONG(42, 0));
    SetWindowTextW(edit, u"forty");
    // The low word must be 42 and not the 7 set earlier, so the successful read above also changed
    // the control's own position. The high word tells the two reads apart: 0 for "42", another
    // value for "forty".
    const LRESULT unread = SendMessageW(updown, UDM_GETPOS, 0, 0);
    EXPECT_EQ(LOWORD(unread), 42) << "the last position read stands";
    EXPECT_NE(HIWORD(unread), 0) << "the text is no position";
}

TEST(HostCommonControls, TabsNotifyOnlyWhenTapped) {
    NotifyParent parent;
    HWND tab = parent.Child(WC_TABCONTROLW, 0);
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    for (const char16_t* t : {u"General", u"Details", u"About"}) {
        item.pszText = const_cast<LPWSTR>(t);
        item.lParam = t[0];
        TabCtrl_InsertItem(tab, TabCtrl_GetItemCount(tab), &item);
    }
    EXPECT_EQ(TabCtrl_GetCurSel(tab), 0);
    // The answer is the tab chosen before, 0, and a change made by message tells the parent
    // nothing.
    EXPECT_EQ(TabCtrl_SetCurSel(tab, 2), 0);
    EXPECT_TRUE(parent.heard.empty());
    ASSERT_TRUE(host_testing::TapTab(tab, 1));
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    // A true answer to TCN_SELCHANGING refuses the change, so the tap fails and tab 1 stays
    // chosen.
    parent.answers[TCN_SELCHANGING] = TRUE;
    EXPECT_FALSE(host_testing::TapTab(tab, 0));
    EXPECT_EQ(TabCtrl_GetCurSel(tab), 1);
    WCHAR text[16];
    TCITEMW read{};
    read.mask = TCIF_TEXT | TCIF_PARAM;
    // The caller supplies the buffer, and `cchTextMax` counts the closing null. `lParam` comes
    // back as the letter stored at the insert, D for "Details".
    read.pszText = text;
    read.cchTextMax = 16;
    ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&read)));
    EXPECT_EQ(std::u16string(text), u"Details");
    EXPECT_EQ(read.lParam, u'D');
    RECT area{0, 0, 240, 200};
    // FALSE turns the control's rectangle into the display area within it: the top moves from 0 to
    // 20.
    TabCtrl_AdjustRect(tab, FALSE, &area);
    EXPECT_EQ(area.top, 20) << "the display area lies below the tabs";
}

TEST(HostCommonControls, ToolTipsKeepTheirTexts) {
    NotifyParent parent;
    HWND tips =
        CreateWindowExW(0, TOOLTIPS_CLASSW, u"", WS_POPUP, 0, 0, 0, 0, parent.hwnd(), nullptr, nullptr, nullptr);
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = parent.hwnd();
    info.uId = 7;
    info.lpszText = const_cast<LPWSTR>(u"Connect");
    EXPECT_TRUE(SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
    WCHAR text[80] = {};
    // A tool is known by `hwnd` and `uId`, so the same structure finds it again; only the pointer
    // changes, from the text to add to the buffer to fill.
    info.lpszText = text;
    SendMessageW(tips, TTM_GETTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(std::u16string(text), u"Connect");
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 1);
    DestroyWindow(tips);
}

}  // namespace
