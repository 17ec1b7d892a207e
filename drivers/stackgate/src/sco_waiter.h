// ScoPcmWaiter: the waiter of an open SCO PCM user. It embeds the sink that
// the stack calls on its own threads; the sink's two events end a 719 wait.
// The stack may call the sink until its interface is released, so the
// interface keeps the waiter alive until then (HgwHeldInterface::KeepAlive).
#pragma once

#include <windows.h>

#include <corvex.h>

#include "hgw_client.h"

class ScoPcmWaiter : public HgwWaiter {
public:
    // A new waiter: HGW_SCO_NO_MEMORY, or HGW_SCO_NO_EVENT when none of its
    // events could be created (with only some, waits on it fail).
    static DWORD Create(ScoPcmWaiter** ppWaiter);
    ~ScoPcmWaiter() override;

    void Cancel() override;
    ScoPcmSink* Sink() { return &m_sink; }
    // The reply number of a 719: HGW_SCO_FIRST_EVENT, HGW_SCO_SECOND_EVENT,
    // or HGW_SCO_WAIT_ENDED when the stack stopped, the handle is going away
    // or the wait failed.
    DWORD Wait();

private:
    class WaiterSink : public ScoPcmSink {
    public:
        explicit WaiterSink(ScoPcmWaiter& owner) : m_owner(owner) {}
        DWORD Op1() override { return 1; }
        DWORD Op2() override { return SetEvent(m_owner.m_hFirst); }
        DWORD Op3() override { return SetEvent(m_owner.m_hSecond); }

    private:
        ScoPcmWaiter& m_owner;
    };

    ScoPcmWaiter();

    HANDLE m_hFirst;   // auto-reset, set by the sink's operation 2
    HANDLE m_hSecond;  // manual-reset, set by the sink's operation 3
    HANDLE m_hStop;    // the stack's "QuorlStackStop"
    HANDLE m_hCancel;  // manual-reset: the handle is going away
    WaiterSink m_sink;
};
