// Accelerator tables from resources and from ACCEL arrays, and the
// translation of key and character messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <optional>

#include "host_testing/window_driver.h"
#include "sample_ids.h"
#include "test_window.h"

using host_window_test::MakeWindow;
using host_window_test::ScopedWindow;

namespace {

// Checks how key and character messages turn into commands through an accelerator table. The
// fixture loads a table from ResSample.dll for each test, and Translate feeds it one message with
// chosen keys held, reading the outcome from the logged WM_COMMAND as well as from the return
// value. One test runs a list of cases through Translate; the other builds a table from an array
// and uses it before and after its destruction.
class HostMenusAccelerators : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryW(u"ResSample.dll");
        ASSERT_NE(module_, nullptr);
        table_ = LoadAcceleratorsW(module_, MAKEINTRESOURCEW(IDA_MAIN));
        ASSERT_NE(table_, nullptr) << GetLastError();
    }
    void TearDown() override {
        DestroyAcceleratorTable(table_);
        FreeLibrary(module_);
    }

    // The command a message translates to (WM_COMMAND sent at once, with
    // 1 in the high word), or 0 when the message is not consumed.
    int Translate(UINT message, WPARAM key, std::initializer_list<int> held = {}) {
        // The vector keeps each KeyHeld alive until Translate returns, so past the
        // TranslateAcceleratorW call that needs the modifiers down.
        std::vector<std::unique_ptr<host_testing::KeyHeld>> keys;
        for (int vk : held) keys.push_back(std::make_unique<host_testing::KeyHeld>(vk));
        ScopedWindow window(MakeWindow());
        host_testing::MessageLog log;
        MSG msg{window, message, key, 0};
        int consumed = TranslateAcceleratorW(window, table_, &msg);
        for (const auto& e : log.entries()) {
            if (e.message != WM_COMMAND) continue;
            EXPECT_TRUE(consumed);
            EXPECT_EQ(HIWORD(e.wParam), 1);
            return LOWORD(e.wParam);
        }
        // Reached only when no WM_COMMAND was logged, so a result of 0 also vouches that the
        // message was reported as not consumed.
        EXPECT_FALSE(consumed);
        return 0;
    }

    HMODULE module_ = nullptr;
    HACCEL table_ = nullptr;
};

TEST_F(HostMenusAccelerators, TranslatesAsTheTableSays) {
    struct Case {
        const char* what;
        UINT message;
        WPARAM key;
        std::initializer_list<int> held;
        int command;
    } cases[] = {
        {"Ctrl+A", WM_KEYDOWN, 'A', {VK_CONTROL}, IDM_ABOUT},
        {"A alone", WM_KEYDOWN, 'A', {}, 0},
        {"Ctrl+Shift+A", WM_KEYDOWN, 'A', {VK_CONTROL, VK_SHIFT}, 0},
        {"Ctrl+A released", WM_KEYUP, 'A', {VK_CONTROL}, 0},
        {"Ctrl+Q", WM_KEYDOWN, 'Q', {VK_CONTROL}, IDM_QUIT},
        {"F1", WM_KEYDOWN, VK_F1, {}, IDM_F1},
        {"Alt+F1", WM_SYSKEYDOWN, VK_F1, {}, 0},
        {"Shift+Delete", WM_KEYDOWN, VK_DELETE, {VK_SHIFT}, IDM_SHIFT_DEL},
        {"Delete", WM_KEYDOWN, VK_DELETE, {}, 0},
        {"character ^B", WM_CHAR, 2, {}, IDM_BOLD},
        {"character x", WM_CHAR, 'x', {}, IDM_CHAR_X},
        {"character X", WM_CHAR, 'X', {}, 0},
        {"Alt+x", WM_SYSCHAR, 'x', {}, 0},
        {"key x is no character", WM_KEYDOWN, 'X', {}, 0},
    };
    // Modifiers must match exactly: 'A' with Ctrl gives IDM_ABOUT, but with Ctrl and Shift it
    // gives 0.
    for (const auto& c : cases) EXPECT_EQ(Translate(c.message, c.key, c.held), c.command) << c.what;
}

TEST_F(HostMenusAccelerators, TablesFromArraysAndTheirErrors) {
    ACCEL entries[] = {{FVIRTKEY | FALT, 'S', 77}};
    HACCEL table = CreateAcceleratorTableW(entries, 1);
    ASSERT_NE(table, nullptr);
    ScopedWindow window(MakeWindow());
    MSG msg{window, WM_SYSKEYDOWN, 'S', 0};
    EXPECT_EQ(TranslateAcceleratorW(window, table, &msg), 1);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCEL_HANDLE));
    // The same message that gave 1 above now gives 0, because the destroyed handle no longer names
    // a table.
    EXPECT_EQ(TranslateAcceleratorW(window, table, &msg), 0);
    // A table without entries is refused rather than created empty.
    EXPECT_EQ(CreateAcceleratorTableW(entries, 0), nullptr);
    EXPECT_EQ(LoadAcceleratorsW(module_, MAKEINTRESOURCEW(99)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

}  // namespace
