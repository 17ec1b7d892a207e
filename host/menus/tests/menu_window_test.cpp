// The menu window by keys: Up and Down move over the items that
// can be chosen (round the ends, past separators and grayed items), Right
// and Enter open a pop-up menu, Left and Escape close one level, Enter
// chooses, a mnemonic chooses its item; in a command bar's menu Left and
// Right at the top level move along the bar.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <sstream>
#include <string>

#include "host_testing/common_controls_driver.h"
#include "host_testing/screen_driver.h"
#include "host_testing/window_driver.h"
#include "menus/menu_window.h"
#include "window/input_hooks.h"

namespace {

// What the program's window heard: menus opened, the last command.
struct Heard {
    std::mutex lock;
    std::condition_variable changed;
    int menus_opened = 0;
    int command = 0;
};
Heard& TheHeard() {
    static Heard heard;
    return heard;
}

LRESULT CALLBACK Plain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITMENUPOPUP || msg == WM_COMMAND) {
        Heard& heard = TheHeard();
        std::lock_guard<std::mutex> hold(heard.lock);
        if (msg == WM_INITMENUPOPUP) ++heard.menus_opened;
        if (msg == WM_COMMAND) heard.command = LOWORD(wParam);
        heard.changed.notify_all();
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// "down up left right enter esc" are keys, "'x" types the character x.
void PostKeys(HWND menu, const std::string& keys) {
    static const struct {
        const char* word;
        WPARAM vk;
    } kKeys[] = {{"down", VK_DOWN},   {"up", VK_UP},        {"left", VK_LEFT},
                 {"right", VK_RIGHT}, {"enter", VK_RETURN}, {"esc", VK_ESCAPE}};
    std::istringstream words(keys);
    std::string word;
    while (words >> word) {
        if (word[0] == '\'') {
            PostMessageW(menu, WM_CHAR, static_cast<WPARAM>(word[1]), 1);
            continue;
        }
        bool known = false;
        for (const auto& k : kKeys) {
            if (word != k.word) continue;
            PostMessageW(menu, WM_KEYDOWN, k.vk, 1);
            PostMessageW(menu, WM_KEYUP, k.vk, static_cast<LPARAM>(0xC0000001u));
            known = true;
        }
        EXPECT_TRUE(known) << word;
    }
}

class HostMenuWindow : public ::testing::Test {
protected:
    void SetUp() override {
        host::SetPopupMenuHandler(host::ChooseFromMenuWindow);
        ui_.Run([&] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Plain;
            wc.lpszClassName = u"MenuWindowTestWindow";
            RegisterClassW(&wc);
            top_ = CreateWindowExW(0, u"MenuWindowTestWindow", u"top", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr,
                                   nullptr, nullptr, nullptr);
            HMENU more = CreatePopupMenu();
            AppendMenuW(more, MF_STRING, 21, u"&Deeper");
            AppendMenuW(more, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(more, MF_STRING, 22, u"D&eepest");
            menu_ = CreatePopupMenu();
            AppendMenuW(menu_, MF_STRING, 11, u"&Open");
            AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu_, MF_STRING | MF_GRAYED, 12, u"&Grayed");
            AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"&More");
            AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu_, MF_STRING, 15, u"&Last && least");
        });
    }
    void TearDown() override {
        ui_.Run([&] {
            DestroyMenu(menu_);
            DestroyWindow(top_);
        });
        host::SetPopupMenuHandler(nullptr);
    }

    // Opens the menu at (20, 60) on the program's thread, types `keys` into
    // it, and gives what it answered (0 for a hang, reported).
    int Answer(const std::string& keys) {
        auto answer = std::make_shared<std::promise<int>>();
        ui_.Start([&, answer] {
            answer->set_value(TrackPopupMenuEx(menu_, TPM_RETURNCMD | TPM_LEFTALIGN, 20, 60, top_, nullptr));
        });
        ui_.WaitIdle();
        HWND shown = host::WindowAtScreenPoint(POINT{22, 62});
        EXPECT_NE(shown, top_);
        PostKeys(shown, keys);
        std::future<int> got = answer->get_future();
        if (got.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the menu stayed open after: " << keys;
            PostKeys(shown, "esc esc esc");
            return got.get();
        }
        return got.get();
    }

    host_testing::ScopedScreen screen_{240, 320};
    host_testing::UiThread ui_{u"menuwindowtest.exe"};
    HWND top_ = nullptr;
    HMENU menu_ = nullptr;
};

TEST_F(HostMenuWindow, KeysMoveOverTheItemsAndChooseOrDismiss) {
    const struct {
        const char* keys;
        int chosen;
    } kCases[] = {
        {"down enter", 11},                       // the first item
        {"up enter", 15},                         // from none up: the last
        {"down up enter", 15},                    // round the top
        {"down down enter enter", 21},            // past the separator and the grayed item into More
        {"down down down enter", 15},             // past the separator before the last
        {"down down down down enter", 11},        // round the bottom
        {"down down right down enter", 22},       // Right opens More; Down passes its separator
        {"down down right left down enter", 15},  // Left closes More, leaving it lit
        {"down down right esc up enter", 11},     // Escape closes one level only
        {"down down right esc esc", 0},           // and the menu at the top
        {"down right left enter", 11},            // no bar: Right and Left at the top do nothing
        {"enter esc", 0},                         // Enter with nothing lit does nothing
        {"esc", 0},
        {"'l", 15},        // the mnemonic chooses
        {"'M 'e", 22},     // in any case, and opens a pop-up menu
        {"'g esc", 0},     // a grayed item's mnemonic does nothing
        {"'x 'a esc", 0},  // nor a character no item has
    };
    for (const auto& c : kCases) EXPECT_EQ(Answer(c.keys), c.chosen) << c.keys;
}

// A command bar with three menus: Left and Right at a menu's top level open
// the neighbouring menu (round the ends) with its first item lit.
TEST_F(HostMenuWindow, LeftAndRightMoveAlongACommandBar) {
    HWND bar = ui_.Call([&] {
        HMENU file = CreatePopupMenu();
        AppendMenuW(file, MF_STRING, 31, u"&New");
        HMENU view = CreatePopupMenu();
        AppendMenuW(view, MF_STRING, 41, u"&Zoom");
        HMENU tools = CreatePopupMenu();
        AppendMenuW(tools, MF_STRING, 51, u"&Options");
        HMENU bar_menu = CreateMenu();
        AppendMenuW(bar_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
        AppendMenuW(bar_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(view), u"&View");
        AppendMenuW(bar_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(tools), u"&Tools");
        HWND b = CommandBar_Create(nullptr, top_, 1);
        CommandBar_InsertMenubarEx(b, nullptr, reinterpret_cast<LPWSTR>(bar_menu), 0);
        return b;
    });
    ASSERT_NE(bar, nullptr);
    const struct {
        const char* keys;
        int chosen;
    } kCases[] = {
        {"right down enter", 41},        // File, then View
        {"right right down enter", 51},  // then Tools
        {"left down enter", 51},         // round the start
        {"right right right enter", 31},
        {"down right enter", 41},  // Right on an item without a pop-up menu moves on too
        {"right esc", 0},          // Escape closes the menu moved to
    };
    Heard& heard = TheHeard();
    // Waits until `n` menus were opened in all (each right or left opens one).
    auto wait_for_menus = [&](int n) {
        std::unique_lock<std::mutex> hold(heard.lock);
        return heard.changed.wait_for(hold, std::chrono::seconds(20), [&] { return heard.menus_opened >= n; });
    };
    for (const auto& c : kCases) {
        int opened = 0;
        {
            std::lock_guard<std::mutex> hold(heard.lock);
            opened = heard.menus_opened;
            heard.command = 0;
        }
        auto answer = std::make_shared<std::promise<void>>();
        ui_.Start([answer, bar] {
            host_testing::OpenBarMenu(bar, u"File");
            answer->set_value();
        });
        ASSERT_TRUE(wait_for_menus(++opened)) << c.keys;
        // Keys go to whichever menu has the focus; a menu moved to opens anew.
        std::istringstream words(c.keys);
        std::string word;
        while (words >> word) {
            HWND shown = ui_.Call([] { return GetFocus(); });
            ASSERT_NE(shown, top_) << c.keys;
            PostKeys(shown, word);
            if (word == "right" || word == "left") {
                ASSERT_TRUE(wait_for_menus(++opened)) << c.keys;
            }
        }
        std::future<void> done = answer->get_future();
        ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready) << c.keys;
        ui_.WaitIdle();  // the command posted reaches the window
        std::lock_guard<std::mutex> hold(heard.lock);
        EXPECT_EQ(heard.command, c.chosen) << c.keys;
    }
}

}  // namespace
