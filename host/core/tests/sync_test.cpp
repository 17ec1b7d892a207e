// Conformance of the kernel's synchronisation objects: each test names the
// documented behaviour it checks.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/dispatcher.h"
#include "core/handles.h"
#include "host_testing/device.h"

namespace {

// Preloaded into the last error or a thread's result before a call, so that a later comparison
// proves the call wrote a value of its own. None of the codes expected in these tests equals it.
constexpr DWORD kSentinel = 0xDEADBEEF;

// Starts `n` threads that each wait on the event `h` and count their
// wake-ups. A test that fails early leaves some blocked: the destructor sets
// the event until every one has returned, so the failure cannot hang.
struct Waiters {
    // Borrowed, not owned: the handle must stay open until the destructor has joined the threads.
    // Hence the tests keep each Waiters in an inner block that ends before CloseHandle.
    HANDLE event;
    size_t count;
    std::vector<std::thread> threads;
    // Rises for whatever result the wait gives, while `woken` counts only WAIT_OBJECT_0. The
    // destructor loops on this one, so a wait that timed out or failed still lets it finish.
    std::atomic<size_t> returned{0};
    std::atomic<int> woken{0};
    // The threads start in the constructor body, when all members are initialised, and they keep
    // `this`, so the object must stay at its address until they are joined.
    Waiters(HANDLE h, size_t n, DWORD timeout = INFINITE) : event(h), count(n) {
        for (size_t i = 0; i < n; ++i) {
            threads.emplace_back([this, timeout] {
                DWORD result = WaitForSingleObject(event, timeout);
                if (result == WAIT_OBJECT_0) ++woken;
                ++returned;
            });
        }
    }
    // Every waiter is blocked in its wait (not merely started), so a pulse
    // or a set from now on reaches all of them.
    bool AllBlocked() const {
        // Equality holds only while no waiter has been released, so call this before the first set
        // or pulse.
        return host_testing::WaitUntil([this] { return host_testing::WaitersOn(event) == count; });
    }
    ~Waiters() {
        // One set is not enough for an auto-reset event, which releases a single thread each time:
        // three blocked threads need at least three sets.
        while (returned < count) {
            SetEvent(event);
            std::this_thread::yield();
        }
        // The threads still touch the members until they end, so they must be joined before the
        // members are destroyed.
        for (auto& t : threads) t.join();
    }
};

// A zero timeout makes each wait a poll that never blocks. A successful poll consumes the signal,
// so one set yields one WAIT_OBJECT_0 and then WAIT_TIMEOUT.
TEST(HostCoreEvent, UnnamedAutoResetReleasesOneWaiterPerSet) {
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "auto-reset event must reset on release";
    {
        Waiters w(e, 3);
        ASSERT_TRUE(w.AllBlocked());
        SetEvent(e);
        // Read straight after SetEvent without polling, so the set itself must take the chosen
        // waiter off the count before that thread runs: 3 blocked minus 1 leaves 2.
        EXPECT_EQ(host_testing::WaitersOn(e), 2u) << "the set was handed to exactly one waiter";
        ASSERT_TRUE(host_testing::WaitUntil([&] { return w.woken == 1; }));
        EXPECT_EQ(host_testing::WaitersOn(e), 2u);
        EXPECT_EQ(w.woken, 1);
        // Two sets in a row must reach two different waiters. Were the second merged into a signal
        // not yet consumed, `woken` would stop at 2 instead of 3.
        SetEvent(e);
        SetEvent(e);
        ASSERT_TRUE(host_testing::WaitUntil([&] { return w.woken == 3; }));
    }
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(e);
}

// One set has to wake all five threads, and the two polls afterwards both succeed because a wait
// does not consume a manual-reset signal; only ResetEvent clears it.
TEST(HostCoreEvent, ManualResetWakesEveryWaiterAndStaysSignaled) {
    HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        Waiters w(e, 5);
        ASSERT_TRUE(w.AllBlocked());
        SetEvent(e);
        ASSERT_TRUE(host_testing::WaitUntil([&] { return w.woken == 5; }));
    }
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    ResetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(e);
}

TEST(HostCoreEvent, PulseWithNoWaiterIsLost) {
    // Both reset modes are tried, because a pulse must leave either kind nonsignaled when nobody
    // is waiting.
    for (BOOL manual : {FALSE, TRUE}) {
        SCOPED_TRACE(manual ? "manual reset" : "auto reset");
        HANDLE e = CreateEventW(nullptr, manual, FALSE, nullptr);
        EXPECT_TRUE(PulseEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        CloseHandle(e);
    }
}

TEST(HostCoreEvent, PulseReleasesCurrentWaitersThenResets) {
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    {
        Waiters w(manual, 4);
        ASSERT_TRUE(w.AllBlocked());
        // The event ends up nonsignaled at once, so only threads already blocked can see the
        // pulse. That is why AllBlocked is asserted first; a thread arriving later would wait
        // forever.
        PulseEvent(manual);
        ASSERT_TRUE(host_testing::WaitUntil([&] { return w.woken == 4; }));
    }
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    CloseHandle(manual);

    HANDLE automatic = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    {
        Waiters w(automatic, 2);
        ASSERT_TRUE(w.AllBlocked());
        PulseEvent(automatic);
        ASSERT_TRUE(host_testing::WaitUntil([&] { return w.woken == 1; }));
        EXPECT_EQ(host_testing::WaitersOn(automatic), 1u) << "an auto-reset pulse releases one waiter";
        EXPECT_EQ(w.woken, 1);
        // Polled while one waiter is still blocked: the timeout shows that the pulse left no
        // signal behind for a later wait.
        EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
        // Releases the second waiter, which the pulse passed over.
        SetEvent(automatic);
    }
    CloseHandle(automatic);
}

// The event is manual-reset, so the poll after EVENT_SET leaves it signaled and the timeout after
// EVENT_RESET is due to the reset alone.
TEST(HostCoreEvent, EventModifyMatchesSetResetPulse) {
    HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_TRUE(EventModify(e, EVENT_SET));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(EventModify(e, EVENT_RESET));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(EventModify(e, EVENT_PULSE));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    SetLastError(kSentinel);
    // A code that is none of the three actions must fail with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(EventModify(e, 99));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(SetEventData(e, 1234));
    EXPECT_EQ(GetEventData(e), 1234u);
    CloseHandle(e);
}

TEST(HostCoreEvent, NamedEventReturnsExistingObjectWithAlreadyExists) {
    SetLastError(kSentinel);
    HANDLE a = CreateEventW(nullptr, TRUE, FALSE, u"HostCoreTest Named");
    ASSERT_NE(a, nullptr);
    // A create that makes a new object has to overwrite the last error with success. Both outcomes
    // return a valid handle, so the last error is the only way to tell a new object from an
    // existing one.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // The flags of a second create are ignored: it is the same manual event.
    HANDLE b = CreateEventW(nullptr, FALSE, TRUE, u"HostCoreTest Named");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Two handles to one object, each needing its own CloseHandle.
    EXPECT_NE(a, b);
    // The second create asked for an initially signaled event, yet the existing object keeps its
    // nonsignaled state.
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    // A second successful poll proves the event is still manual-reset, although the second create
    // asked for auto-reset.
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"HostCoreTest Named");
    EXPECT_NE(opened, nullptr);
    CloseHandle(opened);
    CloseHandle(a);
    CloseHandle(b);
    // The object died with its last handle: a new create makes a new one.
    SetLastError(kSentinel);
    HANDLE c = CreateEventW(nullptr, FALSE, FALSE, u"HostCoreTest Named");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_TIMEOUT);
    CloseHandle(c);
    SetLastError(kSentinel);
    // Closing `c` removed the last handle, so the name is gone and opening it, unlike creating it,
    // cannot bring it back.
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"HostCoreTest Named"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(HostCoreEvent, NameTakenByAnotherTypeFails) {
    // Events and mutexes share one set of names. The mutex handle stays open during the create,
    // since closing it would free the name.
    HANDLE m = CreateMutexW(nullptr, FALSE, u"HostCoreTest Mixed");
    SetLastError(kSentinel);
    EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, u"HostCoreTest Mixed"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(m);
}

TEST(HostCoreWait, ClosedOrInvalidHandleGivesWaitFailed) {
    // Created signaled, so a wait that still reached the object through the closed handle would
    // return WAIT_OBJECT_0 and not WAIT_FAILED.
    HANDLE e = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(e));
    struct Case {
        const char* name;
        HANDLE handle;
    } cases[] = {{"closed", e},
                 {"null", nullptr},
                 {"garbage", reinterpret_cast<HANDLE>(0x7777)},
                 {"misaligned", reinterpret_cast<HANDLE>(0x5)},
                 {"invalid value", INVALID_HANDLE_VALUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.handle == INVALID_HANDLE_VALUE) continue;  // the current-process pseudo handle
        SetLastError(kSentinel);
        EXPECT_EQ(WaitForSingleObject(c.handle, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        // Set again because the failed wait already left ERROR_INVALID_HANDLE, which would satisfy
        // the next check even if CloseHandle wrote nothing.
        SetLastError(kSentinel);
        EXPECT_FALSE(CloseHandle(c.handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(SetEvent(c.handle));
    }
}

TEST(HostCoreWait, MultipleObjectsReportsLowestSignaledIndex) {
    HANDLE h[3];
    // Manual-reset, so an event reported by one wait stays signaled for the next.
    for (auto& x : h) x = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(h[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0 + 2);
    SetEvent(h[1]);
    // Now h[1] and h[2] are both signaled and the lower index wins. INFINITE returns at once
    // because a signal is already there.
    EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    for (auto x : h) CloseHandle(x);
}

TEST(HostCoreWait, MultipleObjectsArgumentErrors) {
    // Signaled from the start, so a bad call that was accepted would show up as WAIT_OBJECT_0
    // instead of blocking or timing out.
    HANDLE e = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
    for (auto& x : many) x = e;
    struct Case {
        const char* name;
        DWORD count;
        const HANDLE* handles;
        BOOL wait_all;
    } cases[] = {{"zero count", 0, many, FALSE},
                 {"too many", MAXIMUM_WAIT_OBJECTS + 1, many, FALSE},
                 {"null array", 1, nullptr, FALSE},
                 {"wait all is not supported", 1, many, TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(kSentinel);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.wait_all, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // Exactly the maximum is accepted, even with the same handle in each slot. It also shows that
    // the rejected calls did not consume the auto-reset signal.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many, FALSE, 0), WAIT_OBJECT_0);
    CloseHandle(e);
}

TEST(HostCoreWait, TimeoutWithManualClockExpiresOnlyWhenAdvanced) {
    // Must exist before the waiter starts, so that the waiter's deadline is taken from this clock
    // and not from real time.
    host_testing::ManualClock clock;
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> result{kSentinel};
    std::thread waiter([&] { result = WaitForSingleObject(e, 500); });
    // Advance only once the waiter has taken its deadline from the clock.
    ASSERT_TRUE(host_testing::WaitUntil([] { return host::Dispatcher::TimedWaiterCount() == 1; }));
    // One short of the 500 timeout, so the waiter has to look at the clock and go back to waiting.
    clock.Advance(499);
    // Counted again only once it has read the new time and blocked again.
    ASSERT_TRUE(host_testing::WaitUntil([] { return host::Dispatcher::TimedWaiterCount() == 1; }));
    EXPECT_EQ(result.load(), kSentinel);
    // 499 + 1 reaches the deadline exactly, which already counts as expired.
    clock.Advance(1);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return result.load() != kSentinel; }));
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
    waiter.join();
    CloseHandle(e);
}

TEST(HostCoreWait, ObjectOutlivesHandleClosedDuringWait) {
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> result{kSentinel};
    host_testing::ManualClock clock;
    std::thread waiter([&] { result = WaitForSingleObject(e, 200); });
    // Kept and asserted only after the join: returning early would destroy a joinable std::thread,
    // which ends the program.
    bool blocked = host_testing::WaitUntil([] { return host::Dispatcher::TimedWaiterCount() == 1; });
    // This closes the only handle during the wait. The waiter must still end with WAIT_TIMEOUT,
    // not with WAIT_FAILED.
    CloseHandle(e);
    clock.Advance(200);
    waiter.join();
    ASSERT_TRUE(blocked);
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
}

TEST(HostCoreMutex, OwnershipRecursionAndNonOwner) {
    HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(m, nullptr);
    // Creation with initial ownership counts as one acquisition and this wait as a second, so two
    // releases succeed below and the third fails.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0) << "the owner re-acquires";
    // Ownership belongs to a thread, so exclusion can only be seen from another one; the owner's
    // own wait would succeed.
    std::thread other([&] {
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
        SetLastError(kSentinel);
        EXPECT_FALSE(ReleaseMutex(m));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    });
    other.join();
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    std::thread taker([&] {
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
        // Released before the thread ends, as a mutex still held at that point would be abandoned.
        EXPECT_TRUE(ReleaseMutex(m));
    });
    taker.join();
    CloseHandle(m);
}

TEST(HostCoreMutex, OwnerEndingAbandonsIt) {
    HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
    // The thread takes the mutex and returns without releasing it. The lambda captures nothing, as
    // it must convert to a plain function pointer, so the mutex travels as the parameter.
    HANDLE t = CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), 0); }, m, 0, nullptr);
    // The thread's handle is signaled only after its mutexes have been abandoned, so the next wait
    // cannot come too early.
    ASSERT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    // An abandoned wait still grants ownership, which is why the release that follows succeeds.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(t);
    CloseHandle(m);
}

TEST(HostCoreSemaphore, CountsAndLimits) {
    SetLastError(kSentinel);
    // An initial count of 3 above the maximum of 2 is refused.
    EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    HANDLE s = CreateSemaphoreW(nullptr, 1, 2, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    // The single initial count was taken above, so the release goes from 0 to 2 and reports 0 as
    // the previous count.
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    SetLastError(kSentinel);
    // 2 + 1 would exceed the maximum of 2, so the whole release is refused.
    EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    for (LONG count : {0L, -1L}) {
        SCOPED_TRACE(count);
        previous = -7;
        SetLastError(kSentinel);
        EXPECT_FALSE(ReleaseSemaphore(s, count, &previous));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(previous, -7) << "left untouched on failure";
    }
    // Exactly two waits succeed, which shows that none of the refused releases changed the count.
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    CloseHandle(s);
}

TEST(HostCoreCriticalSection, IsRecursiveAndExcludesOthers) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // Two nested entries by one thread give a count of 2, and each needs its own leave before
    // another thread can enter.
    EXPECT_EQ(cs.LockCount, 2u);
    // Tried from another thread because the owner would simply enter once more.
    std::thread other([&] { EXPECT_FALSE(TryEnterCriticalSection(&cs)); });
    other.join();
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread again([&] {
        EXPECT_TRUE(TryEnterCriticalSection(&cs));
        LeaveCriticalSection(&cs);
    });
    again.join();
    DeleteCriticalSection(&cs);
}

TEST(HostCoreHandles, ValuesFitThirtyTwoBitsAndLastErrorIsPerThread) {
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The handle survives a round trip through a 32-bit value, so code that stores handles in a
    // DWORD keeps working.
    EXPECT_EQ(UlongToHandle(HandleToUlong(e)), e);
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(e) % 4, 0u);
    SetLastError(111);
    std::thread other([] {
        // A new thread starts with a last error of 0, and the 222 it stores must not replace the
        // 111 of the main thread.
        EXPECT_EQ(GetLastError(), 0u);
        SetLastError(222);
    });
    other.join();
    EXPECT_EQ(GetLastError(), 111u);
    CloseHandle(e);
}

TEST(HostCoreHandles, DuplicateKeepsObjectUntilLastHandle) {
    HANDLE a = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE b = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), a, GetCurrentProcess(), &b, 0, FALSE, DUPLICATE_SAME_ACCESS));
    CloseHandle(a);
    // `b` is now the only handle, and the event must still work through it.
    EXPECT_TRUE(SetEvent(b));
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    CloseHandle(b);
}

}  // namespace
