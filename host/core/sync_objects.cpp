/*
 * Events, mutexes, semaphores, waits and handle calls work on shared kernel objects reached
 * through handles. A create call finds or builds the object, using a name table when a name is
 * given, and inserts a handle; later calls turn the handle back into the object. Object state is
 * guarded by the dispatcher lock, and a change that can satisfy a wait calls WakeWaiters while
 * holding it. The name table has its own lock and holds weak pointers, so a name alone keeps no
 * object alive.
 */
#include "core/sync_objects.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <kfuncs.h>

#include "core/clock.h"
#include "core/threads.h"
#include "core/win_result.h"

namespace host {

// ---- Objects ---------------------------------------------------------------

void EventObject::Set() {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    signaled_ = true;
    WakeWaiters();
}

void EventObject::Reset() {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    signaled_ = false;
}

void EventObject::Pulse() {
    // Releases the threads waiting now (one for auto-reset) and leaves the
    // event reset: a pulse with no waiter is lost.
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    signaled_ = true;
    WakeWaiters();
    signaled_ = false;
}

bool EventObject::IsSignaled() const {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    return signaled_;
}

// The owner passes as well, so a thread can wait again on a mutex it holds without blocking.
// Neither this nor Acquire locks, so the dispatcher lock must be held around them.
bool MutexObject::CanAcquire(const ThreadState* thread) const { return owner_ == nullptr || owner_ == thread; }

DWORD MutexObject::Acquire(ThreadState* thread) {
    if (owner_ != thread) {
        owner_ = thread;
        // The thread lists the mutex once, on first ownership, so AbandonMutexes can find it. The
        // list holds weak pointers and does not keep the mutex alive.
        thread->owned_mutexes.push_back(std::static_pointer_cast<MutexObject>(shared_from_this()));
    }
    ++count_;
    // The flag is used up by the first acquisition after an owner ended. That thread does own the
    // mutex; the return value only warns it that the protected state may be half changed.
    if (abandoned_) {
        abandoned_ = false;
        return WAIT_ABANDONED_0;
    }
    return WAIT_OBJECT_0;
}

bool MutexObject::Release(ThreadState* thread) {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    if (owner_ != thread || count_ == 0) return false;
    // A mutex acquired twice needs two releases: the first leaves count_ at 1 and ownership
    // unchanged. The last one takes the mutex off the thread's list, sweeping out expired entries
    // too, and only then wakes waiters.
    if (--count_ == 0) {
        owner_ = nullptr;
        auto& owned = thread->owned_mutexes;
        owned.erase(std::remove_if(owned.begin(), owned.end(),
                                   [this](const std::weak_ptr<MutexObject>& m) {
                                       auto p = m.lock();
                                       return !p || p.get() == this;
                                   }),
                    owned.end());
        WakeWaiters();
    }
    return true;
}

// The dispatcher lock must be held. Ownership is dropped whatever the recursion count was, and the
// thread's list is left for the caller to deal with.
void MutexObject::Abandon(ThreadState* thread) {
    if (owner_ != thread) return;
    owner_ = nullptr;
    count_ = 0;
    abandoned_ = true;
    WakeWaiters();
}

bool SemaphoreObject::Release(LONG n, LONG* previous) {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    // Subtracting from the maximum avoids overflow in count_ + n. With maximum 10 and count 8,
    // releasing 3 fails because 8 exceeds 7, and neither the count nor *previous changes.
    if (n <= 0 || count_ > maximum_ - n) return false;
    if (previous) *previous = count_;
    count_ += n;
    WakeWaiters();
    return true;
}

void AbandonMutexes(ThreadState* thread) {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    // The list is moved out first, so the thread is left with none. The lock is held across the
    // loop, so other threads see the mutexes given up in one step.
    auto owned = std::move(thread->owned_mutexes);
    for (auto& weak : owned) {
        if (auto mutex = weak.lock()) mutex->Abandon(thread);
    }
}

namespace {

// ---- Named objects ---------------------------------------------------------

struct Namespace {
    std::mutex lock;
    std::map<std::u16string, std::weak_ptr<KernelObject>> objects;
};

Namespace& Names() {
    static Namespace* names = new Namespace;
    return *names;
}

// Creates or opens a named object of type T. `make` builds a new one.
// Sets ERROR_ALREADY_EXISTS when the name was taken by a T, and fails with
// ERROR_INVALID_HANDLE when it was taken by another type.
template <typename T, typename Make>
HANDLE CreateNamed(LPCWSTR name, Make make) {
    // Unnamed objects skip the table, so each call makes a new one.
    if (name == nullptr) {
        HANDLE h = InsertHandle(make());
        if (h == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
        return Succeed(h);
    }
    std::u16string key(name);
    if (key.size() > MAX_PATH) return Fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    Namespace& ns = Names();
    // Held from the lookup to the insertion, so two threads creating the same name cannot both
    // build an object.
    std::lock_guard<std::mutex> guard(ns.lock);
    // A new name and one whose object has gone both yield null here, so an expired name can be
    // taken again, even by another type.
    if (auto existing = ns.objects[key].lock()) {
        if (!std::dynamic_pointer_cast<T>(existing)) return Fail(ERROR_INVALID_HANDLE, HANDLE{nullptr});
        HANDLE h = InsertHandle(existing);
        if (h == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
        // Set after InsertHandle so that this is the code the caller reads. CreateMutexW depends
        // on it to tell an opened mutex from a new one.
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
    }
    std::shared_ptr<T> object = make();
    // The entry is weak, so the local object keeps the new one alive until a handle is inserted.
    // If that fails, the object dies on return and the name is free again.
    ns.objects[key] = object;
    HANDLE h = InsertHandle(object);
    if (h == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
    return Succeed(h);
}

template <typename T>
HANDLE OpenNamed(LPCWSTR name) {
    if (name == nullptr) return Fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    Namespace& ns = Names();
    std::lock_guard<std::mutex> guard(ns.lock);
    // Uses find rather than indexing, so opening an unknown name adds no entry to the table.
    auto it = ns.objects.find(name);
    std::shared_ptr<KernelObject> existing = it == ns.objects.end() ? nullptr : it->second.lock();
    if (!existing) return Fail(ERROR_FILE_NOT_FOUND, HANDLE{nullptr});
    if (!std::dynamic_pointer_cast<T>(existing)) return Fail(ERROR_INVALID_HANDLE, HANDLE{nullptr});
    HANDLE h = InsertHandle(existing);
    if (h == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY, HANDLE{nullptr});
    return h;
}

}  // namespace

std::shared_ptr<Waitable> WaitableFromHandle(HANDLE h) {
    // The two pseudo-handles stand for the caller, so the same value gives a different object on
    // each thread for GetCurrentThread. They are resolved before the handle lookup.
    if (h == GetCurrentThread()) return CurrentThread()->object;
    if (h == GetCurrentProcess()) return CurrentThread()->process;
    return LookupHandleAs<Waitable>(h);
}

}  // namespace host

using host::Fail;

// ---- Events ----------------------------------------------------------------

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
    // The lambda runs only when a new event is needed. Opening an existing name ignores both flags
    // and leaves that event's mode and state as they are.
    return host::CreateNamed<host::EventObject>(
        lpName, [&] { return std::make_shared<host::EventObject>(bManualReset != FALSE, bInitialState != FALSE); });
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR lpName) { return host::OpenNamed<host::EventObject>(lpName); }

BOOL EventModify(HANDLE hEvent, DWORD func) {
    auto event = host::LookupHandleAs<host::EventObject>(hEvent);
    if (!event) return Fail(ERROR_INVALID_HANDLE);
    switch (func) {
        case EVENT_SET:
            event->Set();
            return TRUE;
        case EVENT_RESET:
            event->Reset();
            return TRUE;
        case EVENT_PULSE:
            event->Pulse();
            return TRUE;
        default:
            return Fail(ERROR_INVALID_PARAMETER);
    }
}

BOOL SetEvent(HANDLE hEvent) { return EventModify(hEvent, EVENT_SET); }
BOOL ResetEvent(HANDLE hEvent) { return EventModify(hEvent, EVENT_RESET); }
BOOL PulseEvent(HANDLE hEvent) { return EventModify(hEvent, EVENT_PULSE); }

DWORD GetEventData(HANDLE hEvent) {
    auto event = host::LookupHandleAs<host::EventObject>(hEvent);
    // Zero is also a possible data value, so the return value alone does not show failure.
    if (!event) return Fail(ERROR_INVALID_HANDLE, DWORD{0});
    std::lock_guard<std::mutex> guard(host::Dispatcher::Lock());
    return event->data;
}

BOOL SetEventData(HANDLE hEvent, DWORD dwData) {
    auto event = host::LookupHandleAs<host::EventObject>(hEvent);
    if (!event) return Fail(ERROR_INVALID_HANDLE);
    std::lock_guard<std::mutex> guard(host::Dispatcher::Lock());
    // Storing data neither signals the event nor wakes a waiter; that takes a separate EventModify
    // call.
    event->data = dwData;
    return TRUE;
}

// ---- Mutexes and semaphores ------------------------------------------------

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName) {
    HANDLE h = host::CreateNamed<host::MutexObject>(lpName, [] { return std::make_shared<host::MutexObject>(); });
    // Initial ownership applies only to a mutex this call created.
    if (h != nullptr && bInitialOwner && GetLastError() != ERROR_ALREADY_EXISTS) {
        auto mutex = host::LookupHandleAs<host::MutexObject>(h);
        // Acquire expects the dispatcher lock from its caller, and here no wait supplies it.
        std::lock_guard<std::mutex> guard(host::Dispatcher::Lock());
        mutex->Acquire(host::CurrentThread());
    }
    return h;
}

BOOL ReleaseMutex(HANDLE hMutex) {
    auto mutex = host::LookupHandleAs<host::MutexObject>(hMutex);
    if (!mutex) return Fail(ERROR_INVALID_HANDLE);
    if (!mutex->Release(host::CurrentThread())) return Fail(ERROR_NOT_OWNER);
    return TRUE;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCWSTR lpName) {
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount)
        return Fail(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    return host::CreateNamed<host::SemaphoreObject>(
        lpName, [&] { return std::make_shared<host::SemaphoreObject>(lInitialCount, lMaximumCount); });
}

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
    auto semaphore = host::LookupHandleAs<host::SemaphoreObject>(hSemaphore);
    if (!semaphore) return Fail(ERROR_INVALID_HANDLE);
    // Tested here so that a bad count gets its own error; after this, a false from Release means
    // the maximum would be exceeded.
    if (lReleaseCount <= 0) return Fail(ERROR_INVALID_PARAMETER);
    if (!semaphore->Release(lReleaseCount, lpPreviousCount)) return Fail(ERROR_TOO_MANY_POSTS);
    return TRUE;
}

// ---- Waits -----------------------------------------------------------------

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr || bWaitAll)
        return Fail(ERROR_INVALID_PARAMETER, DWORD{WAIT_FAILED});
    // The shared pointers keep the objects alive for the whole wait, even if another thread closes
    // their handles meanwhile.
    std::vector<std::shared_ptr<host::Waitable>> objects;
    objects.reserve(nCount);
    for (DWORD i = 0; i < nCount; ++i) {
        auto object = host::WaitableFromHandle(lpHandles[i]);
        if (!object) return Fail(ERROR_INVALID_HANDLE, DWORD{WAIT_FAILED});
        objects.push_back(std::move(object));
    }
    return host::Dispatcher::Wait(objects, dwMilliseconds);
}

// With no objects to wait for, only the timeout can end the wait.
void Sleep(DWORD dwMilliseconds) { host::Dispatcher::Wait({}, dwMilliseconds); }

// The 64-bit time is cut to 32 bits, so the count wraps to 0 after about 49.7 days; a time of
// 4294967297 ms gives 1.
DWORD GetTickCount() { return static_cast<DWORD>(host::Clock::NowMs()); }

// ---- Handles ---------------------------------------------------------------

BOOL CloseHandle(HANDLE hObject) {
    if (hObject == GetCurrentProcess() || hObject == GetCurrentThread()) return TRUE;
    bool last = false;
    std::shared_ptr<host::KernelObject> object = host::RemoveHandle(hObject, &last);
    if (!object) return Fail(ERROR_INVALID_HANDLE);
    // OnHandleClosed runs only when RemoveHandle reports the last handle, and its result becomes
    // the return value. The local pointer keeps the object alive during the call.
    return last ? object->OnHandleClosed() : TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE hSourceHandle, HANDLE, LPHANDLE lpTargetHandle, DWORD, BOOL, DWORD dwOptions) {
    if (lpTargetHandle == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<host::KernelObject> object;
    // Duplicating a pseudo-handle gives a real handle to the caller's own thread or process
    // object, which other threads can then use to mean that same object.
    if (hSourceHandle == GetCurrentThread()) {
        object = host::CurrentThread()->object;
    } else if (hSourceHandle == GetCurrentProcess()) {
        object = host::CurrentThread()->process;
    } else {
        object = host::LookupHandle(hSourceHandle);
    }
    if (!object) return Fail(ERROR_INVALID_HANDLE);
    HANDLE h = host::InsertHandle(object);
    if (h == nullptr) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    *lpTargetHandle = h;
    // The source is closed only after the new handle exists, so a failed duplication leaves it
    // open. For a pseudo-handle the close does nothing.
    if (dwOptions & DUPLICATE_CLOSE_SOURCE) CloseHandle(hSourceHandle);
    return TRUE;
}
