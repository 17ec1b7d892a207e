// The injectable device clock.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "core/clock.h"
#include "core/dispatcher.h"
#include "host_testing/device.h"

namespace {

TEST(HostCoreClock, ManualClockMovesOnlyWhenAdvanced) {
    host_testing::ManualClock clock;
    DWORD start = GetTickCount();
    // Real time passes here, to show that it does not leak into the manual clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(GetTickCount(), start);
    clock.Advance(1500);
    EXPECT_EQ(GetTickCount() - start, 1500u);
}

TEST(HostCoreClock, TickCountWrapsAtTwoToThe32) {
    host_testing::ManualClock clock;
    // Clears the offset first, so base and the offset worked out from it start from a known state.
    // With base 1000 the new offset is 0xFFFFFFF6 - 1000, and the mask keeps it within 32 bits if
    // base is the larger.
    host::Clock::SetTickOffset(0);
    uint64_t base = host::Clock::NowMs();
    // Ten milliseconds before the 32-bit tick count wraps.
    host::Clock::SetTickOffset((0xFFFFFFF6ull - (base & 0xFFFFFFFFull)) & 0xFFFFFFFFull);
    DWORD before = GetTickCount();
    EXPECT_EQ(before, 0xFFFFFFF6u);
    clock.Advance(20);
    DWORD after = GetTickCount();
    // 0xFFFFFFF6 + 20 is 2^32 + 10, which leaves 10 in 32 bits.
    EXPECT_EQ(after, 10u);
    EXPECT_EQ(after - before, 20u) << "unsigned differences survive the wrap";
    // The offset is static state and would carry over into later tests.
    host::Clock::SetTickOffset(0);
}

TEST(HostCoreClock, SleepFollowsManualTime) {
    host_testing::ManualClock clock;
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        Sleep(3000);
        woke = true;
    });
    // The clock may move only once the sleeper is registered. If it moved earlier, Sleep would
    // count its 3000 ms from the advanced time and the join would hang.
    ASSERT_TRUE(host_testing::WaitUntil([] { return host::Dispatcher::TimedWaiterCount() == 1; }));
    EXPECT_FALSE(woke);
    clock.Advance(3000);
    sleeper.join();
    EXPECT_TRUE(woke);
}

TEST(HostCoreClock, SteppingWhileTheWaiterIsBlockedEndsExactlyAtItsDeadline) {
    // Each step waits until the sleeper has seen the last one and blocked
    // again, so however slowly it runs, the clock never passes its deadline.
    host_testing::ManualClock clock;
    const DWORD start = GetTickCount();
    std::atomic<DWORD> woke_at{0};
    std::thread sleeper([&] {
        Sleep(100);
        woke_at = GetTickCount();
    });
    bool woke = clock.AdvanceUntil([&] { return woke_at.load() != 0; });
    // If stepping gave up, this carries the clock past the deadline so the join can return and the
    // failure is reported.
    if (!woke) clock.Advance(100);
    sleeper.join();
    ASSERT_TRUE(woke);
    EXPECT_EQ(woke_at.load() - start, 100u);
    EXPECT_EQ(GetTickCount() - start, 100u) << "no step after the sleeper left its wait";
}

TEST(HostCoreClock, ScaledClockShortensTimedWaits) {
    host_testing::ScaledClock clock(100.0);
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    auto start = std::chrono::steady_clock::now();
    DWORD t0 = GetTickCount();
    // 11000 device milliseconds at 100 times speed take about 110 ms of real time. The 5 second
    // bound below leaves room for a slow machine yet fails an unscaled wait.
    EXPECT_EQ(WaitForSingleObject(e, 11000), WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount() - t0, 11000u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    CloseHandle(e);
}

TEST(HostCoreClock, LongTimeoutOnASlowedClockKeepsAFutureDeadline) {
    host_testing::ScaledClock clock(1e-6);
    // At this rate 1000 ms becomes about 11.6 real days. 0xFFFFFFFE, the longest timeout below
    // INFINITE, becomes about 4.3e21 ns, more than a signed 64-bit count holds, so a conversion
    // that wrapped could land in the past.
    for (DWORD timeout : {DWORD{1000}, DWORD{0xFFFFFFFE}}) {
        SCOPED_TRACE(timeout);
        auto deadline = host::Clock::RealDeadlineFor(host::Clock::NowMs() + timeout);
        EXPECT_GT(deadline, std::chrono::steady_clock::now() + std::chrono::hours(24));
    }
}

}  // namespace
