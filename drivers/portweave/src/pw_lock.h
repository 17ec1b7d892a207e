// A critical section owned by an object, and a guard that holds it for a
// scope. Critical sections are recursive: the receive path re-enters itself
// when it sends XOFF through the link.
#pragma once

#include <windows.h>

class PwLock {
public:
    PwLock() { InitializeCriticalSection(&m_cs); }
    ~PwLock() { DeleteCriticalSection(&m_cs); }
    PwLock(const PwLock&) = delete;
    PwLock& operator=(const PwLock&) = delete;
    void Enter() { EnterCriticalSection(&m_cs); }
    void Leave() { LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};

class PwLockGuard {
public:
    explicit PwLockGuard(PwLock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~PwLockGuard() { m_lock.Leave(); }
    PwLockGuard(const PwLockGuard&) = delete;
    PwLockGuard& operator=(const PwLockGuard&) = delete;

private:
    PwLock& m_lock;
};
