// L2cWaiter: the per-handle waiter of the L2CAP channel. The stack's
// indication callbacks write the newest event record into it and set its
// data event; a 340 request collects one record per wait.
//
// The stack is given an opaque cookie as the callbacks' context, never the
// waiter's address: a callback looks its waiter up among the live ones, so
// an indication that arrives after the handle was unregistered finds
// nothing instead of freed memory.
#pragma once

#include <windows.h>

#include <corvex.h>

#include "hgw_client.h"

#define L2C_WAITER_BUFFER_BYTES 220

class L2cWaiter : public HgwWaiter {
public:
    // A new waiter with its events: HGW_L2C_NO_MEMORY, HGW_L2C_NO_EVENT.
    static DWORD Create(L2cWaiter** ppWaiter);
    ~L2cWaiter() override;

    void Cancel() override;
    void Retire() override;
    // From now on the callbacks reach this waiter.
    void Publish();
    // The context to install with the callbacks.
    LPVOID Context() const { return reinterpret_cast<LPVOID>(m_cookie); }

    // Waits for an indication, the cancel event or the stack's stop; copies
    // the newest record (HGW_L2C_EVENT_RECORD_BYTES) on an indication.
    // HGW_OK, or HGW_L2C_WAIT_ENDED.
    DWORD WaitForEvent(BYTE* pRecord);

    // The driver's callback for an indication kind (1-4); null for others.
    static PFN_L2C_CALLBACK CallbackFor(WORD wKind);

private:
    L2cWaiter();
    static L2cWaiter* Find(LPVOID pvContext);  // referenced, or null
    static void OnConnect(LPVOID pvContext, WORD wCid, WORD wPsm, BYTE bIdentifier, const BD_ADDR* pAddress);
    static void OnConfigure(LPVOID pvContext, WORD wCid, WORD wMtu, WORD wFlushTimeout, const L2C_FLOW_SPEC* pFlow);
    static void OnDisconnect(LPVOID pvContext, WORD wCid);
    static void OnQosViolation(LPVOID pvContext, const BD_ADDR* pAddress);
    // Writes one record under the buffer lock and sets the data event.
    template <typename Fill>
    void Deliver(DWORD dwKind, DWORD dwParamCount, DWORD dwLength, Fill fill);

    HANDLE m_hData;    // auto-reset: an indication is waiting
    HANDLE m_hCancel;  // manual-reset: the handle is going away
    HANDLE m_hStop;    // the stack's "QuorlStackStop"
    BYTE* m_pbBuffer;  // L2C_WAITER_BUFFER_BYTES, zero-filled
    HgwLock m_bufferLock;
    DWORD_PTR m_cookie;
};
