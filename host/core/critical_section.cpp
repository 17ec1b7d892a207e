#include <windows.h>

#include <mutex>
#include <new>

#include "core/threads.h"

// A critical section is recursive; the host's lock lives inside the
// platform's structure, so no allocation can fail at initialisation.
namespace {

std::recursive_mutex* LockOf(LPCRITICAL_SECTION cs) {
    return std::launder(reinterpret_cast<std::recursive_mutex*>(cs->impl));
}

static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::impl));
static_assert(alignof(std::recursive_mutex) <= 8);

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    cs->LockCount = 0;
    cs->OwnerThread = nullptr;
    cs->hCrit = nullptr;
    cs->needtrap = 0;
    cs->dwContentions = 0;
    new (cs->impl) std::recursive_mutex();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    LockOf(cs)->~recursive_mutex();
    cs->OwnerThread = nullptr;
    cs->LockCount = 0;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    std::recursive_mutex* lock = LockOf(cs);
    if (!lock->try_lock()) {
        __atomic_add_fetch(&cs->dwContentions, 1, __ATOMIC_RELAXED);
        lock->lock();
    }
    cs->OwnerThread = UlongToHandle(GetCurrentThreadId());
    ++cs->LockCount;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (!LockOf(cs)->try_lock()) return FALSE;
    cs->OwnerThread = UlongToHandle(GetCurrentThreadId());
    ++cs->LockCount;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    if (--cs->LockCount == 0) cs->OwnerThread = nullptr;
    LockOf(cs)->unlock();
}
