// Modal loops: the result, the owner disabled meanwhile, three loops nested
// with timers and another thread's sends served from the innermost, and
// WM_QUIT ending every loop it passes through.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <map>

#include "host_testing/device.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/window_driver.h"

namespace {

using host_testing::DialogScript;
using host_testing::DialogTemplate;
using host_testing::DialogTemplateWriter;
using host_testing::FindDialog;
using host_testing::kButtonClass;

constexpr UINT kPing = WM_USER + 1;
// Both timers arrive as WM_TIMER at the same procedure, so the ids must differ for LevelProc to
// tell them apart.
constexpr UINT_PTR kOpenNext = 1;
constexpr UINT_PTR kTick = 2;

// Builds the dialog for one level. The title, such as "Level2" for 2, is what scripts and
// FindDialog look it up by; the level must be a single digit, since it is added to the character
// '0'.
DialogTemplate LevelTemplate(int level) {
    std::u16string title = u"Level" + std::u16string(1, static_cast<char16_t>(u'0' + level));
    DialogTemplateWriter w(WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 60, title);
    w.Add(kButtonClass, u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 40, 40, 14);
    return DialogTemplate(w);
}

// What the dialogs report, keyed by level. The result of level n is written by level n - 1, which
// opened it; level 1 returns its own to the test.
struct Nest {
    std::map<int, INT_PTR> results;
    std::map<int, int> ticks;
    std::map<int, DWORD> ping_threads;
};
// LevelProc's way to the test's local Nest. It must be set before a dialog that opens another,
// ticks or is pinged, and is cleared once the outermost loop has returned.
Nest* g_nest = nullptr;

int LevelOf(HWND hwnd) { return static_cast<int>(GetWindowLongW(hwnd, DWL_USER)); }

// Each level opens the next from its timer, inside its own dispatch.
BOOL CALLBACK LevelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // The level is passed as the creation parameter and kept in the window, since one
            // procedure serves all levels at once.
            SetWindowLongW(hwnd, DWL_USER, lParam);
            // Level 3 is the innermost and sets no timer, which ends the chain.
            if (lParam < 3) SetTimer(hwnd, kOpenNext, 100, nullptr);
            return TRUE;
        case WM_TIMER:
            if (wParam == kOpenNext) {
                // Killed first, because the nested loop below goes on dispatching timers and would
                // otherwise open the same level again.
                KillTimer(hwnd, kOpenNext);
                const int next = LevelOf(hwnd) + 1;
                DialogTemplate tmpl = LevelTemplate(next);
                // Does not return until the next level ends, so this WM_TIMER stays on the stack
                // meanwhile and this dialog, as the owner, stays disabled.
                g_nest->results[next] = DialogBoxIndirectParamW(nullptr, tmpl.get(), hwnd, LevelProc, next);
            } else if (wParam == kTick) {
                KillTimer(hwnd, kTick);
                g_nest->ticks[LevelOf(hwnd)]++;
            }
            return TRUE;
        case kPing:
            g_nest->ping_threads[LevelOf(hwnd)] = GetCurrentThreadId();
            // A dialog procedure's return value only says that it handled the message; the
            // sender's answer goes through DWL_MSGRESULT. Level 1 answers 100.
            SetWindowLongW(hwnd, DWL_MSGRESULT, LevelOf(hwnd) * 100);
            return TRUE;
        case WM_COMMAND:
            // Packs the button and the level into one result: OK, id 1, on level 3 gives 13, and
            // Cancel, id 2, on level 2 gives 22.
            EndDialog(hwnd, LOWORD(wParam) * 10 + LevelOf(hwnd));
            return TRUE;
        default:
            return FALSE;
    }
}

TEST(HostDialogModal, ThreeNestedLoopsServeTimersAndSendsOfOuterDialogs) {
    host_testing::ManualClock clock;
    host_testing::UiThread other;
    DialogScript script;
    Nest nest;
    g_nest = &nest;
    std::atomic<LRESULT> ping_answer{0};
    // Moving the clock 100 ms makes the kOpenNext timer due, so level 1 opens level 2, which does
    // the same for level 3.
    script.OnDialog(u"Level1", [&](HWND) { clock.Advance(100); });
    script.OnDialog(u"Level2", [&](HWND) { clock.Advance(100); });
    script.OnDialog(u"Level3", [&](HWND d3) {
        HWND d1 = FindDialog(u"Level1");
        HWND d2 = FindDialog(u"Level2");
        EXPECT_FALSE(IsWindowEnabled(d1));
        EXPECT_FALSE(IsWindowEnabled(d2));
        EXPECT_TRUE(IsWindowEnabled(d3));
        // An outer dialog's timer and another thread's send reach it while
        // the innermost loop runs.
        SetTimer(d1, kTick, 50, nullptr);
        clock.Advance(50);
        // SendMessageW blocks the other thread until this one serves it, so it is only started
        // here, and the pump below delivers both the ping and the tick.
        other.Start([&, d1] { ping_answer = SendMessageW(d1, kPing, 0, 0); });
        EXPECT_TRUE(host_testing::PumpUntil([&] { return ping_answer != 0 && nest.ticks[1] == 1; }));
        EXPECT_TRUE(host_testing::Click(GetDlgItem(d3, IDOK)));
    });
    // The second actions for levels 2 and 1 run once the dialog above has ended and their own loop
    // is idle again, so the nest unwinds from the inside out.
    script.OnDialog(u"Level2", [&](HWND d2) { PostMessageW(d2, WM_COMMAND, IDCANCEL, 0); });
    script.OnDialog(u"Level1", [&](HWND d1) {
        EXPECT_TRUE(IsWindowEnabled(d1)) << "enabled again when its dialog ended";
        PostMessageW(d1, WM_COMMAND, IDYES, 0);
    });

    DialogTemplate first = LevelTemplate(1);
    const INT_PTR result = DialogBoxIndirectParamW(nullptr, first.get(), nullptr, LevelProc, 1);
    g_nest = nullptr;
    EXPECT_EQ(result, IDYES * 10 + 1);
    EXPECT_EQ(nest.results[2], IDCANCEL * 10 + 2);
    EXPECT_EQ(nest.results[3], IDOK * 10 + 3);
    EXPECT_EQ(ping_answer.load(), 100);
    EXPECT_EQ(nest.ping_threads[1], GetCurrentThreadId()) << "served on the dialog's thread";
    EXPECT_EQ(script.pending_actions(), 0u);
    EXPECT_EQ(FindDialog(), nullptr) << "every dialog was destroyed";
}

// Ends the dialog before it is ever shown, with the creation parameter as the result.
BOOL CALLBACK EndAtOnceProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) EndDialog(hwnd, lParam);
    return FALSE;
}

TEST(HostDialogModal, EndingDuringInitDialogNeverShowsItOrDisablesTheOwner) {
    DialogTemplateWriter owner_form(WS_POPUP, 0, 0, 0, 50, 50, u"Owner");
    host_testing::DialogRig owner(owner_form);
    DialogScript script;
    DialogTemplate tmpl = LevelTemplate(1);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tmpl.get(), owner.dialog(), EndAtOnceProc, 55), 55);
    EXPECT_TRUE(IsWindowEnabled(owner.dialog()));
    const auto events = script.events();
    // Only two events, and no idle one, show that no loop ran. The end comes before the creation
    // because EndDialog is called from WM_INITDIALOG, while the dialog is still being created.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, host_testing::DialogEvent::kEnded);
    EXPECT_EQ(events[1].event, host_testing::DialogEvent::kCreated);
    // A null template fails with -1; the procedure, which would have given 1, is not run.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, nullptr, EndAtOnceProc, 1), -1);
}

TEST(HostDialogModal, QuitEndsEveryLoopAndIsPostedAgainForTheOutermost) {
    host_testing::ManualClock clock;
    Nest nest;
    g_nest = &nest;
    DialogScript script;
    script.OnDialog(u"Level1", [&](HWND) { clock.Advance(100); });
    // Posted while level 2's loop is innermost. That loop ends with 0 and passes the quit on to
    // level 1's loop, which ends the same way.
    script.OnDialog(u"Level2", [&](HWND) { PostQuitMessage(7); });
    DialogTemplate first = LevelTemplate(1);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, first.get(), nullptr, LevelProc, 1), 0);
    g_nest = nullptr;
    EXPECT_EQ(nest.results[2], 0);
    EXPECT_EQ(FindDialog(), nullptr);
    // The quit must still be in the queue with its code 7, so that the caller's own message loop
    // would end as well.
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST(HostDialogModal, ADialogOnAnotherThreadIsDrivenFromTheTest) {
    host_testing::UiThread ui;
    // Neither a failure, which is -1, nor a button result can be -2, so it stands for a loop that
    // is still running.
    std::atomic<INT_PTR> result{-2};
    ui.Start([&] {
        // Level 3 opens nothing further, so the procedure never touches g_nest, which is null in
        // this test.
        DialogTemplate tmpl = LevelTemplate(3);
        result = DialogBoxIndirectParamW(nullptr, tmpl.get(), nullptr, LevelProc, 3);
    });
    HWND dialog = host_testing::RunUntilDialog(u"Level3");
    ASSERT_NE(dialog, nullptr);
    host_testing::PressDialogKey(dialog, VK_RETURN);
    EXPECT_TRUE(host_testing::RunUntilDialogEnds(dialog));
    EXPECT_TRUE(host_testing::WaitUntil([&] { return result != -2; }));
    EXPECT_EQ(result.load(), IDOK * 10 + 3) << "Enter pressed the default button";
}

}  // namespace
