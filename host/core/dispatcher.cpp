/*
 * Blocks threads until a waitable object is acquired for them or device time reaches a deadline. A
 * waiter queues a block from its own stack on its objects and, if it has a deadline, on a shared
 * timed list, then sleeps on the block's condition variable. The thread that signals an object
 * acquires it on the waiter's behalf and records the grant in the block, while a clock change just
 * makes timed waiters look again. One mutex guards it all.
 */
#include "core/dispatcher.h"

#include <algorithm>
#include <thread>

#include "core/clock.h"
#include "core/threads.h"

namespace host {
namespace {

struct DispatcherState {
    std::mutex lock;
    std::list<WaitBlock*> timed;  // waits with a finite time-out
};

DispatcherState& State() {
    static DispatcherState* state = new DispatcherState;  // outlives static teardown
    return *state;
}

}  // namespace

std::mutex& Dispatcher::Lock() { return State().lock; }

void Waitable::WakeWaiters() {
    while (!waiters_.empty()) {
        WaitBlock* block = waiters_.front();
        // Arrival order is strict: a front waiter that cannot take the object stops the loop, even
        // if one behind it could.
        if (!CanAcquire(block->thread)) break;
        DWORD result = Acquire(block->thread);
        auto it = std::find(block->objects.begin(), block->objects.end(), this);
        block->granted = static_cast<int>(it - block->objects.begin());
        block->grant_result = result;
        // The wait is over: leave every object's queue now, so nothing else
        // is handed to this thread.
        for (Waitable* object : block->objects) object->waiters_.remove(block);
        // Notified with the lock still held, since the block is on the waiter's stack and goes
        // away once that thread returns.
        block->cv.notify_one();
    }
}

DWORD Dispatcher::Wait(const std::vector<std::shared_ptr<Waitable>>& objects, DWORD timeout_ms) {
    if (timeout_ms == INFINITE) return WaitUntil(objects, kNoDeadline);
    return WaitUntil(objects, Clock::NowMs() + timeout_ms, timeout_ms == 0);
}

DWORD Dispatcher::WaitUntil(const std::vector<std::shared_ptr<Waitable>>& objects, uint64_t deadline_ms, bool poll) {
    DispatcherState& s = State();
    ThreadState* self = CurrentThread();
    std::unique_lock<std::mutex> lock(s.lock);
    for (size_t i = 0; i < objects.size(); ++i) {
        // The lowest index wins when several are ready. The third object gives 2, or 0x82 when
        // Acquire returns WAIT_ABANDONED_0.
        if (objects[i]->CanAcquire(self)) return objects[i]->Acquire(self) + static_cast<DWORD>(i);
    }
    if (poll || (deadline_ms != kNoDeadline && Clock::NowMs() >= deadline_ms)) {
        lock.unlock();
        if (objects.empty()) std::this_thread::yield();
        return WAIT_TIMEOUT;
    }

    WaitBlock block;
    block.thread = self;
    block.objects.reserve(objects.size());
    for (auto& object : objects) {
        block.objects.push_back(object.get());
        object->waiters_.push_back(&block);
    }
    const bool timed = deadline_ms != kNoDeadline;
    const uint64_t deadline = deadline_ms;
    std::list<WaitBlock*>::iterator timed_it;
    if (timed) timed_it = s.timed.insert(s.timed.end(), &block);

    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        // Checked before the deadline: a granted object is already acquired for this thread, and
        // reporting a time-out would lose it.
        if (block.granted >= 0) {
            result = block.grant_result + static_cast<DWORD>(block.granted);
            break;
        }
        if (timed && Clock::NowMs() >= deadline) {
            for (Waitable* object : block.objects) object->waiters_.remove(&block);
            break;
        }
        if (timed) {
            block.rechecking = false;
            // The real deadline is computed afresh on each pass, because a clock change alters how
            // device time maps to real time.
            block.cv.wait_until(lock, Clock::RealDeadlineFor(deadline));
        } else {
            block.cv.wait(lock);
        }
    }
    if (timed) s.timed.erase(timed_it);
    return result;
}

void Dispatcher::WakeTimedWaiters() {
    DispatcherState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    for (WaitBlock* block : s.timed) {
        block->rechecking = true;
        block->cv.notify_one();
    }
}

size_t Dispatcher::TimedWaiterCount() {
    DispatcherState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return static_cast<size_t>(std::count_if(s.timed.begin(), s.timed.end(), [](const WaitBlock* block) {
        return block->granted < 0 && !block->rechecking;
    }));
}

size_t Dispatcher::WaiterCount(const Waitable& object) {
    std::lock_guard<std::mutex> guard(State().lock);
    return object.waiters_.size();
}

}  // namespace host
