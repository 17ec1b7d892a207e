/*
 * Keeps one client's stack interface, its acquire count, its Btv user and its waiters. The state
 * is changed under m_lock, while calls into the stack are made after the lock is left. A held
 * interface has two counts: references keep the interface usable, holds keep its memory. Btv
 * requests first try a published pointer without the lock, so that memory must outlive the
 * interface, until the client is destroyed. Release detaches the interface from the client, and
 * whoever drops the last reference hands it back to the stack.
 */
#include "hgw_client.h"

#include <new>

#include "hgw_protocol.h"
#include "stack_interfaces.h"

// Earlier callers get 0; the one that drops the last reference gets the stack's release result.
// The result is saved first because Unhold may delete this object.
DWORD HgwHeldInterface::Dereference() {
    if (InterlockedDecrement(&m_cRefs) != 0) return 0;
    DWORD dwResult = HgwReleaseInterface(m_dwType, m_pInterface);
    DropKeptAlive();
    Unhold();
    return dwResult;
}

// If this thread saw 2 and another made it 1 meanwhile, the exchange fails and returns 1, and the
// loop tries 1 to 2. Had it returned 0, the loop would end with FALSE.
BOOL HgwHeldInterface::TryReference() {
    // No count goes up from 0: once released, the interface stays released.
    for (LONG cSeen = m_cRefs; cSeen != 0;) {
        LONG cBefore = InterlockedCompareExchange(&m_cRefs, cSeen + 1, cSeen);
        if (cBefore == cSeen) return TRUE;
        cSeen = cBefore;
    }
    return FALSE;
}

// The references together account for one hold, dropped by the last Dereference; a published
// interface has one more, dropped by the client's destructor.
void HgwHeldInterface::Unhold() {
    if (InterlockedDecrement(&m_cHolds) == 0) delete this;
}

// The object is listed before it is referenced, so a failed add leaves its count untouched. The
// caller keeps its own reference in both cases.
BOOL HgwHeldInterface::KeepAlive(HgwCounted* pObject) {
    HgwLockGuard guard(m_lock);
    if (m_keepAlive.AddTail(pObject) == nullptr) return FALSE;
    pObject->Reference();
    return TRUE;
}

void HgwHeldInterface::DropKeptAlive() {
    // The interface is back with the stack: nothing calls these any more.
    while (SListNode<HgwCounted*>* pNode = m_keepAlive.GetHead()) {
        HgwCounted* pObject = pNode->value;
        m_keepAlive.RemoveNode(pNode);
        pObject->Dereference();
    }
}

HgwClient::HgwClient()
    : m_pHeld(nullptr), m_dwType(0), m_pBtvPublished(nullptr), m_dwBtvHandle(0), m_cAcquires(0), m_fClosing(FALSE) {}

HgwClient::~HgwClient() {
    // No request runs on the client any more. The interface goes back to
    // the stack first (a registered Btv user is closed before), so that the
    // stack stops calling into the waiters before they are freed.
    HgwHeldInterface* pHeld = m_pHeld;
    m_pHeld = nullptr;
    UnpublishBtv();
    m_cAcquires = 0;
    if (pHeld != nullptr) {
        DWORD dwBtv = TakeBtvHandle();
        if (pHeld->Type() == HGW_INTERFACE_BTV && dwBtv != 0) HgwCloseBtvUser(pHeld->Get(), dwBtv);
        pHeld->Dereference();
    }
    while (SListNode<HgwWaiter*>* pNode = m_waiters.GetHead()) {
        HgwWaiter* pWaiter = pNode->value;
        m_waiters.RemoveNode(pNode);
        pWaiter->Cancel();
        pWaiter->Retire();
        pWaiter->Dereference();
    }
    // These are the holds PublishBtv took. They go last, when no request can still be looking at a
    // pointer it loaded from m_pBtvPublished.
    while (SListNode<HgwHeldInterface*>* pNode = m_held.GetHead()) {
        HgwHeldInterface* pHeldMemory = pNode->value;
        m_held.RemoveNode(pNode);
        pHeldMemory->Unhold();
    }
}

// Called from Acquire with m_lock held. Each Btv interface published adds an entry to m_held that
// stays for the client's lifetime, so a reader with an outdated pointer still finds valid memory
// and is turned away by TryReference.
void HgwClient::PublishBtv(HgwHeldInterface* pHeld) {
    // Without room to hold its memory the interface is not published, and
    // every request takes the lock.
    if (pHeld->Type() != HGW_INTERFACE_BTV || m_held.AddTail(pHeld) == nullptr) return;
    pHeld->Hold();
    m_pBtvPublished.store(pHeld, std::memory_order_release);
}

void HgwClient::UnpublishBtv() { m_pBtvPublished.store(nullptr); }

DWORD HgwClient::Acquire(DWORD dwType) {
    if (dwType < HGW_INTERFACE_BTV || dwType > HGW_INTERFACE_SCO_PCM) return HGW_CLIENT_BAD_TYPE;
    {
        HgwLockGuard guard(m_lock);
        if (m_pHeld != nullptr) {
            // A client holds one type at a time; another type is refused until the last Release.
            if (m_pHeld->Type() != dwType) return HGW_CLIENT_BAD_TYPE;
            ++m_cAcquires;
            return HGW_OK;
        }
        m_dwType = dwType;
    }
    // The stack is asked without the lock held; another thread of the
    // caller may have acquired meanwhile, and then ours goes back.
    void* pInterface = nullptr;
    DWORD dwResult = HgwGetInterface(dwType, &pInterface);
    if (dwResult != HGW_OK) return dwResult;
    if (pInterface == nullptr) return HGW_CLIENT_NO_INTERFACE;
    // If threads A and B both find nothing held, A installs its interface with a count of 1; B
    // then raises the count to 2 and returns its own pointer to the stack. Two Releases are needed
    // after that.
    BOOL fKept = FALSE;
    {
        HgwLockGuard guard(m_lock);
        if (m_pHeld == nullptr) {
            m_pHeld = new (std::nothrow) HgwHeldInterface(dwType, pInterface);
            fKept = m_pHeld != nullptr;
            if (fKept) {
                m_cAcquires = 1;
                PublishBtv(m_pHeld);
            } else
                dwResult = HGW_CLIENT_NO_MEMORY;
        } else if (m_pHeld->Type() == dwType) {
            ++m_cAcquires;
        } else {
            dwResult = HGW_CLIENT_BAD_TYPE;
        }
    }
    if (!fKept) HgwReleaseInterface(dwType, pInterface);
    return dwResult;
}

// The waiter goes even when other acquires keep the interface held.
DWORD HgwClient::Release(DWORD dwKey) {
    RemoveWaiter(dwKey);
    return Release();
}

DWORD HgwClient::Release() {
    HgwHeldInterface* pHeld = nullptr;
    DWORD dwBtv = 0;
    {
        HgwLockGuard guard(m_lock);
        // A release without an acquire is harmless and reports success. With a count of 2 the
        // first call only lowers it to 1; the second goes on to detach the interface.
        if (m_cAcquires == 0) return HGW_OK;
        if (m_pHeld == nullptr) return HGW_CLIENT_NO_INTERFACE;
        if (--m_cAcquires != 0) return HGW_OK;
        // Detaching under the lock turns new requests away, while requests already using the
        // interface keep their references.
        pHeld = m_pHeld;
        m_pHeld = nullptr;
        UnpublishBtv();
        dwBtv = m_dwBtvHandle;
        m_dwBtvHandle = 0;
    }
    if (pHeld->Type() == HGW_INTERFACE_BTV && dwBtv != 0) HgwCloseBtvUser(pHeld->Get(), dwBtv);
    // Returns the stack's result if this was the last reference, or 0 if a running request still
    // has one and will do the release itself.
    return pHeld->Dereference();
}

// Tells a missing interface from a missing user. No reference is taken, so the answer may be
// outdated by the time the caller acts on it; UseBtv is the call that pins the interface.
DWORD HgwClient::CheckBtv() {
    HgwLockGuard guard(m_lock);
    if (m_pHeld == nullptr || m_pHeld->Type() != HGW_INTERFACE_BTV) return HGW_CLIENT_NO_INTERFACE;
    return m_dwBtvHandle == 0 ? HGW_CLIENT_NO_BTV_USER : HGW_OK;
}

// FALSE does not mean there is no user, only that the caller must ask again under the lock. The
// outputs are left untouched then.
BOOL HgwClient::UsePublishedBtv(HgwHeldInterface** ppHeld, DWORD* pdwHandle) {
    HgwHeldInterface* pHeld = m_pBtvPublished.load(std::memory_order_acquire);
    if (pHeld == nullptr) return FALSE;
    DWORD dwHandle = m_dwBtvHandle.load(std::memory_order_acquire);
    if (dwHandle == 0 || !pHeld->TryReference()) return FALSE;
    // Still published after the user was read: the user is this
    // interface's (a later interface's user is only set after this one was
    // unpublished, and this load is ordered after the user's).
    if (m_pBtvPublished.load(std::memory_order_acquire) != pHeld) {
        // This may be the last reference, in which case the interface goes back to the stack from
        // here.
        pHeld->Dereference();
        return FALSE;
    }
    *ppHeld = pHeld;
    *pdwHandle = dwHandle;
    return TRUE;
}

DWORD HgwClient::UseBtv(HgwHeldInterface** ppHeld, DWORD* pdwHandle) {
    if (UsePublishedBtv(ppHeld, pdwHandle)) return HGW_OK;
    *ppHeld = nullptr;
    *pdwHandle = 0;
    HgwLockGuard guard(m_lock);
    if (m_pHeld == nullptr || m_pHeld->Type() != HGW_INTERFACE_BTV) return HGW_CLIENT_NO_INTERFACE;
    if (m_dwBtvHandle == 0) return HGW_CLIENT_NO_BTV_USER;
    // A plain Reference is enough under the lock: while m_pHeld is set, the client's own reference
    // keeps the count above 0. The caller must Dereference when done.
    m_pHeld->Reference();
    *ppHeld = m_pHeld;
    *pdwHandle = m_dwBtvHandle;
    return HGW_OK;
}

// Returns the interface referenced, or null when the client holds none or one of another type.
HgwHeldInterface* HgwClient::UseInterface(DWORD dwType) {
    HgwLockGuard guard(m_lock);
    if (m_pHeld == nullptr || m_pHeld->Type() != dwType) return nullptr;
    m_pHeld->Reference();
    return m_pHeld;
}

DWORD HgwClient::BtvHandle() {
    HgwLockGuard guard(m_lock);
    return m_dwBtvHandle;
}

void HgwClient::SetBtvHandle(DWORD dwHandle) {
    HgwLockGuard guard(m_lock);
    m_dwBtvHandle = dwHandle;
}

// Reading and clearing happen under one lock, so of two threads that want to close the user only
// one gets the nonzero handle.
DWORD HgwClient::TakeBtvHandle() {
    HgwLockGuard guard(m_lock);
    DWORD dwHandle = m_dwBtvHandle;
    m_dwBtvHandle = 0;
    return dwHandle;
}

// On success the list takes over the caller's reference, which RemoveWaiter or the destructor
// later drops; on FALSE the caller still owns it. Waiters are refused once closing has begun,
// because BeginClose has already copied the list and would not cancel a late one.
BOOL HgwClient::AddWaiter(HgwWaiter* pWaiter) {
    HgwLockGuard guard(m_lock);
    if (m_fClosing) return FALSE;
    return m_waiters.AddTail(pWaiter) != nullptr;
}

// Key and type must both match, and the waiter comes back with a reference for the caller to drop.
HgwWaiter* HgwClient::FindWaiter(DWORD dwKey, DWORD dwType) {
    HgwLockGuard guard(m_lock);
    for (SListNode<HgwWaiter*>* pNode = m_waiters.GetHead(); pNode != nullptr; pNode = pNode->next) {
        if (pNode->value->Key() == dwKey && pNode->value->Type() == dwType) {
            pNode->value->Reference();
            return pNode->value;
        }
    }
    return nullptr;
}

// Matches by key alone and takes the first hit. The list's reference passes to the caller, so none
// is added here.
HgwWaiter* HgwClient::UnlinkWaiter(DWORD dwKey) {
    HgwLockGuard guard(m_lock);
    for (SListNode<HgwWaiter*>* pNode = m_waiters.GetHead(); pNode != nullptr; pNode = pNode->next) {
        if (pNode->value->Key() == dwKey) {
            HgwWaiter* pWaiter = pNode->value;
            m_waiters.RemoveNode(pNode);
            return pWaiter;
        }
    }
    return nullptr;
}

void HgwClient::RemoveWaiter(DWORD dwKey) {
    // A request still waiting on it keeps it alive until its wait returns.
    if (HgwWaiter* pWaiter = UnlinkWaiter(dwKey)) {
        pWaiter->Cancel();
        pWaiter->Retire();
        pWaiter->Dereference();
    }
}

void HgwClient::BeginClose() {
    HgwHeldInterface* pHeld = nullptr;
    DWORD dwBtv = 0;
    SList<HgwWaiter*> waiters;
    {
        HgwLockGuard guard(m_lock);
        // Set in the same locked section that copies the waiters, so a waiter is either in the
        // copy or refused by AddWaiter.
        m_fClosing = TRUE;
        for (SListNode<HgwWaiter*>* pNode = m_waiters.GetHead(); pNode != nullptr; pNode = pNode->next) {
            if (waiters.AddTail(pNode->value) != nullptr) pNode->value->Reference();
        }
        if (m_pHeld != nullptr && m_pHeld->Type() == HGW_INTERFACE_BTV && m_dwBtvHandle != 0) {
            pHeld = m_pHeld;
            pHeld->Reference();
            dwBtv = m_dwBtvHandle;
            // Clearing the handle keeps a later Release or the destructor from closing the same
            // user again. The interface and its acquire count stay as they are.
            m_dwBtvHandle = 0;
        }
    }
    for (SListNode<HgwWaiter*>* pNode = waiters.GetHead(); pNode != nullptr; pNode = pNode->next) {
        pNode->value->Cancel();
        pNode->value->Dereference();
    }
    // A BTV_WAIT blocks inside the stack on the caller's event; closing the
    // Btv user is what ends it from here.
    if (pHeld != nullptr) {
        HgwCloseBtvUser(pHeld->Get(), dwBtv);
        pHeld->Dereference();
    }
}

// Counts the acquires not yet released, not the references that running requests have on the
// interface.
DWORD HgwClient::ReferenceCount() {
    HgwLockGuard guard(m_lock);
    return m_cAcquires;
}

// The type last asked for while nothing was held. It stays after a release or a failed acquire, so
// HoldsInterface is what tells whether an interface is there.
DWORD HgwClient::InterfaceType() {
    HgwLockGuard guard(m_lock);
    return m_dwType;
}

BOOL HgwClient::HoldsInterface() {
    HgwLockGuard guard(m_lock);
    return m_pHeld != nullptr;
}
