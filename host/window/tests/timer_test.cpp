// Timers on the device clock, including from nested message loops.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "host_testing/device.h"
#include "host_testing/window_driver.h"
#include "test_window.h"

namespace {

using host_testing::ManualClock;
using host_testing::PumpUntilIdle;
using host_window_test::DrainQueue;
using host_window_test::Handler;
using host_window_test::MakeWindow;
using host_window_test::ScopedWindow;

// A timer procedure has no parameter for the caller's data, so the ids go to a global. It must be
// cleared before each use, or ids from an earlier step would be counted.
std::vector<UINT_PTR> g_proc_ids;
void CALLBACK RecordTimer(HWND, UINT message, UINT_PTR id, DWORD) {
    if (message == WM_TIMER) g_proc_ids.push_back(id);
}

// Time moves only through Advance, so each tick can be placed exactly: none at 199, the first at
// 200, and one more after a jump of 1000 that spans five periods.
TEST(HostWindowTimer, AWindowTimerFiresWhenTheClockReachesItAndStopsWhenKilled) {
    ManualClock clock;
    DrainQueue();
    std::vector<WPARAM> ticks;
    Handler h = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER) ticks.push_back(w);
        return std::nullopt;
    };
    ScopedWindow w(MakeWindow(&h));
    EXPECT_EQ(SetTimer(w, 17, 200, nullptr), 17u);
    clock.Advance(199);
    PumpUntilIdle();
    EXPECT_TRUE(ticks.empty());
    clock.Advance(1);
    PumpUntilIdle();
    EXPECT_EQ(ticks, std::vector<WPARAM>{17});
    clock.Advance(1000);
    PumpUntilIdle();
    EXPECT_EQ(ticks.size(), 2u) << "expirations missed while busy collapse into one";
    // Restarted at 1200 with a period of 500, the timer is next due at 1700. The old period would
    // have fired at 1400, which the first check after this rules out.
    EXPECT_EQ(SetTimer(w, 17, 500, nullptr), 17u) << "setting it again restarts it";
    clock.Advance(200);
    PumpUntilIdle();
    EXPECT_EQ(ticks.size(), 2u);
    clock.Advance(300);
    PumpUntilIdle();
    EXPECT_EQ(ticks.size(), 3u);
    EXPECT_TRUE(KillTimer(w, 17));
    clock.Advance(5000);
    PumpUntilIdle();
    EXPECT_EQ(ticks.size(), 3u);
    SetLastError(0);
    EXPECT_FALSE(KillTimer(w, 17));
}

TEST(HostWindowTimer, TimerProceduresRunFromDispatchMessage) {
    ManualClock clock;
    DrainQueue();
    g_proc_ids.clear();
    int window_ticks = 0;
    Handler h = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER) ++window_ticks;
        return std::nullopt;
    };
    ScopedWindow w(MakeWindow(&h));
    // Without a window the id passed in is ignored and a new one is returned. That returned id is
    // what the procedure receives and what KillTimer needs.
    UINT_PTR thread_timer = SetTimer(nullptr, 0, 100, RecordTimer);
    ASSERT_NE(thread_timer, 0u);
    ASSERT_NE(SetTimer(w, 3, 100, RecordTimer), 0u);
    clock.Advance(100);
    PumpUntilIdle();
    // Both timers are due at the same moment and the test requires no order between them, so both
    // lists are sorted first.
    std::sort(g_proc_ids.begin(), g_proc_ids.end());
    std::vector<UINT_PTR> expected{3, thread_timer};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(g_proc_ids, expected);
    EXPECT_EQ(window_ticks, 0) << "a timer with a procedure does not reach the window procedure";
    EXPECT_TRUE(KillTimer(nullptr, thread_timer));
    EXPECT_TRUE(KillTimer(w, 3));

    // A forged WM_TIMER naming a procedure that no timer has calls nothing.
    g_proc_ids.clear();
    // Both timers have been killed by now, so the procedure in lParam matches none and must not be
    // called.
    PostMessageW(w, WM_TIMER, 3, reinterpret_cast<LPARAM>(&RecordTimer));
    PumpUntilIdle();
    EXPECT_TRUE(g_proc_ids.empty());
}

TEST(HostWindowTimer, TimersAreDispatchedFromNestedLoopsDrivenByTheClock) {
    ManualClock clock;
    // The window thread runs a modal loop (as a dialog or message box does)
    // inside a message handler; its timers keep ticking there.
    std::atomic<int> ticks{0};
    std::atomic<bool> in_modal{false};
    Handler h = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER) {
            // The third tick ends the modal loop from inside it, through a message posted to the
            // same queue.
            if (++ticks == 3) PostMessageW(hwnd, WM_USER + 1, 0, 0);
            return 0;
        }
        if (m == WM_USER) {
            in_modal = true;
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0)) {
                // Leaves before dispatching, so this message does not reach the handler again.
                if (msg.message == WM_USER + 1) break;
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            in_modal = false;
            return 1;
        }
        return std::nullopt;
    };
    host_testing::UiThread ui;
    HWND w = ui.Call([&] {
        HWND hwnd = MakeWindow(&h);
        SetTimer(hwnd, 1, 1000, nullptr);
        return hwnd;
    });
    // Posted and not sent: a send would block this thread until the modal loop ends, and this
    // thread has to move the clock.
    ASSERT_TRUE(PostMessageW(w, WM_USER, 0, 0));
    ASSERT_TRUE(host_testing::WaitUntil([&] { return in_modal.load(); }));
    // Moves one period at a time and waits for its tick. A single jump of 3000 would collapse into
    // one tick, and the loop would never see its third.
    for (int i = 1; i <= 3; ++i) {
        clock.Advance(1000);
        ASSERT_TRUE(host_testing::WaitUntil([&] { return ticks.load() >= i; })) << "tick " << i;
    }
    ASSERT_TRUE(host_testing::WaitUntil([&] { return !in_modal.load(); }));
    EXPECT_EQ(ticks.load(), 3);
    ui.Run([&] { DestroyWindow(w); });
}

TEST(HostWindowTimer, MsgWaitWakesForADueTimer) {
    ManualClock clock;
    DrainQueue();
    ScopedWindow w(MakeWindow());
    SetTimer(w, 1, 50, nullptr);
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The event is never set and the timeout is 0, so this only asks whether input is waiting.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &e, 0, QS_ALLINPUT, 0), WAIT_TIMEOUT);
    clock.Advance(50);
    // One past the last handle index means message input; with one handle that is WAIT_OBJECT_0 +
    // 1.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &e, 0, QS_ALLINPUT, 0), WAIT_OBJECT_0 + 1);
    EXPECT_NE(GetQueueStatus(QS_TIMER) & QS_TIMER, 0u);
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &e, 0, QS_POSTMESSAGE, 0), WAIT_TIMEOUT)
        << "timers count only when asked for";
    KillTimer(w, 1);
    CloseHandle(e);
}

}  // namespace
