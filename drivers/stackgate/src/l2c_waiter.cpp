/*
 * Turns the stack's L2CAP indications into event records and hands the newest one to a waiting
 * request. A callback resolves its context cookie to a referenced waiter through the global live
 * list, overwrites that waiter's buffer under its buffer lock and sets the data event; the wait
 * wakes on that event and copies the record out. A waiter is created, then published before its
 * context goes to the stack, and is off the live list before its memory is freed. The live-list
 * lock and a buffer lock are never held together.
 */
#include "l2c_waiter.h"

#include <new>

#include <sarchive.h>

#include "hgw_protocol.h"
#include "stack_corvex.h"

namespace {

// The waiters that callbacks may reach, by cookie.
HgwLock g_liveLock;
// Entries hold no reference; a pointer here stays valid because Retire unlinks it before the
// memory goes.
SList<L2cWaiter*> g_live;
// Guarded by g_liveLock. Incremented before use, so the first cookie is 1 and 0 keeps meaning "not
// published".
DWORD_PTR g_nextCookie = 0;

}  // namespace

L2cWaiter::L2cWaiter()
    : HgwWaiter(HGW_INTERFACE_L2C),
      m_hData(nullptr),
      m_hCancel(nullptr),
      m_hStop(nullptr),
      m_pbBuffer(nullptr),
      m_cookie(0) {}

DWORD L2cWaiter::Create(L2cWaiter** ppWaiter) {
    *ppWaiter = nullptr;
    L2cWaiter* pWaiter = new (std::nothrow) L2cWaiter;
    if (pWaiter == nullptr) return HGW_L2C_NO_MEMORY;
    pWaiter->m_pbBuffer = static_cast<BYTE*>(LocalAlloc(LPTR, L2C_WAITER_BUFFER_BYTES));
    if (pWaiter->m_pbBuffer == nullptr) {
        // Drops the only reference, so the destructor runs; it copes with a half-built waiter
        // because the constructor nulls every handle and the buffer.
        pWaiter->Dereference();
        return HGW_L2C_NO_MEMORY;
    }
    pWaiter->m_hData = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    pWaiter->m_hCancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Opens the stack's event; when the stack has not made it, it is not
    // running, and the event is made set so that waits end at once.
    pWaiter->m_hStop = CreateEventW(nullptr, TRUE, TRUE, CORVEX_STACK_STOP_EVENT);
    if (pWaiter->m_hData == nullptr || pWaiter->m_hCancel == nullptr || pWaiter->m_hStop == nullptr) {
        pWaiter->Dereference();
        return HGW_L2C_NO_EVENT;
    }
    *ppWaiter = pWaiter;
    return HGW_OK;
}

L2cWaiter::~L2cWaiter() {
    // Finds nothing to unlink when the waiter was never published or has already been retired.
    Retire();
    for (HANDLE h : {m_hData, m_hCancel, m_hStop}) {
        if (h != nullptr) CloseHandle(h);
    }
    if (m_pbBuffer != nullptr) LocalFree(m_pbBuffer);
}

void L2cWaiter::Cancel() { SetEvent(m_hCancel); }

void L2cWaiter::Publish() {
    HgwLockGuard guard(g_liveLock);
    // A repeated call keeps the first cookie, so a context already installed stays valid and the
    // list gets no duplicate.
    if (m_cookie != 0) return;
    m_cookie = ++g_nextCookie;
    g_live.AddTail(this);
}

// A callback that took its reference before this may still deliver; the memory lasts until it
// dereferences.
void L2cWaiter::Retire() {
    HgwLockGuard guard(g_liveLock);
    for (SListNode<L2cWaiter*>* pNode = g_live.GetHead(); pNode != nullptr; pNode = pNode->next) {
        if (pNode->value == this) {
            g_live.RemoveNode(pNode);
            return;
        }
    }
}

L2cWaiter* L2cWaiter::Find(LPVOID pvContext) {
    DWORD_PTR cookie = reinterpret_cast<DWORD_PTR>(pvContext);
    if (cookie == 0) return nullptr;
    // The reference is taken before the lock is left; otherwise the waiter could be retired and
    // freed in between.
    HgwLockGuard guard(g_liveLock);
    for (SListNode<L2cWaiter*>* pNode = g_live.GetHead(); pNode != nullptr; pNode = pNode->next) {
        if (pNode->value->m_cookie == cookie) {
            // A live waiter is still its client's, so its count is above 0.
            pNode->value->Reference();
            return pNode->value;
        }
    }
    return nullptr;
}

DWORD L2cWaiter::WaitForEvent(BYTE* pRecord) {
    HANDLE ahEvents[] = {m_hData, m_hCancel, m_hStop};
    // The lowest signalled index wins, so a pending record is still returned after a cancel and
    // the following wait ends. A failed wait also reports HGW_L2C_WAIT_ENDED.
    if (WaitForMultipleObjects(3, ahEvents, FALSE, INFINITE) != WAIT_OBJECT_0) return HGW_L2C_WAIT_ENDED;
    HgwLockGuard guard(m_bufferLock);
    memcpy(pRecord, m_pbBuffer, HGW_L2C_EVENT_RECORD_BYTES);
    return HGW_OK;
}

// Record layout: kind at 0, parameter count at 4, status at 8, payload length at 16, payload from
// 20. The fill callable writes the payload and returns the status.
template <typename Fill>
void L2cWaiter::Deliver(DWORD dwKind, DWORD dwParamCount, DWORD dwLength, Fill fill) {
    {
        // Only the newest indication is kept; the copy in WaitForEvent and
        // this write never interleave.
        HgwLockGuard guard(m_bufferLock);
        // Clears leftovers of a longer record: a 2-byte disconnect after a 34-byte configure
        // leaves zeros from byte 22.
        memset(m_pbBuffer, 0, L2C_WAITER_BUFFER_BYTES);
        HgwStore32(m_pbBuffer + 0, dwKind);
        HgwStore32(m_pbBuffer + 4, dwParamCount);
        HgwStore32(m_pbBuffer + 16, dwLength);
        HgwStore32(m_pbBuffer + 8, fill(m_pbBuffer));
    }
    // Set once the record is complete and the lock is free. The event is auto-reset, so two
    // indications before a wait give one wake-up, with the second record.
    SetEvent(m_hData);
}

namespace {

// Writes an address through an archive, as the message classes do; the
// record's status is the archive's result.
DWORD PutAddress(BYTE* p, const BD_ADDR* pAddress) {
    // The address bytes stay zero from Deliver's clearing, and this counts as success.
    if (pAddress == nullptr) return HGW_OK;
    BYTE abAddress[HGW_ADDRESS_BYTES];
    HgwPutAddress(abAddress, *pAddress);
    SArchive ar(p, ARC_MODE_STORE, HGW_ADDRESS_BYTES);
    return ar.Write(abAddress, HGW_ADDRESS_BYTES);
}

// Calls fn on the waiter of a callback's context, if it is still live.
template <typename Fn>
void WithWaiter(L2cWaiter* pWaiter, Fn fn) {
    if (pWaiter == nullptr) return;
    fn(*pWaiter);
    // Gives back the reference made by Find; it may be the last one if the waiter was retired
    // meanwhile.
    pWaiter->Dereference();
}

}  // namespace

void L2cWaiter::OnConnect(LPVOID pvContext, WORD wCid, WORD wPsm, BYTE bIdentifier, const BD_ADDR* pAddress) {
    WithWaiter(Find(pvContext), [&](L2cWaiter& w) {
        // Length 11 is 2 + 2 + 1 + 6, with the address unaligned at bytes 25 to 30.
        w.Deliver(HGW_L2C_EVENT_CONNECT, 4, 11, [&](BYTE* p) {
            HgwStore16(p + 20, wCid);
            HgwStore16(p + 22, wPsm);
            p[24] = bIdentifier;
            return PutAddress(p + 25, pAddress);
        });
    });
}

void L2cWaiter::OnConfigure(LPVOID pvContext, WORD wCid, WORD wMtu, WORD wFlushTimeout, const L2C_FLOW_SPEC* pFlow) {
    WithWaiter(Find(pvContext), [&](L2cWaiter& w) {
        // Length 34 is three u16 values plus the 28-byte flow specification at 26.
        w.Deliver(HGW_L2C_EVENT_CONFIGURE, 4, 34, [&](BYTE* p) -> DWORD {
            HgwStore16(p + 20, wCid);
            HgwStore16(p + 22, wMtu);
            HgwStore16(p + 24, wFlushTimeout);
            if (pFlow != nullptr)
                memcpy(p + 26, pFlow->Bytes, HGW_L2C_FLOW_SPEC_BYTES);
            else
                memset(p + 26, 0xFF, HGW_L2C_FLOW_SPEC_BYTES);  // no flow specification
            return HGW_OK;
        });
    });
}

void L2cWaiter::OnDisconnect(LPVOID pvContext, WORD wCid) {
    WithWaiter(Find(pvContext), [&](L2cWaiter& w) {
        w.Deliver(HGW_L2C_EVENT_DISCONNECT, 1, 2, [&](BYTE* p) -> DWORD {
            HgwStore16(p + 20, wCid);
            return HGW_OK;
        });
    });
}

void L2cWaiter::OnQosViolation(LPVOID pvContext, const BD_ADDR* pAddress) {
    WithWaiter(Find(pvContext), [&](L2cWaiter& w) {
        w.Deliver(HGW_L2C_EVENT_QOS_VIOLATION, 1, 6, [&](BYTE* p) -> DWORD {
            PutAddress(p + 20, pAddress);
            return HGW_OK;
        });
    });
}

// The casts hide the differing parameter lists from the compiler, so each kind must stay paired
// with the function whose signature the stack calls for it.
PFN_L2C_CALLBACK L2cWaiter::CallbackFor(WORD wKind) {
    switch (wKind) {
        case L2C_IND_CONNECT:
            return reinterpret_cast<PFN_L2C_CALLBACK>(&OnConnect);
        case L2C_IND_CONFIGURE:
            return reinterpret_cast<PFN_L2C_CALLBACK>(&OnConfigure);
        case L2C_IND_DISCONNECT:
            return reinterpret_cast<PFN_L2C_CALLBACK>(&OnDisconnect);
        case L2C_IND_QOS_VIOLATION:
            return reinterpret_cast<PFN_L2C_CALLBACK>(&OnQosViolation);
        default:
            return nullptr;
    }
}
