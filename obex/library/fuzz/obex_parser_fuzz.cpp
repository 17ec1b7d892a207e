// Fuzz target: a peer's bytes into a client or a server record, in pieces of
// varying size, through OBPROT_ParseRx with the real operation logic behind
// it. Checks beyond the sanitizers: every header chunk handed to the program
// lies inside the bytes just received, every frame fits the link and the
// transmit buffer, the packets we send keep their announced lengths, and
// nothing is sent once the link is being dropped.
//
// Input: byte 0 selects the role and the program's behaviour, byte 1 the
// frame size and the piece sizes; the rest is the peer's byte stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "obex_engine.h"
#include "obex_records.h"
#include "obex_transport.h"
#include "obex_wire.h"

namespace {

struct Session {
    BYTE sideState = kSideConnected;
    WORD frameSize = 2048;
    BYTE* held = nullptr;
    bool dropping = false;
    DWORD packetLeft = 0;  // bytes of the packet we are sending still to come
    const BYTE* pieceBegin = nullptr;
    const BYTE* pieceEnd = nullptr;
    BYTE behaviour = 0;
    int operations = 0;
};
Session g_session;

void Check(bool condition) {
    if (!condition) abort();
}

ObexStatus FuzzDisconnect(void*) {
    g_session.dropping = true;
    return OBRES_PENDING;
}

WORD FuzzFrameSize(void*) { return g_session.frameSize; }

ObexStatus FuzzSend(void*, const BYTE* bytes, WORD length) {
    Check(!g_session.dropping);
    Check(g_session.held == nullptr);
    Check(length > 0 && length <= g_session.frameSize && length <= obex::kTxBufferSize);
    DWORD at = 0;
    while (at < length) {
        if (g_session.packetLeft == 0) {  // a packet starts here: its prefix is in this frame
            Check(length - at >= 3);
            g_session.packetLeft = obex::LoadBe16(bytes + at + 1);
            Check(g_session.packetLeft >= 3);
        }
        const DWORD n = length - at < g_session.packetLeft ? length - at : g_session.packetLeft;
        at += n;
        g_session.packetLeft -= n;
    }
    g_session.held = const_cast<BYTE*>(bytes);
    return OBRES_PENDING;
}

const ObexTransportOps kOps = {FuzzDisconnect, FuzzFrameSize, FuzzSend};

ObexStatus SideInit(ObexTransportBlock* block) {
    *block = ObexTransportBlock{};
    block->state = kSideIdle;
    block->ops = &kOps;
    block->sideState = &g_session.sideState;
    return OBRES_SUCCESS;
}
BOOL ClientDeinit(ObexTransportBlock*) { return TRUE; }
void ServerDeinit(ObexTransportBlock*) {}
ObexStatus Connect(ObexTransportBlock*, const ObexTpTarget*) { return OBRES_FAILED; }
ObexStatus Disconnect(ObexTransportBlock*) { return OBRES_PENDING; }
const obex::TransportProvider kProvider = {SideInit, SideInit, ClientDeinit, ServerDeinit, Connect, Disconnect};

BYTE ObjectRead(ObexObjectRef, BYTE* dest, WORD count) {
    memset(dest, 0x5A, count);
    return (g_session.behaviour & 0x40) ? OBRSP_FORBIDDEN : OBRSP_SUCCESS;
}
BYTE ObjectWrite(ObexObjectRef, const BYTE* src, WORD count) {
    Check(src >= g_session.pieceBegin && src + count <= g_session.pieceEnd);
    return (g_session.behaviour & 0x80) ? OBRSP_FORBIDDEN : OBRSP_SUCCESS;
}
DWORD ObjectLength(ObexObjectRef) { return 3000; }
const ObexObjectOps kObjectOps = {ObjectRead, ObjectWrite, ObjectLength};
int g_object;

void StartClientOperation(ObexAppRecord* record) {
    if (g_session.dropping || ++g_session.operations > 4) return;
    OBEXH_Build4Byte(record, OBHI_CONNECTION_ID, 0);
    switch ((g_session.behaviour >> 2) & 3) {
        case 0:
            OBEX_ClientPut(record, &g_object);
            break;
        case 1:
            OBEX_ClientSendRequest(record, OBOP_GET, &g_object, 0);
            break;
        case 2:
            OBEX_ClientSendRequest(record, OBOP_CONNECT, nullptr, 0);
            break;
        default:
            OBEX_ClientSendRequest(record, OBOP_SETPATH, reinterpret_cast<ObexObjectRef>(3), 0);
            break;
    }
}

void OnEvent(ObexAppRecord* record, BYTE event) {
    if (event == OBCE_HEADER_IN) {  // same value for OBSE_HEADER_IN
        const WORD avail = OBEXH_GetHeaderAvailLen(record);
        const BYTE* chunk = OBEXH_GetHeaderBuff(record);
        if (avail) Check(chunk >= g_session.pieceBegin && chunk + avail <= g_session.pieceEnd);
        Check(avail <= OBEXH_GetTotalHeaderLen(record));
    }
    if (obex::IsServerRecord(record)) {
        if (event == OBSE_OBJECT_NEEDED && (g_session.behaviour & 0x10)) OBEX_ServerAccept(record, &g_object);
        if (event == OBSE_OBJECT_NEEDED && (g_session.behaviour & 0x20)) OBEXH_Build4Byte(record, OBHI_LENGTH, 3000);
        if (event == OBSE_FINAL_RESPONSE && (g_session.behaviour & 0x40)) OBEX_ServerAbort(record, OBRSP_CONFLICT);
    } else if (event == OBCE_COMPLETE || event == OBCE_OP_ABORTED) {
        if (g_session.behaviour & 0x20) StartClientOperation(record);
    } else if (event == OBCE_HEADER_IN && (g_session.behaviour & 0x10)) {
        OBEX_ClientAbort(record);
    }
}

void ReturnBuffer(ObexAppRecord* record) {
    while (g_session.held) {
        BYTE* buffer = g_session.held;
        g_session.held = nullptr;
        ObexTransmitComplete(record, buffer);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const WORD kFrames[] = {2048, 127, 23, 50, 4096, 300, 22, 1000};
    g_session = Session{};
    g_session.behaviour = data[0];
    g_session.frameSize = kFrames[data[1] & 7];
    const size_t piece = (data[1] >> 3) == 0 ? size : (data[1] >> 3);
    const bool server = data[0] & 1;
    data += 2;
    size -= 2;

    obex::SetTransportProvider(&kProvider);
    ObexAppRecord record{};
    BYTE headers[64];
    record.objectOps = &kObjectOps;
    record.headerBuffer = headers;
    record.headerBufferSize = sizeof headers;
    const ObexStatus init = server ? OBEX_ServerInit(&record, OnEvent, OBTRANSPORT_BLUETOOTH)
                                   : OBEX_ClientInit(&record, OnEvent, OBTRANSPORT_BLUETOOTH);
    Check(init == OBRES_SUCCESS);
    obex::BindTransport(record.parser, &record.transport);
    if (!server) {
        if (data[-2] & 2) record.parser.opcode = OBOP_CONNECT | OBOP_FINAL;
        StartClientOperation(&record);
        ReturnBuffer(&record);
    }

    for (size_t at = 0; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        g_session.pieceBegin = data + at;
        g_session.pieceEnd = data + at + n;
        OBPROT_ParseRx(&record, data + at, static_cast<WORD>(n > 0xFFFF ? 0xFFFF : n));
        ReturnBuffer(&record);
    }

    // The link goes: every path must end cleanly.
    if (g_session.held) obex::TxRelease(g_session.held);
    g_session.held = nullptr;
    g_session.dropping = false;
    g_session.operations = 100;
    obex::TransportDownDelivery(&record, 0);
    Check(record.parser.transport == nullptr);
    Check(obex::TxIsFree());
    obex::RemoveRecord(&record);
    obex::SetTransportProvider(nullptr);
    return 0;
}
