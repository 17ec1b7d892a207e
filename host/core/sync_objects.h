// Events, mutexes and semaphores, and the device-wide namespace of named
// objects.
#pragma once

#include "core/dispatcher.h"

#include <string>

namespace host {

class EventObject : public Waitable {
public:
    EventObject(bool manual_reset, bool initial) : manual_reset_(manual_reset), signaled_(initial) {}
    const char* TypeName() const override { return "event"; }
    bool CanAcquire(const ThreadState*) const override { return signaled_; }
    DWORD Acquire(ThreadState*) override {
        if (!manual_reset_) signaled_ = false;
        return WAIT_OBJECT_0;
    }
    void Set();
    void Reset();
    void Pulse();
    bool IsSignaled() const;  // for tests and diagnostics
    DWORD data = 0;           // SetEventData/GetEventData

private:
    const bool manual_reset_;
    bool signaled_;  // guarded by the dispatcher lock
};

class MutexObject : public Waitable {
public:
    const char* TypeName() const override { return "mutex"; }
    bool CanAcquire(const ThreadState* thread) const override;
    DWORD Acquire(ThreadState* thread) override;
    // Returns false when the caller does not own the mutex.
    bool Release(ThreadState* thread);
    // The owner ended while holding it.
    void Abandon(ThreadState* thread);

private:
    const ThreadState* owner_ = nullptr;
    unsigned count_ = 0;
    bool abandoned_ = false;
};

class SemaphoreObject : public Waitable {
public:
    SemaphoreObject(LONG initial, LONG maximum) : count_(initial), maximum_(maximum) {}
    const char* TypeName() const override { return "semaphore"; }
    bool CanAcquire(const ThreadState*) const override { return count_ > 0; }
    DWORD Acquire(ThreadState*) override {
        --count_;
        return WAIT_OBJECT_0;
    }
    // Returns false when the count would pass the maximum.
    bool Release(LONG n, LONG* previous);

private:
    LONG count_;
    const LONG maximum_;
};

// Abandons every mutex a thread still holds (called when it ends).
void AbandonMutexes(ThreadState* thread);

// The object a wait names, pseudo handles of the current thread and process
// included; null when the handle names nothing waitable.
std::shared_ptr<Waitable> WaitableFromHandle(HANDLE h);

}  // namespace host
