// A critical section owned by an object, and a guard that holds it for a
// scope. The driver's locks guard lists and small state only; no lock is
// held across a call into the stack or a wait.
#pragma once

#include <windows.h>

class HgwLock {
public:
    HgwLock() { InitializeCriticalSection(&m_cs); }
    ~HgwLock() { DeleteCriticalSection(&m_cs); }
    HgwLock(const HgwLock&) = delete;
    HgwLock& operator=(const HgwLock&) = delete;
    void Enter() { EnterCriticalSection(&m_cs); }
    void Leave() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};

class HgwLockGuard {
public:
    explicit HgwLockGuard(HgwLock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~HgwLockGuard() { m_lock.Leave(); }
    HgwLockGuard(const HgwLockGuard&) = delete;
    HgwLockGuard& operator=(const HgwLockGuard&) = delete;

private:
    HgwLock& m_lock;
};
