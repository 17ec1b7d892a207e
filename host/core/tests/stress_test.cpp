// Many threads against the synchronisation objects at once; run under the
// sanitizer build to catch races and lost wake-ups.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(HostCoreStress, SemaphoreProducersAndConsumersLoseNothing) {
    constexpr int kProducers = 8, kConsumers = 8, kEach = 2000;
    // The maximum equals the total number of releases, 8 * 2000 = 16000, so no release can exceed
    // it even if no consumer has run yet.
    HANDLE items = CreateSemaphoreW(nullptr, 0, kProducers * kEach, nullptr);
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> consumed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kConsumers; ++i) {
        threads.emplace_back([&] {
            // When both are signaled the lower index is returned, so stop comes first. That loses
            // no items, because stop is set after the last one has been counted.
            HANDLE h[2] = {stop, items};
            for (;;) {
                DWORD r = WaitForMultipleObjects(2, h, FALSE, INFINITE);
                if (r == WAIT_OBJECT_0) break;
                ASSERT_EQ(r, WAIT_OBJECT_0 + 1);
                ++consumed;
            }
        });
    }
    for (int i = 0; i < kProducers; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < kEach; ++k) ReleaseSemaphore(items, 1, nullptr);
        });
    }
    while (consumed.load() < kProducers * kEach) Sleep(1);
    // A manual-reset event stays set, so this one call releases all the consumers.
    SetEvent(stop);
    for (auto& t : threads) t.join();
    EXPECT_EQ(consumed.load(), kProducers * kEach);
    // The count must be back at zero: a permit left over would mean that a consumer was counted
    // without taking one.
    EXPECT_EQ(WaitForSingleObject(items, 0), WAIT_TIMEOUT);
    CloseHandle(items);
    CloseHandle(stop);
}

// The two threads take strict turns, so each event is clear again before its next SetEvent and no
// two signals merge. A lost wake-up shows as a hang, since both waits are INFINITE.
TEST(HostCoreStress, AutoResetPingPongNeverLosesASignal) {
    constexpr int kRounds = 5000;
    HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::thread other([&] {
        for (int i = 0; i < kRounds; ++i) {
            ASSERT_EQ(WaitForSingleObject(ping, INFINITE), WAIT_OBJECT_0);
            SetEvent(pong);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        SetEvent(ping);
        ASSERT_EQ(WaitForSingleObject(pong, INFINITE), WAIT_OBJECT_0);
    }
    other.join();
    CloseHandle(ping);
    CloseHandle(pong);
}

TEST(HostCoreStress, CriticalSectionAndMutexProtectCounters) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
    // Plain integers on purpose: if either lock let two threads in at once, increments could be
    // lost and the totals would fall short of 16 * 1000. Each counter has its own lock, and the
    // two are not held together.
    long cs_counter = 0, mutex_counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < 1000; ++k) {
                EnterCriticalSection(&cs);
                ++cs_counter;
                LeaveCriticalSection(&cs);
                WaitForSingleObject(m, INFINITE);
                ++mutex_counter;
                ReleaseMutex(m);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(cs_counter, 16000);
    EXPECT_EQ(mutex_counter, 16000);
    // The section and the mutex are released after the joins, when no thread can still be using
    // them.
    DeleteCriticalSection(&cs);
    CloseHandle(m);
}

// Puts the handle table under load with 16 * 500 = 8000 create, wait and close rounds. Each event
// starts signaled, so the zero-timeout wait must succeed at once. A wait or close that fails would
// show that threads had disturbed each other's handles.
TEST(HostCoreStress, HandlesCreatedAndClosedConcurrently) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i) {
        threads.emplace_back([] {
            for (int k = 0; k < 500; ++k) {
                HANDLE e = CreateEventW(nullptr, FALSE, TRUE, nullptr);
                ASSERT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
                ASSERT_TRUE(CloseHandle(e));
            }
        });
    }
    for (auto& t : threads) t.join();
}

}  // namespace
