// HgwClient: one open handle on "HGW1:". It holds at most one stack
// interface (of the channel it opened), the Btv user that the Btv channel
// registered, and the waiters of its L2CAP and SCO PCM handles.
//
// Several threads of the caller's process may use one client at once (a
// port driver sends while its reader waits), so the client's state sits
// under its own lock, and everything a blocked request still uses is
// reference-counted: the client itself, the interface it holds and each
// waiter. Nothing is freed while a request that uses it runs. The Btv
// interface and user are also published for requests that read them
// without the lock (see UseBtv).
#pragma once

#include <windows.h>

#include <slist.h>

#include <atomic>

#include "hgw_lock.h"

// A reference-counted object deleted by its last Dereference.
class HgwCounted {
public:
    HgwCounted() : m_cRefs(1) {}
    virtual ~HgwCounted() = default;
    HgwCounted(const HgwCounted&) = delete;
    HgwCounted& operator=(const HgwCounted&) = delete;
    void Reference() { InterlockedIncrement(&m_cRefs); }
    // Returns TRUE when this was the last reference (the object is gone).
    BOOL Dereference() {
        if (InterlockedDecrement(&m_cRefs) != 0) return FALSE;
        delete this;
        return TRUE;
    }

private:
    volatile LONG m_cRefs;
};

// One stack interface acquired from the stack core. The client holds one
// reference while the interface is acquired and each request that calls
// into it holds another, so the interface goes back to the stack only after
// the last call in it has returned.
class HgwHeldInterface {
public:
    HgwHeldInterface(DWORD dwType, void* pInterface)
        : m_dwType(dwType), m_pInterface(pInterface), m_cRefs(1), m_cHolds(1) {}
    HgwHeldInterface(const HgwHeldInterface&) = delete;
    HgwHeldInterface& operator=(const HgwHeldInterface&) = delete;
    DWORD Type() const { return m_dwType; }
    void* Get() const { return m_pInterface; }
    void Reference() { InterlockedIncrement(&m_cRefs); }
    // A reference unless the interface has already gone back to the stack
    // (no reference left): for a reader that found it without a lock.
    BOOL TryReference();
    // Keeps the object's memory (not the interface) past its release, so a
    // reader without a lock may still look at its count; Unhold frees it
    // once released and unheld.
    void Hold() { InterlockedIncrement(&m_cHolds); }
    void Unhold();
    // The last reference releases the interface to the stack and returns
    // the release call's result; earlier ones return 0.
    DWORD Dereference();
    // Keeps an object the stack was handed (a callback sink) alive until the
    // interface has gone back to the stack, after which the stack no longer
    // calls it. FALSE when no memory.
    BOOL KeepAlive(HgwCounted* pObject);

private:
    ~HgwHeldInterface() = default;
    void DropKeptAlive();
    const DWORD m_dwType;
    void* const m_pInterface;
    volatile LONG m_cRefs;
    volatile LONG m_cHolds;  // the references' one, plus each Hold
    HgwLock m_lock;
    SList<HgwCounted*> m_keepAlive;
};

// A per-handle waiter of the L2CAP or SCO PCM channel, keyed by a handle.
// The client's list holds one reference; a request waiting on it holds
// another. Keys are the caller's to choose, so a waiter also carries the
// interface type of its channel: a request of one channel never finds the
// other channel's waiter under the same key.
class HgwWaiter : public HgwCounted {
public:
    explicit HgwWaiter(DWORD dwType) : m_dwType(dwType), m_dwKey(0) {}
    DWORD Type() const { return m_dwType; }
    DWORD Key() const { return m_dwKey; }
    // The key is the handle the stack gave; set before the waiter joins.
    void SetKey(DWORD dwKey) { m_dwKey = dwKey; }
    // Ends a wait on this waiter now and every later one (the handle is
    // being unregistered or closed).
    virtual void Cancel() = 0;
    // The waiter has left its client: nothing from the stack reaches it
    // any more, though a wait still running on it may finish.
    virtual void Retire() {}

private:
    const DWORD m_dwType;
    DWORD m_dwKey;
};

class HgwClient : public HgwCounted {
public:
    HgwClient();
    ~HgwClient() override;

    // Acquires the stack interface of a type (1-7): the first acquire gets
    // it from the stack core (its result is returned; no reference is kept
    // when it fails), later ones of the same type count up. An acquire of
    // another type than the one held is refused with HGW_CLIENT_BAD_TYPE:
    // a handle serves one channel.
    DWORD Acquire(DWORD dwType);
    // Counts one acquire down; the last one closes a registered Btv user and
    // releases the interface (its result). 0 when nothing is held.
    DWORD Release();
    // The same after deleting the waiter with that key, if any.
    DWORD Release(DWORD dwKey);
    // 10502 without an interface, 10504 without a Btv user, else 0.
    DWORD CheckBtv();
    // CheckBtv, and when it passes the Btv interface referenced for a call
    // into it (*ppHeld) and the Btv user (*pdwHandle), as one consistent
    // pair: read without the lock when the published pair holds, else
    // under it.
    DWORD UseBtv(HgwHeldInterface** ppHeld, DWORD* pdwHandle);

    // The held interface when it is of this type, referenced for a call
    // into it; null otherwise.
    HgwHeldInterface* UseInterface(DWORD dwType);

    DWORD BtvHandle();
    void SetBtvHandle(DWORD dwHandle);
    // Clears the Btv user and returns it (0 when none).
    DWORD TakeBtvHandle();

    // Waiters: the list owns one reference of each.
    BOOL AddWaiter(HgwWaiter* pWaiter);
    HgwWaiter* FindWaiter(DWORD dwKey, DWORD dwType);  // of that channel, referenced; or null
    void RemoveWaiter(DWORD dwKey);

    // The handle is being closed: every wait on this client ends (waiters
    // cancelled, the Btv user unregistered so a wait inside the stack
    // returns) and later requests find nothing to wait on.
    void BeginClose();

    // For tests and diagnostics.
    DWORD ReferenceCount();
    DWORD InterfaceType();
    BOOL HoldsInterface();

private:
    HgwWaiter* UnlinkWaiter(DWORD dwKey);
    // UseBtv without the lock: FALSE when the published interface and user
    // cannot be used as a pair, and the lock decides.
    BOOL UsePublishedBtv(HgwHeldInterface** ppHeld, DWORD* pdwHandle);
    // Under the lock.
    void PublishBtv(HgwHeldInterface* pHeld);
    void UnpublishBtv();

    HgwLock m_lock;
    HgwHeldInterface* m_pHeld;  // the interface, or none
    DWORD m_dwType;             // type of the latest acquire
    // The held Btv interface and the Btv user, readable without the lock:
    // written under it, the interface's memory held until the client goes
    // (m_held), so a reader never looks at freed memory.
    std::atomic<HgwHeldInterface*> m_pBtvPublished;
    std::atomic<DWORD> m_dwBtvHandle;  // the Btv user, 0 when none
    SList<HgwHeldInterface*> m_held;
    SList<HgwWaiter*> m_waiters;  // L2CAP and SCO PCM waiters
    DWORD m_cAcquires;            // acquires not yet released
    BOOL m_fClosing;
};

// A scoped use of a client's interface for one call into the stack.
class HgwInterfaceUse {
public:
    HgwInterfaceUse(HgwClient& client, DWORD dwType) : m_pHeld(client.UseInterface(dwType)) {}
    // Takes over a reference already made.
    explicit HgwInterfaceUse(HgwHeldInterface* pHeld) : m_pHeld(pHeld) {}
    ~HgwInterfaceUse() {
        if (m_pHeld != nullptr) m_pHeld->Dereference();
    }
    HgwInterfaceUse(const HgwInterfaceUse&) = delete;
    HgwInterfaceUse& operator=(const HgwInterfaceUse&) = delete;
    explicit operator bool() const { return m_pHeld != nullptr; }
    template <typename T>
    T* As() const {
        return m_pHeld != nullptr ? static_cast<T*>(m_pHeld->Get()) : nullptr;
    }
    BOOL KeepAlive(HgwCounted* pObject) { return m_pHeld != nullptr && m_pHeld->KeepAlive(pObject); }

private:
    HgwHeldInterface* m_pHeld;
};

// A scoped reference to a waiter.
class HgwWaiterRef {
public:
    explicit HgwWaiterRef(HgwWaiter* pWaiter) : m_pWaiter(pWaiter) {}
    ~HgwWaiterRef() {
        if (m_pWaiter != nullptr) m_pWaiter->Dereference();
    }
    HgwWaiterRef(const HgwWaiterRef&) = delete;
    HgwWaiterRef& operator=(const HgwWaiterRef&) = delete;
    HgwWaiter* Get() const { return m_pWaiter; }

private:
    HgwWaiter* m_pWaiter;
};
