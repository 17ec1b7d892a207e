// The SCO PCM channel: the audio path's operations and the blocking wait
// for its two events. The frame's handle field is the waiter key.
#include "channels.h"
#include "hgw_protocol.h"
#include "sco_waiter.h"
#include "stack_corvex.h"

namespace {

IScoPcm* Sco(FramedRequest& r) { return r.Interface<IScoPcm>(); }

BOOL ReplyStatus(FramedRequest& r, DWORD dwStatus) {
    r.call.SetStatus(dwStatus);
    return r.Reply();
}

BOOL Open(FramedRequest& r) {
    ScoPcmWaiter* pWaiter = nullptr;
    DWORD dwStatus = ScoPcmWaiter::Create(&pWaiter);
    if (dwStatus == HGW_OK) {
        dwStatus = HgwOpenChannel<IScoPcm>(r, HGW_INTERFACE_SCO_PCM, HGW_SCO_NO_INTERFACE, [&](IScoPcm& sco) -> DWORD {
            // The stack may call the sink until the interface is released.
            HgwInterfaceUse use(r.client, HGW_INTERFACE_SCO_PCM);
            if (!use.KeepAlive(pWaiter)) return HGW_SCO_NO_MEMORY;
            DWORD dwResult = sco.Open(r.call.In32(20), pWaiter->Sink());
            if (dwResult != HGW_OK) return dwResult;
            pWaiter->SetKey(r.call.Handle());
            if (!r.client.AddWaiter(pWaiter)) return HGW_SCO_NO_MEMORY;
            pWaiter = nullptr;  // the client's now
            return HGW_OK;
        });
    }
    if (pWaiter != nullptr) pWaiter->Dereference();
    return ReplyStatus(r, dwStatus);
}

BOOL Close(FramedRequest& r) {
    // The stack's close sets the sink's second event, which ends a 719
    // waiting on another thread.
    return HgwCloseChannel<IScoPcm>(r, HGW_INTERFACE_SCO_PCM, TRUE, [](IScoPcm& sco) { return sco.Close(); });
}

BOOL Op3(FramedRequest& r) { return ReplyStatus(r, Sco(r)->Op3(r.call.In32(20))); }
BOOL Op4(FramedRequest& r) { return ReplyStatus(r, Sco(r)->Op4()); }
BOOL Op5(FramedRequest& r) { return ReplyStatus(r, Sco(r)->Op5(r.call.In32(20))); }
BOOL Op6(FramedRequest& r) { return ReplyStatus(r, Sco(r)->Op6()); }

BOOL Wait(FramedRequest& r) {
    HgwWaiterRef waiter(r.client.FindWaiter(r.call.Handle(), HGW_INTERFACE_SCO_PCM));
    // No waiter for the key: the wait ends at once, as a failed wait does.
    DWORD dwReply = waiter.Get() != nullptr ? static_cast<ScoPcmWaiter*>(waiter.Get())->Wait() : HGW_SCO_WAIT_ENDED;
    r.call.SetReplyMessage(dwReply);
    return ReplyStatus(r, dwReply == HGW_SCO_WAIT_ENDED ? HGW_SCO_WAIT_FAILED : HGW_OK);
}

constexpr FramedRow kRows[] = {
    {HGW_SCO_OPEN, 24, 20, ReplyPlace::Input, TRUE, 0, Open},
    {HGW_SCO_CLOSE, 20, 20, ReplyPlace::Input, TRUE, 0, Close},
    {HGW_SCO_OP3, 24, 20, ReplyPlace::Input, FALSE, 0, Op3},
    {HGW_SCO_OP4, 20, 20, ReplyPlace::Input, FALSE, 0, Op4},
    {HGW_SCO_OP5, 24, 20, ReplyPlace::Input, FALSE, 0, Op5},
    {HGW_SCO_OP6, 20, 20, ReplyPlace::Input, FALSE, 0, Op6},
    {HGW_SCO_WAIT, 20, 20, ReplyPlace::Input, FALSE, HGW_SCO_WAIT, Wait},
};

}  // namespace

const FramedChannel g_hgwScoPcmChannel = {HGW_INTERFACE_SCO_PCM, HGW_SCO_NO_INTERFACE, FALSE, kRows,
                                          sizeof kRows / sizeof kRows[0]};
