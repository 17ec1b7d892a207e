// The link layer: the stack's RFCOMM interface with its registration, the
// channel's state machine and the RFCOMM event thread, reporting whatever
// the records must hear to the hidden window as posted messages.
#pragma once

#include <windows.h>

#include <tandrel.h>

#include <atomic>
#include <memory>

#include "obex_rfcomm_fsm.h"

namespace obex::rfcomm_internal {

// Built step by step (a failed step leaves the earlier ones for the next
// attempt), torn down as a whole.
class LinkLayer final : public ObexFsmLink {
public:
    HANDLE abort = nullptr;
    IRfc* rfc = nullptr;
    std::atomic<bool> registered{false};  // the worker reads it to send
    DWORD handle = 0;
    BYTE channel = 0;
    OBEX_FSM* machine = nullptr;
    HANDLE eventThread = nullptr;

    // ObexFsmLink, on the machine's worker.
    DWORD Send(CRfcCommand& message) override;
    void TransportUp(ObexFsmRole side) override;
    void TransportDown(ObexFsmRole side) override;
    void ConnectFailed(ObexFsmRole side) override;
    void DataReceived(ObexFsmRole side, std::unique_ptr<CRfcData> message) override;
    void ErrorSignal() override;

    // Ends the threads and lets go of the stack. The links still open are
    // closed and the stack handle goes in any case, so a peer sees its link
    // end even when a release still waited in the machine's queue (stopping
    // discards it) or a thread is stuck. A thread that does not end in time
    // is never killed: the layer is then left to it, unfreed (the interface
    // stays, so its calls find the handle gone).
    void Close();

    static DWORD WINAPI EventThread(LPVOID parameter);

private:
    void CloseOpenLinks();
    void Post(UINT message, ObexFsmRole role);
    void CheckWindow(HWND window);
};

// The window thread's link layer, while one is built.
extern LinkLayer* g_link;

void TearDownLinkLayer();

// The channel's machine, or null while no link layer is built.
OBEX_FSM* Machine();

}  // namespace obex::rfcomm_internal
