#include <windows.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "core/threads.h"

// A critical section is recursive. The host's lock lives inside the
// platform's structure (no allocation can fail at initialisation): the
// owning thread's id, taken with one compare-and-swap and given back with
// one exchange when nobody waits, so an uncontended enter and leave cost two
// atomic steps. A waiting thread sleeps on the owner word.
namespace {

struct SectionLock {
    std::atomic<DWORD> owner{0};  // thread id, 0 when free
    std::atomic<uint32_t> waiters{0};
};

SectionLock* LockOf(LPCRITICAL_SECTION cs) { return std::launder(reinterpret_cast<SectionLock*>(cs->impl)); }

static_assert(sizeof(SectionLock) <= sizeof(CRITICAL_SECTION::impl));
static_assert(alignof(SectionLock) <= 8);

// Thread ids start above 0, so 0 is never an owner.
DWORD Me() { return host::CurrentThread()->id; }

void Owned(LPCRITICAL_SECTION cs, DWORD me) {
    cs->OwnerThread = UlongToHandle(me);
    cs->LockCount = 1;
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    cs->LockCount = 0;
    cs->OwnerThread = nullptr;
    cs->hCrit = nullptr;
    cs->needtrap = 0;
    cs->dwContentions = 0;
    new (cs->impl) SectionLock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    LockOf(cs)->~SectionLock();
    cs->OwnerThread = nullptr;
    cs->LockCount = 0;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    SectionLock* lock = LockOf(cs);
    const DWORD me = Me();
    DWORD seen = lock->owner.load(std::memory_order_relaxed);
    if (seen == me) {
        ++cs->LockCount;
        return;
    }
    seen = 0;
    if (!lock->owner.compare_exchange_strong(seen, me, std::memory_order_acquire)) {
        __atomic_add_fetch(&cs->dwContentions, 1, __ATOMIC_RELAXED);
        // Counted before looking again, so a leave that frees the lock
        // after this look sees the waiter and wakes it.
        lock->waiters.fetch_add(1);
        for (;;) {
            seen = 0;
            if (lock->owner.compare_exchange_strong(seen, me)) break;
            lock->owner.wait(seen);
        }
        lock->waiters.fetch_sub(1, std::memory_order_relaxed);
    }
    Owned(cs, me);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    SectionLock* lock = LockOf(cs);
    const DWORD me = Me();
    DWORD seen = lock->owner.load(std::memory_order_relaxed);
    if (seen == me) {
        ++cs->LockCount;
        return TRUE;
    }
    seen = 0;
    if (!lock->owner.compare_exchange_strong(seen, me, std::memory_order_acquire)) return FALSE;
    Owned(cs, me);
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    if (--cs->LockCount != 0) return;
    cs->OwnerThread = nullptr;
    SectionLock* lock = LockOf(cs);
    lock->owner.store(0);  // sequentially consistent: ordered before the look at the waiters
    if (lock->waiters.load() != 0) lock->owner.notify_one();
}
