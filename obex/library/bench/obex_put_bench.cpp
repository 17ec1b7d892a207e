// Build-and-parse cost of a PUT body: a client record sends a 1 MB object to
// a server record over an in-memory link, at OBEX packet sizes of 255, 2048
// and 8192 bytes. Reports bytes processed, so CPU time per byte is time
// divided by the byte count.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "obex_engine.h"
#include "obex_records.h"
#include "obex_transport.h"

namespace {

// Used three ways: as the size of the source data, as the length reported for the object, and as
// the count that must arrive in each iteration.
constexpr DWORD kObjectSize = 1 << 20;

// One end of the link. `held` is the frame the stack has handed over and not yet got back; null
// means this side has nothing to send.
struct Side {
    BYTE state = kSideConnected;
    WORD frameSize = 2048;
    BYTE* held = nullptr;
    WORD heldLength = 0;
    ObexAppRecord record{};
    BYTE headers[64]{};
    std::vector<BYTE> outbox = std::vector<BYTE>(obex::kTxBufferSize);
};
Side* g_client = nullptr;
Side* g_server = nullptr;

ObexStatus LinkDisconnect(void*) { return OBRES_PENDING; }
WORD LinkFrameSize(void* context) { return static_cast<Side*>(context)->frameSize; }
// Only parks the frame. OBRES_PENDING counts as accepted, so the buffer stays out until Pump
// returns it. One slot is enough because the builder sends nothing more while it cannot take the
// transmit buffer.
ObexStatus LinkSend(void* context, const BYTE* bytes, WORD length) {
    Side* side = static_cast<Side*>(context);
    side->held = const_cast<BYTE*>(bytes);
    side->heldLength = length;
    return OBRES_PENDING;
}
const ObexTransportOps kOps = {LinkDisconnect, LinkFrameSize, LinkSend};

// Sets the block up as already connected and points it at this file's link operations.
ObexStatus SideInit(ObexTransportBlock* block, Side* side) {
    *block = ObexTransportBlock{};
    block->state = kSideConnected;
    block->ops = &kOps;
    block->context = side;
    block->sideState = &side->state;
    return OBRES_SUCCESS;
}
ObexStatus ClientInit(ObexTransportBlock* block) { return SideInit(block, g_client); }
ObexStatus ServerInit(ObexTransportBlock* block) { return SideInit(block, g_server); }
BOOL ClientDeinit(ObexTransportBlock*) { return TRUE; }
void ServerDeinit(ObexTransportBlock*) {}
ObexStatus Connect(ObexTransportBlock*, const ObexTpTarget*) { return OBRES_FAILED; }
ObexStatus Disconnect(ObexTransportBlock*) { return OBRES_NO_CONNECTION; }
const obex::TransportProvider kProvider = {ClientInit, ServerInit, ClientDeinit, ServerDeinit, Connect, Disconnect};

std::vector<BYTE> g_source(kObjectSize, 0x5A);
DWORD g_readAt = 0;
DWORD g_received = 0;

// Has no bounds check: g_readAt must go back to 0 before each PUT, or the copy would run past
// g_source.
BYTE ObjectRead(ObexObjectRef, BYTE* dest, WORD count) {
    memcpy(dest, g_source.data() + g_readAt, count);
    g_readAt += count;
    return OBRSP_SUCCESS;
}
// Counts the bytes without storing them, so the timing holds no cost for a destination.
BYTE ObjectWrite(ObexObjectRef, const BYTE*, WORD count) {
    g_received += count;
    return OBRSP_SUCCESS;
}
DWORD ObjectLength(ObexObjectRef) { return kObjectSize; }
const ObexObjectOps kObjectOps = {ObjectRead, ObjectWrite, ObjectLength};
int g_object;

void OnEvent(ObexAppRecord* record, BYTE event) {
    if (obex::IsServerRecord(record) && event == OBSE_OBJECT_NEEDED) OBEX_ServerAccept(record, &g_object);
}

// Moves frames between the two sides until neither has anything to send.
void Pump() {
    for (;;) {
        Side* from = g_client->held ? g_client : g_server->held ? g_server : nullptr;
        if (!from) return;
        Side* to = from == g_client ? g_server : g_client;
        BYTE* buffer = from->held;
        const WORD length = from->heldLength;
        memcpy(from->outbox.data(), buffer, length);  // the stack copies each frame it accepts
        // Cleared before the completion call, which can send the next frame through LinkSend and
        // fill `held` again; clearing it afterwards would lose that frame.
        from->held = nullptr;
        ObexTransmitComplete(&from->record, buffer);
        // Parses the copy, because the returned buffer may already carry the sender's next frame.
        OBPROT_ParseRx(&to->record, from->outbox.data(), length);
    }
}

void BM_PutBody(benchmark::State& state) {
    // The server announces the packet size: four times its frame, at least 255.
    const WORD packet = static_cast<WORD>(state.range(0));
    Side client;
    Side server;
    // 8192 gives frames of 2048 and 2048 gives 512. For 255, four times 50 is only 200, so the
    // minimum applies.
    server.frameSize = packet == 255 ? 50 : static_cast<WORD>(packet / 4);
    g_client = &client;
    g_server = &server;
    obex::SetTransportProvider(&kProvider);
    for (Side* side : {&client, &server}) {
        side->record.objectOps = &kObjectOps;
        side->record.headerBuffer = side->headers;
        side->record.headerBufferSize = sizeof side->headers;
    }
    OBEX_ClientInit(&client.record, OnEvent, OBTRANSPORT_BLUETOOTH);
    OBEX_ServerInit(&server.record, OnEvent, OBTRANSPORT_BLUETOOTH);
    // Bound by hand, since the provider's Connect always fails.
    obex::BindTransport(client.record.parser, &client.record.transport);
    obex::BindTransport(server.record.parser, &server.record.transport);
    // The CONNECT exchange tells the client the server's packet size; it runs before the timed
    // loop.
    OBEX_ClientSendRequest(&client.record, OBOP_CONNECT, nullptr, 0);
    Pump();
    // An error set before the loop makes it run no iterations, while the cleanup below still
    // happens.
    if (client.record.parser.peerMaxPacket != packet) state.SkipWithError("unexpected packet size");

    for (auto _ : state) {
        g_readAt = 0;
        g_received = 0;
        OBEX_ClientPut(&client.record, &g_object);
        Pump();
        if (g_received != kObjectSize) state.SkipWithError("object did not arrive");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kObjectSize);

    // The records live on this stack frame, so they must leave the library's lists before the
    // function returns.
    obex::RemoveRecord(&client.record);
    obex::RemoveRecord(&server.record);
    obex::SetTransportProvider(nullptr);
}
BENCHMARK(BM_PutBody)->Arg(255)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
