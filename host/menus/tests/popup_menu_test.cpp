// TrackPopupMenuEx answered by the test script.
#include <gtest/gtest.h>
#include <windows.h>

#include "host_testing/menu_script.h"
#include "host_testing/window_driver.h"
#include "test_window.h"

using host_window_test::MakeWindow;
using host_window_test::ScopedWindow;

namespace {

// Tests the tracking calls with a script in place of a person. The fixture builds a menu that has
// an enabled item, a grayed one, an enabled pop-up menu and a grayed pop-up menu, so an answer can
// be reachable or not in several ways. Each test opens it for an owner window and checks the
// return value, and where a message log is kept, also the WM_COMMAND messages that arrive.
class HostMenusPopup : public ::testing::Test {
protected:
    void SetUp() override {
        menu_ = CreatePopupMenu();
        HMENU more = CreatePopupMenu();
        AppendMenuW(menu_, MF_STRING, 10, u"Ten");
        AppendMenuW(menu_, MF_STRING | MF_GRAYED, 20, u"Twenty");
        AppendMenuW(more, MF_STRING, 31, u"Thirty-one");
        AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More");
        // Forty-one is itself enabled; only the grayed item in front of it makes it unreachable.
        HMENU off = CreatePopupMenu();
        AppendMenuW(off, MF_STRING, 41, u"Forty-one");
        AppendMenuW(menu_, MF_POPUP | MF_GRAYED, reinterpret_cast<UINT_PTR>(off), u"Off");
    }
    void TearDown() override { DestroyMenu(menu_); }

    // WM_COMMAND ids the window received.
    std::vector<WPARAM> Commands(const host_testing::MessageLog& log, HWND hwnd) {
        std::vector<WPARAM> out;
        for (const auto& e : log.entries())
            if (e.hwnd == hwnd && e.message == WM_COMMAND) out.push_back(e.wParam);
        return out;
    }

    HMENU menu_ = nullptr;
};

TEST_F(HostMenusPopup, ReturnsTheChosenCommandOrZero) {
    ScopedWindow owner(MakeWindow());
    host_testing::PopupMenuScript script;
    struct Case {
        UINT answer;
        BOOL result;
    } cases[] = {
        {10, 10}, {31, 31}, {0, 0}, {20, 0},  // grayed
        {41, 0},                              // behind a grayed pop-up item
        {99, 0},                              // no such command
    };
    // Answers are queued up front and used one per menu, in the same order as the calls below.
    for (const auto& c : cases) script.Choose(c.answer);
    host_testing::MessageLog log;
    for (const auto& c : cases)
        EXPECT_EQ(TrackPopupMenuEx(menu_, TPM_RETURNCMD, 5, 6, owner, nullptr), c.result) << c.answer;
    // Pumping first matters: a command posted by mistake would still be in the queue, and the
    // emptiness check would miss it.
    host_testing::PumpUntilIdle();
    EXPECT_TRUE(Commands(log, owner).empty());
    auto shown = script.shown();
    // The menu was shown for the refused answers too, since an answer is judged only after it is
    // given.
    ASSERT_EQ(shown.size(), std::size(cases));
    EXPECT_EQ(shown[0].owner, owner.get());
    EXPECT_EQ(shown[0].at.x, 5);
    // Only top-level items count here; Thirty-one and Forty-one sit under their own items.
    EXPECT_EQ(shown[0].items.size(), 4u);
    EXPECT_EQ(log.Messages(owner).front(), static_cast<UINT>(WM_INITMENUPOPUP));
}

TEST_F(HostMenusPopup, PostsTheCommandWithoutReturnCmd) {
    ScopedWindow owner(MakeWindow());
    host_testing::PopupMenuScript script;
    script.Choose(31);
    script.Dismiss();
    host_testing::MessageLog log;
    EXPECT_TRUE(TrackPopupMenuEx(menu_, TPM_LEFTALIGN, 0, 0, owner, nullptr));
    EXPECT_FALSE(TrackPopupMenuEx(menu_, TPM_LEFTALIGN, 0, 0, owner, nullptr));
    EXPECT_FALSE(TrackPopupMenu(menu_, 0, 0, 0, 0, owner, nullptr));  // the script ran out: dismissed
    host_testing::PumpUntilIdle();
    // Three menus were opened but only the chosen one posts, with 0 in the high word.
    EXPECT_EQ(Commands(log, owner), std::vector<WPARAM>{MAKEWPARAM(31, 0)});
}

TEST_F(HostMenusPopup, WithoutAScriptEveryMenuIsDismissed) {
    ScopedWindow owner(MakeWindow());
    EXPECT_EQ(TrackPopupMenuEx(menu_, TPM_RETURNCMD, 0, 0, owner, nullptr), 0);
    EXPECT_FALSE(TrackPopupMenuEx(reinterpret_cast<HMENU>(0x4444), TPM_RETURNCMD, 0, 0, owner, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    // A dismissed menu and a failed call both return 0 here, so the last error is what tells them
    // apart.
    EXPECT_FALSE(TrackPopupMenuEx(menu_, TPM_RETURNCMD, 0, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
