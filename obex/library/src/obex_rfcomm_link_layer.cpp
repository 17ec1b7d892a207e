// The link layer's threads: the RFCOMM event thread only waits for the
// stack's primitives and posts them to the state machine; the machine's
// worker runs the channel's transitions and hands whatever the records must
// hear to the hidden window as posted messages. Neither touches a record, a
// side or the layer's set-up.
#include "obex_rfcomm_link_layer.h"

#include "obex_rfcomm_shared.h"

namespace obex::rfcomm_internal {
namespace {

// How long a teardown waits for the event thread after the abort event.
constexpr DWORD kEventThreadWaitMs = 1000;
// A release or close that the stack refused: a pause, then the question beep.
constexpr DWORD kErrorSignalPauseMs = 250;
// The links one stack handle can carry: the client's and the server's.
constexpr int kLinksPerHandle = 2;

}  // namespace

DWORD LinkLayer::Send(CRfcCommand& message) { return registered ? rfc->Send(handle, &message) : 1; }

void LinkLayer::TransportUp(ObexFsmRole side) { Post(WM_OBEX_TRANSPORT_UP, side); }

void LinkLayer::TransportDown(ObexFsmRole side) { Post(WM_OBEX_TRANSPORT_DOWN, side); }

void LinkLayer::ConnectFailed(ObexFsmRole side) { Post(WM_OBEX_CONNECT_FAILED, side); }

void LinkLayer::DataReceived(ObexFsmRole side, std::unique_ptr<CRfcData> message) {
    // No window (a set-up that stopped short of it, or a teardown): the
    // bytes have nobody to go to and are freed here.
    const HWND window = g_window;
    if (message->GetLength() == 0 || !window) return;
    if (!HandOverReceivedData(window, side == kRoleClient ? kClientParam : kServerParam, std::move(message)))
        CheckWindow(window);
}

void LinkLayer::ErrorSignal() {
    Sleep(kErrorSignalPauseMs);
    MessageBeep(MB_ICONQUESTION);
}

void LinkLayer::Close() {
    if (abort) SetEvent(abort);
    bool ended = !eventThread || WaitForSingleObject(eventThread, kEventThreadWaitMs) == WAIT_OBJECT_0;
    if (ended && machine) ended = machine->Stop();
    if (registered.exchange(false)) {
        CloseOpenLinks();
        rfc->Close(handle);
    }
    if (!ended) return;
    if (eventThread) CloseHandle(eventThread);
    if (rfc) ReleaseRfcInterface(rfc);
    if (machine) machine->Destroy();
    if (abort) CloseHandle(abort);
    delete this;
}

// A close goes out after whatever the link still carries, where the
// handle's end alone would cut it off: the peer gets the last frame
// sent (a DISCONNECT) before it sees the link end. One close per link
// (the client's and the server's), until the stack has none left.
void LinkLayer::CloseOpenLinks() {
    for (int link = 0; link < kLinksPerHandle; ++link) {
        CRfcCloseRequest close;
        if (rfc->Send(handle, &close) != 0) break;
    }
}

// On the worker, inside the transition that reports the link: the
// message names that link, so a late report cannot touch the next one.
void LinkLayer::Post(UINT message, ObexFsmRole role) {
    const HWND window = g_window;
    if (window && !PostMessageW(window, message, role == kRoleClient ? kClientParam : kServerParam,
                                static_cast<LPARAM>(machine ? machine->GetLinkId() : 0)))
        CheckWindow(window);
}

// A window that went without the teardown (its thread ended with the
// link up) takes nothing more: the link is released, so that the peer
// sees it close rather than talk to nobody.
void LinkLayer::CheckWindow(HWND window) {
    if (!IsWindow(window) && machine) machine->PostEvent(kReleaseRequestEvt, nullptr, TRUE);
}

LinkLayer* g_link = nullptr;

namespace {

// The stack's primitives as the machine's events: (service type, confirm
// event, indication event); 0 where the machine takes none.
struct PrimitiveEvents {
    DWORD service;
    LONG confirm;
    LONG indication;
};
constexpr PrimitiveEvents kPrimitiveEvents[] = {
    {RFC_SERVICE_START, kStartConfirmEvt, kStartIndicatEvt},
    {RFC_SERVICE_CLOSE, 0, kCloseIndicatEvt},
    {RFC_SERVICE_ESTABLISHMENT, kEstablishConfirmEvt, kEstablishIndicatEvt},
    {RFC_SERVICE_RELEASE, 0, kReleaseIndicatEvt},
    {RFC_SERVICE_SLEEP, kSleepConfirmEvt, kSleepIndicatEvt},
    {RFC_SERVICE_DATA, 0, kDataIndicatEvt},
    {RFC_SERVICE_PARAMETER_NEGOTIATION, kParmNegotConfirmEvt, kParmNegotIndicatEvt},
    {RFC_SERVICE_SERVICE_NEGOTIATION, kSrvNegotConfirmEvt, kSrvNegotIndicatEvt},
    {RFC_SERVICE_PORT_EMULATION, kPortEmulConfirmEvt, kPortEmulIndicatEvt},
    {RFC_SERVICE_FLOW, 0, kFlowCtrlIndicatEvt},
    {RFC_SERVICE_CONTROL_PARAMETER, kModemStatusConfirmEvt, kModemStatusIndicationEvt},
    {RFC_SERVICE_LINE_STATUS, 0, kLineStatIndicatEvt},
};

LONG EventFor(DWORD service, DWORD primitive) {
    for (const PrimitiveEvents& row : kPrimitiveEvents) {
        if (row.service != service) continue;
        if (primitive == RFC_PRIMITIVE_CONFIRM) return row.confirm;
        if (primitive == RFC_PRIMITIVE_INDICATION) return row.indication;
    }
    return 0;
}

}  // namespace

DWORD WINAPI LinkLayer::EventThread(LPVOID parameter) {
    LinkLayer& link = *static_cast<LinkLayer*>(parameter);
    // Ends when the abort event is set, the stack stops or the handle goes.
    while (link.rfc->Wait(link.handle, link.abort, INFINITE) == 0) {
        DWORD primitive = 0;
        DWORD service = 0;
        CRfcCommand* message = nullptr;
        if (link.rfc->Receive(link.handle, &primitive, &service, &message) != 0 || !message) {
            delete message;
            continue;
        }
        const LONG event = EventFor(service, primitive);
        if (event) {
            link.machine->PostEvent(event, message, TRUE);
        } else {
            delete message;
        }
    }
    return 0;
}

void TearDownLinkLayer() {
    LinkLayer* link = g_link;
    g_link = nullptr;
    if (link) link->Close();
}

OBEX_FSM* Machine() { return g_link ? g_link->machine : nullptr; }

}  // namespace obex::rfcomm_internal
