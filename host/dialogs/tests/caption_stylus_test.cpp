// The caption buttons under the stylus, as a person taps them: ok, close and
// help on a dialog's caption, and a full-screen dialog's ok on the top bar. A
// button acts when the stylus lifts on it; lifted elsewhere, nothing happens.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <vector>

#include "host_testing/screen_driver.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/window_driver.h"
#include "window/caption_buttons.h"

namespace {

using host::CaptionButton;
using host_testing::DialogRig;
using host_testing::DialogTemplateWriter;

// The middle of a button as the window shows it now, on the screen.
std::optional<POINT> Middle(HWND hwnd, CaptionButton which, bool on_top_bar) {
    // The top bar shows no close button.
    const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & (on_top_bar ? ~WS_SYSMENU : ~0u);
    const DWORD ex_style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE));
    RECT window{};
    GetWindowRect(hwnd, &window);
    RECT bar = on_top_bar
                   ? host::TopBarRect()
                   : host::CaptionRect(SIZE{window.right - window.left, window.bottom - window.top}, style, ex_style);
    if (!on_top_bar) OffsetRect(&bar, window.left, window.top);
    for (const host::CaptionButtonBox& b : host::CaptionButtonBoxes(bar, style, ex_style))
        if (b.button == which) return POINT{(b.box.left + b.box.right) / 2, (b.box.top + b.box.bottom) / 2};
    return std::nullopt;
}

// What the dialog procedure heard: WM_COMMAND ids, and -1 for WM_HELP.
std::vector<int> Heard(const DialogRig& rig) {
    std::vector<int> heard;
    for (const DialogRig::Note& n : rig.notes()) {
        if (n.message == WM_COMMAND) heard.push_back(LOWORD(n.wParam));
        if (n.message == WM_HELP) heard.push_back(-1);
    }
    return heard;
}

struct Case {
    const char* name;
    CaptionButton down;
    CaptionButton up;  // where the stylus lifts
    std::vector<int> heard;
};

TEST(HostDialogCaptionStylus, ATapOnACaptionButtonSendsItsMessage) {
    host_testing::ScopedScreen screen(240, 320);
    const Case kCases[] = {
        {"ok", CaptionButton::kOk, CaptionButton::kOk, {IDOK}},
        {"close is cancel", CaptionButton::kClose, CaptionButton::kClose, {IDCANCEL}},
        {"help", CaptionButton::kHelp, CaptionButton::kHelp, {-1}},
        {"lifted on another button", CaptionButton::kOk, CaptionButton::kClose, {}},
    };
    for (const Case& c : kCases) {
        DialogTemplateWriter w(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, WS_EX_CAPTIONOKBTN | WS_EX_CONTEXTHELP,
                               10, 10, 120, 80, u"Caption");
        DialogRig rig(w);
        const auto down = Middle(rig.dialog(), c.down, false);
        const auto up = Middle(rig.dialog(), c.up, false);
        ASSERT_TRUE(down && up) << c.name;
        host_testing::Stylus stylus;
        stylus.Down(down->x, down->y);
        stylus.Up(up->x, up->y);
        host_testing::PumpUntilIdle();
        EXPECT_EQ(Heard(rig), c.heard) << c.name;
    }
}

TEST(HostDialogCaptionStylus, ACaptionWithoutButtonsTakesTapsAsBefore) {
    host_testing::ScopedScreen screen(240, 320);
    DialogRig rig(DialogTemplateWriter(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 10, 10, 120, 80, u"Plain"));
    EXPECT_FALSE(Middle(rig.dialog(), CaptionButton::kClose, false)) << "no WS_SYSMENU, no close button";
    RECT window{};
    GetWindowRect(rig.dialog(), &window);
    host_testing::Stylus stylus;
    stylus.Tap(window.right - 6, window.top + GetSystemMetrics(SM_CYCAPTION) / 2);
    host_testing::PumpUntilIdle();
    EXPECT_TRUE(Heard(rig).empty());
}

// A full-screen dialog has no caption: its ok lies on the top bar, where the
// title of the window in front shows; the top bar has no close button.
TEST(HostDialogCaptionStylus, AFullScreenDialogsOkLiesOnTheTopBar) {
    host_testing::ScopedScreen screen(240, 320);
    DialogRig rig(
        DialogTemplateWriter(WS_POPUP | WS_SYSMENU | WS_VISIBLE, WS_EX_CAPTIONOKBTN, 0, 0, 160, 200, u"Full screen"));
    SetForegroundWindow(rig.dialog());
    ASSERT_EQ(host::TopBarWindow(), rig.dialog());
    const RECT bar = host::TopBarRect();
    ASSERT_GT(bar.bottom, 0);
    const auto ok = Middle(rig.dialog(), CaptionButton::kOk, true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(host::CaptionButtonAt(rig.dialog(), POINT{bar.right - 2, bar.bottom / 2}), std::nullopt)
        << "the close button's place is empty";
    host_testing::Stylus stylus;
    stylus.Tap(ok->x, ok->y);
    host_testing::PumpUntilIdle();
    EXPECT_EQ(Heard(rig), std::vector<int>{IDOK});
}

}  // namespace
