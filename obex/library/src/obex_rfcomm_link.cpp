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
#include "obex_rfcomm_link.h"

#include <tandrel.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <new>
#include <vector>

#include "obex_engine.h"
#include "obex_received_data.h"
#include "obex_records.h"
#include "obex_rfcomm_fsm.h"

namespace obex {
namespace {

constexpr WCHAR kWindowClass[] = u"OBEX Norvane BT Class";
constexpr int kWindowExtraBytes = 4;
constexpr UINT_PTR kRebuildTimer = 1;
// The stack settles for this long after it reports being up again.
constexpr UINT kRebuildDelayMs = 500;
// How long a teardown waits for the event thread after the abort event.
constexpr DWORD kEventThreadWaitMs = 1000;
// A release or close that the stack refused: a pause, then the question beep.
constexpr DWORD kErrorSignalPauseMs = 250;
// The links one stack handle can carry: the client's and the server's.
constexpr int kLinksPerHandle = 2;

constexpr WPARAM kClientParam = 1;
constexpr WPARAM kServerParam = 0;

// One side of the transport. The window thread alone reads and writes it.
struct Side {
    BYTE state = kSideNotSetUp;
    DWORD records = 0;                // records of this kind set up on the side
    ObexAppRecord* record = nullptr;  // the record whose link the side carries
    DWORD link = 0;                   // the machine's number of that link, once it is up (0: not known)
};
Side g_client;
Side g_server;

std::atomic<HWND> g_window{nullptr};

// Frames the stack took whose WM_OBEX_DATA_SENT the window has not handled
// yet, and what reached the window meanwhile: the peer's bytes and the
// links' ups and downs, in the order they came. A quick peer answers a frame
// before that message comes round (the answer can be queued ahead of it),
// or closes as soon as it has our last answer, and the next peer's link can
// come up right after: all of it waits until the record has finished with
// what it sent, and is then handled in order, so the closing link's down
// reaches the record before the next link's up, and that link's bytes after
// its up. A down never overtakes the link that follows it.
int g_framesInFlight = 0;
struct Waiting {
    UINT message;          // WM_OBEX_DATA_RECEIVED, WM_OBEX_TRANSPORT_UP or WM_OBEX_TRANSPORT_DOWN
    ReceivedData arrival;  // the side, and the bytes of a WM_OBEX_DATA_RECEIVED
    DWORD link = 0;        // the link an up or down is for
};
std::deque<Waiting> g_waiting;
bool g_callbackRegistered = false;
DWORD g_callbackCookie = 0;
bool g_stackMarked = false;  // the stack went down or is starting: rebuild when it is up

Side& SideOf(WPARAM param) { return param == kClientParam ? g_client : g_server; }

bool LinkInUse(const Side& side) { return side.state != kSideNotSetUp && side.state != kSideIdle; }

// The side's state, kept in step in the block of the side's record. A side
// without a link knows no link's number.
void SetSideState(Side& side, BYTE state) {
    side.state = state;
    if (!LinkInUse(side)) side.link = 0;
    if (side.record) side.record->transport.state = state;
}

ObexAppRecord* RecordOf(ObexTransportBlock* block) {
    return reinterpret_cast<ObexAppRecord*>(reinterpret_cast<BYTE*>(block) - offsetof(ObexAppRecord, transport));
}

// The record that received bytes and returned buffers belong to: the
// client's while its link is in use, else the server's.
ObexAppRecord* ActiveRecord() { return LinkInUse(g_client) ? g_client.record : g_server.record; }

void ShowFailure(LPCWSTR text) { MessageBoxW(nullptr, text, nullptr, 0); }

// ---- The link layer -----------------------------------------------------------

// The stack's RFCOMM interface with its registration, the channel's state
// machine and the event thread. Built step by step (a failed step leaves
// the earlier ones for the next attempt), torn down as a whole.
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
    DWORD Send(CRfcCommand& message) override { return registered ? rfc->Send(handle, &message) : 1; }
    void TransportUp(ObexFsmRole side) override { Post(WM_OBEX_TRANSPORT_UP, side); }
    void TransportDown(ObexFsmRole side) override { Post(WM_OBEX_TRANSPORT_DOWN, side); }
    void ConnectFailed(ObexFsmRole side) override { Post(WM_OBEX_CONNECT_FAILED, side); }
    void DataReceived(ObexFsmRole side, std::unique_ptr<CRfcData> message) override {
        // No window (a set-up that stopped short of it, or a teardown): the
        // bytes have nobody to go to and are freed here.
        const HWND window = g_window;
        if (message->GetLength() == 0 || !window) return;
        if (!HandOverReceivedData(window, side == kRoleClient ? kClientParam : kServerParam, std::move(message)))
            CheckWindow(window);
    }
    void ErrorSignal() override {
        Sleep(kErrorSignalPauseMs);
        MessageBeep(MB_ICONQUESTION);
    }

    // Ends the threads and lets go of the stack. The links still open are
    // closed and the stack handle goes in any case, so a peer sees its link
    // end even when a release still waited in the machine's queue (stopping
    // discards it) or a thread is stuck. A thread that does not end in time
    // is never killed: the layer is then left to it, unfreed (the interface
    // stays, so its calls find the handle gone).
    void Close() {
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

    static DWORD WINAPI EventThread(LPVOID parameter);

private:
    // A close goes out after whatever the link still carries, where the
    // handle's end alone would cut it off: the peer gets the last frame
    // sent (a DISCONNECT) before it sees the link end. One close per link
    // (the client's and the server's), until the stack has none left.
    void CloseOpenLinks() {
        for (int link = 0; link < kLinksPerHandle; ++link) {
            CRfcCloseRequest close;
            if (rfc->Send(handle, &close) != 0) break;
        }
    }
    // On the worker, inside the transition that reports the link: the
    // message names that link, so a late report cannot touch the next one.
    void Post(UINT message, ObexFsmRole role) {
        const HWND window = g_window;
        if (window && !PostMessageW(window, message, role == kRoleClient ? kClientParam : kServerParam,
                                    static_cast<LPARAM>(machine ? machine->GetLinkId() : 0)))
            CheckWindow(window);
    }
    // A window that went without the teardown (its thread ended with the
    // link up) takes nothing more: the link is released, so that the peer
    // sees it close rather than talk to nobody.
    void CheckWindow(HWND window) {
        if (!IsWindow(window) && machine) machine->PostEvent(kReleaseRequestEvt, nullptr, TRUE);
    }
};

LinkLayer* g_link = nullptr;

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

LRESULT CALLBACK ObexWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
DWORD ObexStackStatusCallback(DWORD status, DWORD, LPVOID);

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

// Makes whatever of the transport is missing; answers the window, or null
// when a step failed (the steps made so far stay for the next attempt).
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

// What still waits belongs to links that are gone.
void DropDeferredData() { g_waiting.clear(); }

// Messages still queued for the window carry the transmit buffer; the bytes
// received and not yet taken belong to links that are gone.
// `last`: WM_OBEX_CONNECT_FAILED for what the link layer's threads posted only.
void DrainWindowMessages(HWND window, UINT last = WM_OBEX_STACK_STATUS) {
    DropDeferredData();
    ReceivedQueue().Clear();
    g_framesInFlight = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, WM_OBEX_TRANSPORT_UP, last, PM_REMOVE)) {
        if (msg.message == WM_OBEX_DATA_SENT) TxRelease(reinterpret_cast<BYTE*>(msg.lParam));
    }
}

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

// ---- Deliveries on the window thread ------------------------------------------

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

// `link`: the link to release, so a release that reaches the machine after
// that link ended leaves the next one alone; 0: whatever link is in use.
void ReleaseLink(DWORD link = 0) {
    OBEX_FSM* machine = Machine();
    if (!machine) return;
    machine->PostEvent(kReleaseRequestEvt, link ? new (std::nothrow) ObexLinkTag(link) : nullptr, TRUE);
}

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

// On a thread of the stack: only hands the code to the window thread.
DWORD ObexStackStatusCallback(DWORD status, DWORD, LPVOID) {
    if (HWND window = g_window) PostMessageW(window, WM_OBEX_STACK_STATUS, status, 0);
    return 0;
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

const TransportProvider& RfcommProvider() { return kRfcommProvider; }

HWND TransportWindow() { return g_window; }

void UnloadTransport() {
    TearDownTransport();
    DropDeferredData();
    ReceivedQueue().Clear();
    g_framesInFlight = 0;
    ForgetSides();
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
