// The dispatcher: one lock over the state of every waitable object, and the
// wait itself. A waitable object that becomes signaled hands itself
// directly to the threads waiting on it, in arrival order, while it can be
// acquired: an auto-reset event or a semaphore unit goes to exactly one
// waiter, a manual-reset event to all, and PulseEvent releases exactly the
// threads waiting at that moment.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "core/handles.h"

namespace host {

struct ThreadState;
class Waitable;

// One thread's wait in progress (lives on the waiting thread's stack).
struct WaitBlock {
    ThreadState* thread = nullptr;
    std::vector<Waitable*> objects;
    int granted = -1;         // index of the object that satisfied the wait
    DWORD grant_result = 0;   // WAIT_OBJECT_0 or WAIT_ABANDONED_0 (before the index is added)
    bool rechecking = false;  // woken by a clock change, not yet back in the wait
    std::condition_variable cv;
};

class Waitable : public KernelObject {
public:
    // Both are called with the dispatcher lock held.
    // Whether `thread` could take the object now.
    virtual bool CanAcquire(const ThreadState* thread) const = 0;
    // Takes the object for `thread` (resets an auto-reset event, owns a
    // mutex, takes a semaphore unit); returns WAIT_OBJECT_0 or
    // WAIT_ABANDONED_0.
    virtual DWORD Acquire(ThreadState* thread) = 0;

protected:
    friend class Dispatcher;
    // Hands the object to waiters while it can be acquired. Call with the
    // dispatcher lock held after the object's state changed.
    void WakeWaiters();

private:
    std::list<WaitBlock*> waiters_;
};

class Dispatcher {
public:
    // The lock guarding every waitable object's state.
    static std::mutex& Lock();

    // Waits until one of `objects` is acquired or the device-time time-out
    // passes. Returns WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i or
    // WAIT_TIMEOUT. An empty list is a plain sleep.
    static DWORD Wait(const std::vector<std::shared_ptr<Waitable>>& objects, DWORD timeout_ms);
    // The same with an absolute device-time deadline (kNoDeadline: none), so
    // a deadline computed before the wait cannot slip when the clock moves
    // in between. `poll` tries once without waiting.
    static constexpr uint64_t kNoDeadline = UINT64_MAX;
    static DWORD WaitUntil(const std::vector<std::shared_ptr<Waitable>>& objects, uint64_t deadline_ms,
                           bool poll = false);

    // Re-evaluates every timed wait (the clock changed mode or moved).
    static void WakeTimedWaiters();

    // Threads blocked now in a wait with a deadline (lets a test driving the
    // manual clock know a waiter has computed its deadline before advancing).
    // A waiter woken by a clock change counts again only once it has read
    // the new time and blocked again, so a test that advances only while
    // the count is nonzero moves the clock one step per look of the waiter.
    static size_t TimedWaiterCount();
    // Threads blocked now waiting on `object` (e.g. before a PulseEvent).
    static size_t WaiterCount(const Waitable& object);
};

}  // namespace host
