// The RFCOMM link layer: the library's one RFCOMM channel below the records.
//
// Three threads meet here. The window thread (the thread of the first Init)
// owns every record, both sides and the link layer: it sets the layer up and
// tears it down, and runs every protocol step. The RFCOMM event thread only
// waits for the stack's primitives and posts them to the state machine. The
// machine's worker runs the channel's transitions and hands whatever the
// records must hear to the hidden window as posted messages. The stack's
// status callback, on a thread of the stack, only posts too; so nothing that
// runs off the window thread touches a record, a side or the layer itself.
//
// This file holds the sides, the transport's set-up and teardown, and the
// provider the records call; the link layer and the window's deliveries
// have files of their own.
#include "obex_rfcomm_link.h"

#include <tandrel.h>

#include <cstddef>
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

Side g_client;
Side g_server;
std::atomic<HWND> g_window{nullptr};
int g_framesInFlight = 0;
std::deque<Waiting> g_waiting;
bool g_stackMarked = false;

bool LinkInUse(const Side& side) { return side.state != kSideNotSetUp && side.state != kSideIdle; }

void SetSideState(Side& side, BYTE state) {
    side.state = state;
    if (!LinkInUse(side)) side.link = 0;
    if (side.record) side.record->transport.state = state;
}

namespace {

constexpr WCHAR kWindowClass[] = u"OBEX Norvane BT Class";
constexpr int kWindowExtraBytes = 4;

bool g_callbackRegistered = false;
DWORD g_callbackCookie = 0;

ObexAppRecord* RecordOf(ObexTransportBlock* block) {
    return reinterpret_cast<ObexAppRecord*>(reinterpret_cast<BYTE*>(block) - offsetof(ObexAppRecord, transport));
}

void ShowFailure(LPCWSTR text) { MessageBoxW(nullptr, text, nullptr, 0); }

HWND CreateTransportWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ObexWndProc;
    wc.cbWndExtra = kWindowExtraBytes;
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    HWND window = CreateWindowW(kWindowClass, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!window) ShowFailure(u"CreateWindow() FAILED");
    return window;
}

}  // namespace

HWND SetUpTransport(bool createWindow) {
    if (!g_link && !(g_link = new (std::nothrow) LinkLayer)) return nullptr;
    LinkLayer& link = *g_link;
    if (!link.abort && !(link.abort = CreateEventW(nullptr, TRUE, FALSE, nullptr))) {
        ShowFailure(u"RFCOMM Create ABORT Event Failed");
        return nullptr;
    }
    if (!link.rfc && (GetRfcInterface(&link.rfc, 0) != 0 || !link.rfc)) {
        link.rfc = nullptr;
        ShowFailure(u"RFCOMM GetInterface FAILED");
        return nullptr;
    }
    if (!link.registered) {
        link.channel = ListeningChannel();
        if (link.rfc->Open(&link.handle, link.channel) != 0) {
            link.handle = 0;
            ShowFailure(u"RFCOMM Register FAILED");
            return nullptr;
        }
        link.registered = true;
    }
    if (!link.machine) {
        OBEX_FSM* machine = new (std::nothrow) OBEX_FSM(link);
        if (!machine || machine->Initialize(link.channel, kObexDefaultFrameSize) != 0) {
            delete machine;
            ShowFailure(u"FSM Initialize FAILED");
            return nullptr;
        }
        if (machine->Start(link.channel, kObexDefaultFrameSize, kStartState, TRUE) != 0) {
            machine->Destroy();
            ShowFailure(u"FSM Start FAILED");
            return nullptr;
        }
        link.machine = machine;
    }
    if (!link.eventThread && !(link.eventThread = CreateThread(nullptr, 0, LinkLayer::EventThread, &link, 0, nullptr)))
        return nullptr;
    if (createWindow && !g_window) {
        HWND window = CreateTransportWindow();
        if (!window) return nullptr;
        g_window = window;
    }
    if (!g_callbackRegistered) {
        g_stackMarked = false;
        g_callbackRegistered = RegisterQuorlStatusCallback(ObexStackStatusCallback, &g_callbackCookie) == 0;
    }
    return g_window;
}

void DropDeferredData() { g_waiting.clear(); }

void DrainWindowMessages(HWND window, UINT last) {
    DropDeferredData();
    ReceivedQueue().Clear();
    g_framesInFlight = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, WM_OBEX_TRANSPORT_UP, last, PM_REMOVE)) {
        if (msg.message == WM_OBEX_DATA_SENT) TxRelease(reinterpret_cast<BYTE*>(msg.lParam));
    }
}

namespace {

// Everything, once no record is set up any more.
void TearDownTransport() {
    if (g_callbackRegistered) UnregisterQuorlStatusCallback(g_callbackCookie);
    g_callbackRegistered = false;
    g_callbackCookie = 0;
    g_stackMarked = false;
    TearDownLinkLayer();
    if (HWND window = g_window.exchange(nullptr)) {
        KillTimer(window, kRebuildTimer);
        DrainWindowMessages(window);
        if (IsWindow(window)) DestroyWindow(window);
        UnregisterClassW(kWindowClass, nullptr);
    }
}

// The library unloads: nothing of the transport, its sides or the records
// is kept for the next load.
void ForgetSides() {
    for (Side* side : {&g_client, &g_server}) {
        side->state = kSideNotSetUp;
        side->records = 0;
        side->record = nullptr;
        side->link = 0;
    }
}

// ---- The records' transport operations -------------------------------------------

ObexStatus OpsDisconnect(void* context) {
    ReleaseLink(static_cast<Side*>(context)->link);
    return OBRES_PENDING;
}

WORD OpsFrameSize(void*) {
    const OBEX_FSM* machine = Machine();
    return machine ? machine->GetFrameSize() : kObexDefaultFrameSize;
}

ObexStatus OpsSend(void* context, const BYTE* bytes, WORD length) {
    OBEX_FSM* machine = Machine();
    if (!machine || !g_link->registered) {
        TxRelease(bytes);
        return OBRES_FAILED;
    }
    CRfcDataRequest request(machine->GetChannel(), length, bytes);  // the stack copies what it keeps
    if (g_link->rfc->Send(g_link->handle, &request) != 0) {
        TxRelease(bytes);
        return OBRES_FAILED;
    }
    // The buffer comes back once the window thread gets to this message.
    const WPARAM param = context == &g_client ? kClientParam : kServerParam;
    if (PostMessageW(g_window, WM_OBEX_DATA_SENT, param, reinterpret_cast<LPARAM>(bytes))) {
        ++g_framesInFlight;
    } else {
        TxRelease(bytes);
    }
    return OBRES_PENDING;
}

constexpr ObexTransportOps kRfcommOps = {OpsDisconnect, OpsFrameSize, OpsSend};

// ---- Side set-up and the client's link -----------------------------------------

ObexStatus SideInit(Side& side, ObexTransportBlock* block) {
    *block = ObexTransportBlock{};
    if (!g_window && !SetUpTransport(true)) return OBRES_FAILED;
    ObexAppRecord* record = RecordOf(block);
    block->window = g_window;
    block->ops = &kRfcommOps;
    block->context = &side;
    block->sideState = &side.state;
    block->record = record;
    block->state = kSideIdle;
    ++side.records;
    if (side.state == kSideNotSetUp) side.state = kSideIdle;
    // A side whose link is in use keeps the record it carries.
    if (!LinkInUse(side)) side.record = record;
    return OBRES_SUCCESS;
}

// The record leaves its side; the last record of both sides ends the transport.
void SideDeinit(Side& side, ObexTransportBlock* block, ObexAppRecord* successor) {
    block->state = kSideNotSetUp;
    if (side.records) --side.records;
    if (side.record == block->record) {
        if (LinkInUse(side)) ReleaseLink(side.link);  // nobody is left to use it
        side.record = successor;
        SetSideState(side, kSideIdle);
    }
    if (!side.records) side.state = kSideNotSetUp;
    if (!g_client.records && !g_server.records) TearDownTransport();
}

ObexStatus ClientInit(ObexTransportBlock* block) { return SideInit(g_client, block); }

ObexStatus ServerInit(ObexTransportBlock* block) { return SideInit(g_server, block); }

BOOL ClientDeinit(ObexTransportBlock* block) {
    if (block->state == kSideNotSetUp) return TRUE;
    // A link in use keeps its record, unless the window that would report
    // the link's end is gone (its thread ended): then the record lets go.
    if (g_client.record == block->record && LinkInUse(g_client) && IsWindow(g_window)) return FALSE;
    SideDeinit(g_client, block, nullptr);
    return TRUE;
}

void ServerDeinit(ObexTransportBlock* block) {
    if (block->state == kSideNotSetUp) return;
    // Another server record, if any, serves the channel from now on.
    SideDeinit(g_server, block, OtherRecord(RecordKind::kServer, block->record));
}

ObexStatus Connect(ObexTransportBlock* block, const ObexTpTarget* target) {
    if (block->state == kSideNotSetUp) return OBRES_FAILED;
    if (block->state != kSideIdle || LinkInUse(g_client)) return OBRES_STATUS_BUSY;
    OBEX_FSM* machine = Machine();
    if (!machine) return OBRES_FAILED;  // the stack is down and the link layer not built again yet
    BdAddressHolder* holder =
        new (std::nothrow) BdAddressHolder(CBdAddress(target->lap & 0xFFFFFF, target->uap, target->nap));
    if (!holder) return OBRES_FAILED;
    g_client.record = block->record;
    SetSideState(g_client, kSideConnecting);
    machine->SetChannel(target->channel);
    machine->SetFrameSize(kObexDefaultFrameSize);
    machine->SetRole(kRoleClient);
    if (machine->PostEvent(kStartRequestEvt, holder, TRUE) != 0) {
        SetSideState(g_client, kSideIdle);
        return OBRES_FAILED;
    }
    return OBRES_PENDING;
}

ObexStatus Disconnect(ObexTransportBlock* block) {
    if (g_client.record != block->record) return OBRES_NO_CONNECTION;
    if (g_client.state != kSideConnecting && g_client.state != kSideConnected) return OBRES_NO_CONNECTION;
    SetSideState(g_client, kSideDisconnecting);
    if (OBEX_FSM* machine = Machine()) machine->SetRole(kRoleClient);
    ReleaseLink(g_client.link);
    return OBRES_PENDING;
}

constexpr TransportProvider kRfcommProvider = {ClientInit, ServerInit, ClientDeinit, ServerDeinit, Connect, Disconnect};

}  // namespace
}  // namespace obex::rfcomm_internal

namespace obex {

const TransportProvider& RfcommProvider() { return rfcomm_internal::kRfcommProvider; }

HWND TransportWindow() { return rfcomm_internal::g_window; }

void UnloadTransport() {
    rfcomm_internal::TearDownTransport();
    rfcomm_internal::DropDeferredData();
    ReceivedQueue().Clear();
    rfcomm_internal::g_framesInFlight = 0;
    rfcomm_internal::ForgetSides();
    ForgetRecords();
    TxReset();
}

bool HandOverReceivedData(HWND window, WPARAM side, std::unique_ptr<CRfcData> data) {
    ReceivedQueue().Add(side, std::move(data));
    if (PostMessageW(window, WM_OBEX_DATA_RECEIVED, side, 0)) return true;
    // A window that takes no messages takes none of these bytes either.
    ReceivedQueue().Clear();
    return false;
}

}  // namespace obex
