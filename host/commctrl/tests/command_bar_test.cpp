// The Windows CE command bar: buttons, their states and clicks, the menu bar
// from a menu resource, tool tips, caption buttons, and its geometry at each
// screen profile.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "host_testing/common_controls_driver.h"
#include "host_testing/gdi.h"
#include "host_testing/menu_script.h"
#include "host_testing/screen_driver.h"
#include "host_testing/window_driver.h"
#include "notify_parent.h"
#include "ui_ids.h"

namespace {

using commctrl_test::NotifyParent;

constexpr int kConnect = 501;
constexpr int kBold = 502;
constexpr int kItalic = 503;
constexpr int kUnderline = 504;

// The two TBSTYLE_CHECKGROUP buttons stand side by side and so form one group, in which checking
// one releases the other. MakeBar passes the count 5 by hand, so it must change along with this
// table.
const TBBUTTON kButtons[] = {
    {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {0, 0}, 0, 0},
    {STD_FILENEW, kConnect, TBSTATE_ENABLED, TBSTYLE_BUTTON, {0, 0}, 0, 0},
    {STD_CUT, kBold, TBSTATE_ENABLED, TBSTYLE_CHECK, {0, 0}, 0, 0},
    {STD_COPY, kItalic, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {0, 0}, 0, 0},
    {STD_PASTE, kUnderline, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {0, 0}, 0, 0},
};
// One tip for each real button in the order of kButtons; the separator is skipped, which is why
// there are four tips for five entries.
const char16_t* kTips[] = {u"Connect", u"Bold", u"Italic", u"Underline"};

// A title's width in the system font the bar draws with, at the screen's DPI.
int TitleWidth(const char16_t* title) {
    // A memory DC made from null matches the current screen, so call this after ScopedScreen has
    // set the profile. An ampersand in the title would be measured as a character.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE size{};
    GetTextExtentPoint32W(dc, title, lstrlenW(title), &size);
    // The old font goes back in before the DC is deleted, so that nothing of ours is still
    // selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    return size.cx;
}

class HostCommandBar : public ::testing::Test {
protected:
    void SetUp() override {
        // If the load fails, the test's body is skipped, though TearDown still runs.
        library_ = LoadLibraryW(u"\\Windows\\CommonUiSampleRes.dll");
        ASSERT_NE(library_, nullptr) << GetLastError();
    }
    void TearDown() override { FreeLibrary(library_); }

    // The order of calls fixes the positions the tests index by: the two menus are 0 and 1, the
    // separator 2 and the four buttons 3 to 6.
    HWND MakeBar(NotifyParent& parent) {
        HWND bar = CommandBar_Create(library_, parent.hwnd(), 1);
        EXPECT_NE(bar, nullptr);
        EXPECT_TRUE(CommandBar_InsertMenubar(bar, library_, IDR_MAIN, 0));
        // The result is the index of the first image added. Being 0, it lets kButtons use the STD_
        // image numbers as they stand.
        EXPECT_EQ(CommandBar_AddBitmap(bar, HINST_COMMCTRL, IDB_STD_SMALL_COLOR, 15, 16, 16), 0);
        EXPECT_TRUE(CommandBar_AddButtons(bar, 5, kButtons));
        EXPECT_TRUE(CommandBar_AddToolTips(bar, 4, kTips));
        // Adds OK beside the close button. Help is left out, and CaptionButtonsTellTheWindow
        // depends on that.
        EXPECT_TRUE(CommandBar_AddAdornments(bar, CMDBAR_OK, 0));
        return bar;
    }

    HINSTANCE library_ = nullptr;
};

TEST_F(HostCommandBar, ButtonsClickAndKeepTheirStates) {
    NotifyParent parent;
    HWND bar = MakeBar(parent);
    ASSERT_TRUE(host_testing::PressBarButton(bar, kConnect));
    // The whole list is compared, so a second or stray command would fail here as well.
    EXPECT_EQ(parent.commands, (std::vector<std::pair<int, int>>{{kConnect, BN_CLICKED}}));
    SendMessageW(bar, TB_ENABLEBUTTON, kConnect, MAKELONG(FALSE, 0));
    EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONENABLED, kConnect, 0));
    EXPECT_FALSE(host_testing::PressBarButton(bar, kConnect)) << "a disabled button cannot be pressed";
    ASSERT_TRUE(host_testing::PressBarButton(bar, kBold));
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONCHECKED, kBold, 0)) << "a check button checks itself";
    // Italic is checked first so that the group has a button to release when Underline is checked
    // by message rather than by a press.
    ASSERT_TRUE(host_testing::PressBarButton(bar, kItalic));
    SendMessageW(bar, TB_CHECKBUTTON, kUnderline, MAKELONG(TRUE, 0));
    EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONCHECKED, kItalic, 0)) << "one checked button per group";
    EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONCHECKED, kUnderline, 0));
    EXPECT_TRUE(SendMessageW(bar, TB_CHANGEBITMAP, kConnect, MAKELPARAM(STD_DELETE, 0)));
    EXPECT_EQ(SendMessageW(bar, TB_GETBITMAP, kConnect, 0), STD_DELETE);
    // No button has the id 999, so the change must be refused.
    EXPECT_FALSE(SendMessageW(bar, TB_CHANGEBITMAP, 999, 0));
}

TEST_F(HostCommandBar, MenuBarOpensItsPopUpMenus) {
    NotifyParent parent;
    HWND bar = MakeBar(parent);
    HMENU menu = CommandBar_GetMenu(bar, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    // The script gets its choice before the menu opens, so the pop-up finds its answer waiting.
    host_testing::PopupMenuScript script;
    script.Choose(IDM_OPEN);
    ASSERT_TRUE(host_testing::OpenBarMenu(bar, u"File"));
    host_testing::PumpUntilIdle();
    ASSERT_EQ(script.shown().size(), 1u);
    // The pop-up belongs to the bar's parent, which is also where the chosen command must arrive.
    EXPECT_EQ(script.shown()[0].owner, parent.hwnd());
    EXPECT_EQ(parent.commands, (std::vector<std::pair<int, int>>{{IDM_OPEN, 0}}));
    EXPECT_FALSE(host_testing::OpenBarMenu(bar, u"Tools"));
}

TEST_F(HostCommandBar, ToolTipsGoToButtonsOnly) {
    NotifyParent parent;
    HWND bar = MakeBar(parent);
    std::vector<std::u16string> tips;
    for (const host_testing::BarButtonView& b : host_testing::BarButtons(bar)) tips.push_back(b.tool_tip);
    EXPECT_EQ(tips, (std::vector<std::u16string>{u"", u"", u"", u"Connect", u"Bold", u"Italic", u"Underline"}))
        << "two menus and a separator have none";
}

TEST_F(HostCommandBar, CaptionButtonsTellTheWindow) {
    NotifyParent parent;
    HWND bar = MakeBar(parent);
    ASSERT_TRUE(host_testing::PressBarAdornment(bar, host_testing::BarAdornment::kOk));
    // Only the latest command matters here; the stylus test below compares the full list.
    EXPECT_EQ(parent.commands.back(), (std::pair<int, int>{IDOK, BN_CLICKED}));
    EXPECT_FALSE(host_testing::PressBarAdornment(bar, host_testing::BarAdornment::kHelp)) << "not added";
    // The bar is hidden before close is pressed, so the driver's press must work on an invisible
    // bar too.
    EXPECT_TRUE(CommandBar_Show(bar, FALSE));
    EXPECT_FALSE(CommandBar_IsVisible(bar));
    ASSERT_TRUE(host_testing::PressBarAdornment(bar, host_testing::BarAdornment::kClose));
    EXPECT_FALSE(IsWindow(parent.hwnd())) << "close sends WM_CLOSE, which destroys by default";
}

// The stylus on the caption buttons at the bar's right end, right to left:
// close, ok, help, each a square as high as the bar.
TEST_F(HostCommandBar, TheStylusPressesTheCaptionButtons) {
    NotifyParent parent;
    HWND bar = MakeBar(parent);
    const int size = CommandBar_Height(bar);
    RECT client{};
    GetClientRect(bar, &client);
    // With a client width of 240 and a bar 26 high, close covers 214 to 240 and OK 188 to 214, so
    // this taps the middle of OK at 201, 13.
    const POINT ok = host_testing::ScreenPointOf(bar, client.right - size - size / 2, size / 2);
    host_testing::Stylus stylus;
    stylus.Tap(ok.x, ok.y);
    host_testing::PumpUntilIdle();
    EXPECT_EQ(parent.commands, (std::vector<std::pair<int, int>>{{IDOK, BN_CLICKED}}));
    // Close comes last because it destroys the parent, and the bar with it; its middle is at 227,
    // 13 in the same example.
    const POINT close = host_testing::ScreenPointOf(bar, client.right - size / 2, size / 2);
    stylus.Tap(close.x, close.y);
    host_testing::PumpUntilIdle();
    EXPECT_FALSE(IsWindow(parent.hwnd())) << "close sends WM_CLOSE, which destroys by default";
}

// A COLORREF holds red in its low byte, while the captured picture is compared with red on top:
// RGB(0x11, 0x22, 0x33), stored as 0x332211, becomes 0x112233.
uint32_t Sys(int index) {
    const COLORREF c = GetSysColor(index);
    return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
}

// The screen turned once, or several times before anything was painted: the
// bar spans its window's new width, and the top bar, the caption and the
// command bar are painted on the turned screen.
TEST_F(HostCommandBar, TheBarFollowsItsWindowAsTheScreenTurns) {
    host_testing::ScopedScreen screen(240, 320);
    for (int turns : {1, 2, 3, 4}) {
        NotifyParent parent;
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // The caption gives the window a strip above its client area, which the probe at client y
        // -2 reads further down.
        SetWindowLongW(parent.hwnd(), GWL_STYLE, GetWindowLongW(parent.hwnd(), GWL_STYLE) | WS_CAPTION);
        MoveWindow(parent.hwnd(), work.left, work.top, work.right - work.left, work.bottom - work.top, TRUE);
        ShowWindow(parent.hwnd(), SW_SHOW);
        HWND bar = MakeBar(parent);
        host_testing::PumpUntilIdle();
        // Nothing is pumped between the turns, so several of them pile up before the window can
        // paint.
        for (int i = 0; i < turns; ++i) host_testing::RotateScreen();
        host_testing::PumpUntilIdle();
        RECT client{}, across{};
        GetClientRect(parent.hwnd(), &client);
        GetWindowRect(bar, &across);
        // A client rectangle starts at 0, so its right edge is the width.
        EXPECT_EQ(across.right - across.left, client.right) << turns << " turns";
        const host_testing::Picture shown = host_testing::CaptureScreen();
        // A picture of another width would make the pixel probes below meaningless, so the test
        // stops here.
        ASSERT_EQ(shown.width, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_EQ(shown.At(1, 1), Sys(COLOR_ACTIVECAPTION)) << "the top bar, after " << turns << " turns";
        const POINT caption = host_testing::ScreenPointOf(parent.hwnd(), 1, -2);
        EXPECT_EQ(shown.At(caption.x, caption.y), Sys(COLOR_ACTIVECAPTION)) << "the caption, after " << turns;
        // Between the last button and the caption buttons: the bar's face.
        const POINT face = host_testing::ScreenPointOf(bar, client.right - 4 * CommandBar_Height(bar), 3);
        // Four bar heights in from the right clears the two caption squares: at a width of 240 and
        // a height of 26 the probe is at x 136, while OK starts at 188.
        EXPECT_EQ(shown.At(face.x, face.y), Sys(COLOR_BTNFACE)) << "the command bar, after " << turns;
        // An odd number of turns leaves width and height swapped; one more lets the next round
        // start from the same shape.
        if (turns % 2) host_testing::RotateScreen();
    }
}

// The bar spans its window's width at the top, 26 pixels at 96 dots per inch,
// buttons left to right after the menus, at every screen profile.
TEST_F(HostCommandBar, GeometryAtEachScreenProfile) {
    for (const auto& p : host_testing::HandheldScreens()) {
        SCOPED_TRACE(testing::Message() << p.width << "x" << p.height << "@" << p.dpi);
        // The screen is set before the window and bar are made, so both are created at this
        // profile's size and DPI.
        host_testing::ScopedScreen screen(p.width, p.height, p.dpi);
        NotifyParent parent;
        MoveWindow(parent.hwnd(), 0, 0, p.width, p.height, FALSE);
        HWND bar = MakeBar(parent);
        // A whole-number division: 96 gives 1 and 192 gives 2, so the expected sizes hold for
        // profiles at multiples of 96.
        const int scale = p.dpi / 96;
        EXPECT_EQ(CommandBar_Height(bar), 26 * scale);
        RECT r{};
        GetWindowRect(bar, &r);
        EXPECT_EQ(r.right - r.left, p.width);
        EXPECT_EQ(r.bottom - r.top, 26 * scale);
        const std::vector<host_testing::BarButtonView> buttons = host_testing::BarButtons(bar);
        // Two menus, one separator and four buttons; the fixed indexes below need all seven.
        ASSERT_EQ(buttons.size(), 7u);
        // "File" and "View": their titles as measured with 10 pixels around
        // them; then a separator of 6 and buttons of 23.
        const int file = 10 * scale + TitleWidth(u"File");
        const int view = 10 * scale + TitleWidth(u"View");
        EXPECT_EQ(buttons[0].rect.right, file);
        EXPECT_EQ(buttons[1].rect.right, file + view);
        EXPECT_EQ(buttons[3].rect.left, file + view + 6 * scale);
        // Past the menus come the separator and four buttons, 6 + 4 * 23 = 98 pixels at scale 1
        // and 196 at scale 2.
        EXPECT_EQ(buttons[6].rect.right, file + view + (6 + 4 * 23) * scale);
    }
}

// Wide and narrow titles alike: each menu button holds its title, measured
// in the bar's font, with the same margin at every DPI.
TEST_F(HostCommandBar, MenuTitlesFitTheirTextAtEveryProfile) {
    const char16_t* titles[] = {u"WWWW", u"iiii", u"&Tools", u"Connection"};
    for (const auto& p : host_testing::HandheldScreens()) {
        SCOPED_TRACE(testing::Message() << p.width << "x" << p.height << "@" << p.dpi);
        host_testing::ScopedScreen screen(p.width, p.height, p.dpi);
        NotifyParent parent;
        HMENU menu = CreateMenu();
        for (const char16_t* title : titles)
            AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), title);
        HWND bar = CommandBar_Create(library_, parent.hwnd(), 1);
        // With a null instance the name argument carries a menu handle instead of a resource name,
        // hence the cast.
        ASSERT_TRUE(CommandBar_InsertMenubarEx(bar, nullptr, reinterpret_cast<LPWSTR>(menu), 0));
        const std::vector<host_testing::BarButtonView> buttons = host_testing::BarButtons(bar);
        ASSERT_EQ(buttons.size(), 4u);
        const int scale = p.dpi / 96;
        // "&Tools" is measured as "Tools": the ampersand only marks the access key and takes no
        // room in the drawn title.
        const int widths[] = {TitleWidth(u"WWWW"), TitleWidth(u"iiii"), TitleWidth(u"Tools"),
                              TitleWidth(u"Connection")};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(buttons[i].rect.right - buttons[i].rect.left, widths[i] + 10 * scale) << "title " << i;
        // The test built this menu itself, so it destroys it, which also frees the pop-ups
        // attached to it.
        DestroyMenu(menu);
    }
}

}  // namespace
