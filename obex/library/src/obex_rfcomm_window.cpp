// Deliveries on the window thread: the hidden window's messages become the
// records' transport events, in the order the links produced them, and the
// stack's status decides when the link layer is dropped and built again.
#include <windows.h>

#include <memory>
#include <new>
#include <utility>

#include "obex_engine.h"
#include "obex_received_data.h"
#include "obex_records.h"
#include "obex_rfcomm_fsm.h"
#include "obex_rfcomm_link_layer.h"
#include "obex_rfcomm_shared.h"

namespace obex::rfcomm_internal {
namespace {

// The stack settles for this long after it reports being up again.
constexpr UINT kRebuildDelayMs = 500;

Side& SideOf(WPARAM param) { return param == kClientParam ? g_client : g_server; }

// The record that received bytes and returned buffers belong to: the
// client's while its link is in use, else the server's.
ObexAppRecord* ActiveRecord() { return LinkInUse(g_client) ? g_client.record : g_server.record; }

// The links of both sides are gone (the stack stopped or restarts).
void DropLinks() {
    DropDeferredData();
    for (Side* side : {&g_client, &g_server}) {
        if (!LinkInUse(*side)) continue;
        SetSideState(*side, kSideIdle);
        // The program may call back into the library from the delivery.
        if (ObexAppRecord* record = side->record) TransportDownDelivery(record, 0);
    }
}

}  // namespace

void ReleaseLink(DWORD link) {
    OBEX_FSM* machine = Machine();
    if (!machine) return;
    machine->PostEvent(kReleaseRequestEvt, link ? new (std::nothrow) ObexLinkTag(link) : nullptr, TRUE);
}

namespace {

// Whatever reaches the window now waits behind a frame in flight or behind
// what already waits.
bool MustWait() { return g_framesInFlight > 0 || !g_waiting.empty(); }

void Wait(UINT message, WPARAM param, DWORD link, std::unique_ptr<CRfcData> data = nullptr) {
    g_waiting.push_back(Waiting{message, ReceivedData{param, std::move(data)}, link});
}

void DeliverUp(WPARAM param, DWORD link) {
    if (param == kClientParam) {
        if (g_client.state == kSideDisconnecting) {
            ReleaseLink(link);  // the program let go while the link was still being made
        } else if (g_client.state == kSideConnecting && g_client.record) {
            g_client.link = link;
            SetSideState(g_client, kSideConnected);
            TransportUpDelivery(g_client.record);
        }
        return;
    }
    ObexAppRecord* record = g_server.record;
    if (!record) {
        ReleaseLink(link);  // nobody serves this channel
        return;
    }
    // The machine reports the server's link up twice; the record hears it once.
    if (!BindTransport(record->parser, &record->transport)) return;
    g_server.link = link;
    SetSideState(g_server, kSideConnected);
    TransportUpDelivery(record);
}

// Everything before this down in the window's order belonged to the link
// that went down and has been handled; what follows is the next link's.
void DeliverDown(WPARAM param, DWORD link) {
    Side& side = SideOf(param);
    if (!LinkInUse(side)) return;
    if (link && side.link && link != side.link) return;  // another link's down: the side's own is still up
    SetSideState(side, kSideIdle);
    if (ObexAppRecord* record = side.record) TransportDownDelivery(record, param == kClientParam ? 1 : 0);
}

void OnTransportUp(WPARAM param, DWORD link) {
    if (MustWait()) return Wait(WM_OBEX_TRANSPORT_UP, param, link);
    DeliverUp(param, link);
}

void OnTransportDown(WPARAM param, DWORD link) {
    if (MustWait()) return Wait(WM_OBEX_TRANSPORT_DOWN, param, link);
    DeliverDown(param, link);
}

void OnConnectFailed(WPARAM param) {
    if (param == kClientParam) {
        if (OBEX_FSM* machine = Machine()) machine->SetFrameSize(kObexDefaultFrameSize);
        if (!LinkInUse(g_client)) return;
        SetSideState(g_client, kSideIdle);
        if (ObexAppRecord* record = g_client.record) TransportDownDelivery(record, 0);
        return;
    }
    if (LinkInUse(g_server)) {
        SetSideState(g_server, kSideIdle);
        MessageBoxW(nullptr, u"Please check if remote device is active.", u"Unable to Connect",
                    MB_ICONINFORMATION | MB_TOPMOST);
    } else {
        MessageBoxW(nullptr, u"Something is wrong!! U r in a wrong space!", u"NORVANEBTSTACK_OnServerConnectTimeout",
                    MB_TOPMOST);
    }
}

void Parse(const CRfcData& message) {
    if (ObexAppRecord* record = ActiveRecord()) OBPROT_ParseRx(record, message.GetData(), message.GetLength());
}

// What waited, in order, for as long as no frame is in flight (parsing may
// send again).
void DeliverWaiting() {
    while (g_framesInFlight == 0 && !g_waiting.empty()) {
        Waiting next = std::move(g_waiting.front());
        g_waiting.pop_front();
        if (next.message == WM_OBEX_DATA_RECEIVED) {
            Parse(*next.arrival.data);
        } else if (next.message == WM_OBEX_TRANSPORT_UP) {
            DeliverUp(next.arrival.side, next.link);
        } else {
            DeliverDown(next.arrival.side, next.link);
        }
    }
}

// Everything the machine handed over so far: this message may stand for
// arrivals whose own messages were lost, or find them taken already.
void OnDataReceived() {
    for (ReceivedData& arrival : ReceivedQueue().TakeAll()) {
        if (MustWait()) {
            Wait(WM_OBEX_DATA_RECEIVED, arrival.side, 0, std::move(arrival.data));
            continue;
        }
        Parse(*arrival.data);
    }
}

void OnDataSent(BYTE* buffer) {
    if (g_framesInFlight > 0) --g_framesInFlight;
    ObexTransmitComplete(ActiveRecord(), buffer);
    DeliverWaiting();
}

// The link layer goes while the window stays. What its threads posted and
// the window has not handled yet belongs to links that no longer exist (a
// late "up" would bind a record to nothing).
void DropLinkLayer(HWND window) {
    TearDownLinkLayer();
    DrainWindowMessages(window, WM_OBEX_CONNECT_FAILED);
    DropLinks();
}

void OnStackStatus(HWND window, WPARAM status) {
    switch (status) {
        case QUORL_STATUS_STACK_DOWN:
            // Nothing of the stopped stack is used again; the links are lost.
            g_stackMarked = true;
            DropLinkLayer(window);
            break;
        case QUORL_STATUS_STACK_STARTING:
            g_stackMarked = true;
            break;
        case QUORL_STATUS_STACK_UP:
            if (!g_stackMarked) break;
            g_stackMarked = false;
            DropLinkLayer(window);
            SetTimer(window, kRebuildTimer, kRebuildDelayMs, nullptr);
            break;
        default:
            break;
    }
}

void OnRebuildTimer(HWND window) {
    KillTimer(window, kRebuildTimer);
    if (g_window == window && !g_link) SetUpTransport(false);
}

}  // namespace

LRESULT CALLBACK ObexWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_OBEX_TRANSPORT_UP:
            OnTransportUp(wParam, static_cast<DWORD>(lParam));
            break;
        case WM_OBEX_TRANSPORT_DOWN:
            OnTransportDown(wParam, static_cast<DWORD>(lParam));
            break;
        case WM_OBEX_CONNECT_FAILED:
            OnConnectFailed(wParam);
            break;
        case WM_OBEX_DATA_RECEIVED:
            OnDataReceived();
            break;
        case WM_OBEX_DATA_SENT:
            OnDataSent(reinterpret_cast<BYTE*>(lParam));
            break;
        case WM_OBEX_STACK_STATUS:
            OnStackStatus(window, wParam);
            break;
        case WM_TIMER:
            if (wParam == kRebuildTimer) OnRebuildTimer(window);
            break;
        default:
            break;
    }
    return 0;
}

DWORD ObexStackStatusCallback(DWORD status, DWORD, LPVOID) {
    if (HWND window = g_window) PostMessageW(window, WM_OBEX_STACK_STATUS, status, 0);
    return 0;
}

}  // namespace obex::rfcomm_internal
