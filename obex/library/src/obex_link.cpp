// Records and the link below them: the side set-up provider, the client's
// transport connect and disconnect, the deliveries a link makes when it comes
// up or goes down, and received bytes into the parser.
#include "obex_engine.h"
#include "obex_records.h"
#include "obex_transport.h"

namespace obex {
namespace {

// Without a link layer the sides are set up idle and no link can be made.
BYTE g_idleSide = kSideIdle;

ObexStatus IdleSideInit(ObexTransportBlock* block) {
    *block = ObexTransportBlock{};
    block->state = kSideIdle;
    block->sideState = &g_idleSide;
    return OBRES_SUCCESS;
}
BOOL IdleClientDeinit(ObexTransportBlock* block) {
    block->state = kSideNotSetUp;
    return TRUE;
}
void IdleServerDeinit(ObexTransportBlock* block) { block->state = kSideNotSetUp; }
ObexStatus NoLinkConnect(ObexTransportBlock*, const ObexTpTarget*) { return OBRES_FAILED; }
ObexStatus NoLinkDisconnect(ObexTransportBlock*) { return OBRES_NO_CONNECTION; }

constexpr TransportProvider kIdleProvider = {IdleSideInit,     IdleSideInit,  IdleClientDeinit,
                                             IdleServerDeinit, NoLinkConnect, NoLinkDisconnect};

const TransportProvider* g_provider = &kIdleProvider;

}  // namespace

void SetTransportProvider(const TransportProvider* provider) { g_provider = provider ? provider : &kIdleProvider; }

const TransportProvider& Provider() { return *g_provider; }

bool IsConnected(const ObexAppRecord* record) {
    const ObexTransportBlock* block = record->parser.transport;
    return block && block->sideState && *block->sideState == kSideConnected;
}

void TransportUpDelivery(ObexAppRecord* record) { RaiseEvent(record, OBCE_TRANSPORT_UP); }

void TransportDownDelivery(ObexAppRecord* record, BYTE reason) {
    if (IsServerRecord(record)) {
        TransportDownReset(record);  // the server dispatcher raises the events
        return;
    }
    if (reason == 2) {
        record->parser.transport = nullptr;
        RaiseEvent(record, OBCE_TRANSPORT_FAILED);
        return;
    }
    const bool running = record->handler != nullptr;
    TransportDownReset(record);  // a running operation ends with OBCE_OP_ABORTED
    if (!running || reason == 1) RaiseEvent(record, OBCE_TRANSPORT_DOWN);
}

}  // namespace obex

using namespace obex;

PARCELINK_API DWORD IsObexLocked(void) { return 1; }

PARCELINK_API BYTE OBEX_EnumTransports(void) { return OBTRANSPORT_BLUETOOTH; }

PARCELINK_API ObexStatus OBEX_ClientTpConnect(ObexAppRecord* record, const ObexTpTarget* target) {
    if (!IsRegistered(record, RecordKind::kClient) || !target) return OBRES_INVALID_PARAMETER;
    if (record->parser.transport && target->kind != record->role.client.transportKind) return OBRES_INVALID_PARAMETER;
    if (target->kind != OBTRANSPORT_BLUETOOTH) return OBRES_INVALID_PARAMETER;
    const ObexStatus result = Provider().Connect(&record->transport, target);
    if (result == OBRES_SUCCESS || result == OBRES_PENDING) BindTransport(record->parser, &record->transport);
    return result;
}

PARCELINK_API ObexStatus OBEX_ClientTpDisconnect(ObexAppRecord* record) {
    if (!IsRegistered(record, RecordKind::kClient)) return OBRES_INVALID_PARAMETER;
    if (!record->parser.transport) return OBRES_NO_CONNECTION;
    return Provider().Disconnect(&record->transport);
}

PARCELINK_API void OBPROT_ParseRx(ObexAppRecord* record, const BYTE* bytes, WORD length) {
    // Bytes for a record that is not registered, or not bound to a link, have
    // nobody to answer them.
    if (!IsRegisteredAnywhere(record) || !record->parser.transport) return;
    Parse(record, bytes, length);
}
