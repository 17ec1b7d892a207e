/*
 * Builds OBEX packets and puts an in-memory link in place of the Bluetooth transport, so that
 * tests can drive the engine step by step. The provider functions reach the link through one
 * global pointer, so a FakeLink must exist before a record is initialised. A sent frame is copied
 * into its side's list, and the transmit buffer stays out until the test returns it, which lets
 * the engine go on. Tests then either cut the frames into packets or pass them to the other side.
 */
#include "obex_test_support.h"

#include <algorithm>
#include <cstddef>
#include <map>

#include "obex_records.h"
#include "obex_wire.h"

namespace obex_test {

// The length is stored last because it covers the whole packet: code, two length bytes, fields and
// headers. Four field bytes without headers give 7, stored as 00 07. The total must fit a WORD.
Bytes Packet(BYTE code, const Bytes& fields, std::initializer_list<Bytes> headers) {
    Bytes out{code, 0, 0};
    out.insert(out.end(), fields.begin(), fields.end());
    for (const Bytes& h : headers) out.insert(out.end(), h.begin(), h.end());
    obex::StoreBe16(out.data() + 1, static_cast<WORD>(out.size()));
    return out;
}

// The stored length counts the three prefix bytes too, so a two-byte value gives 00 05.
Bytes HeaderBytes(BYTE id, const Bytes& value) {
    Bytes out{id, 0, 0};
    out.insert(out.end(), value.begin(), value.end());
    obex::StoreBe16(out.data() + 1, static_cast<WORD>(out.size()));
    return out;
}

Bytes Header1(BYTE id, BYTE value) { return {id, value}; }

Bytes Header4(BYTE id, DWORD value) {
    Bytes out(5);
    out[0] = id;
    obex::StoreBe32(out.data() + 1, value);
    return out;
}

// ---- Records ---------------------------------------------------------------

namespace {

// Event callbacks receive just the record's address, and this map leads from there back to the
// TestRecord.
std::map<ObexAppRecord*, TestRecord*>& Records() {
    static std::map<ObexAppRecord*, TestRecord*> records;
    return records;
}

void LogHeader(TestRecord& test, ObexAppRecord* record) {
    const BYTE id = OBEXH_GetHeaderType(record);
    if (!obex::IsLengthPrefixed(id)) {
        Bytes value;
        if (obex::HeaderForm(id) == obex::kForm1Byte) {
            value.push_back(OBEXH_GetHeader1Byte(record));
        } else {
            value.resize(4);
            obex::StoreBe32(value.data(), OBEXH_GetHeader4Byte(record));
        }
        // Fixed-size headers announce no length, so the total is the value's own size, 1 or 4.
        test.headersIn.push_back({id, value, static_cast<WORD>(value.size())});
        return;
    }
    const WORD avail = OBEXH_GetHeaderAvailLen(record);
    // An event with no bytes available opens a new entry holding the announced length. Later
    // chunks are appended to it, so chunks of 512 and 88 bytes end up as one 600-byte value.
    if (avail == 0) {
        test.headersIn.push_back({id, {}, OBEXH_GetTotalHeaderLen(record)});
        return;
    }
    const BYTE* chunk = OBEXH_GetHeaderBuff(record);
    if (test.headersIn.empty()) test.headersIn.push_back({id, {}, 0});
    test.headersIn.back().value.insert(test.headersIn.back().value.end(), chunk, chunk + avail);
}

void OnRecordEvent(ObexAppRecord* record, BYTE event) {
    TestRecord* test = TestRecord::From(record);
    ASSERT_NE(test, nullptr);
    // Logging comes before the test's handler, so the handler already finds this event, and any
    // header bytes, in the logs.
    test->events.push_back(event);
    if (event == OBCE_HEADER_IN) LogHeader(*test, record);  // same value for both roles
    if (test->onEvent) test->onEvent(*test, event);
}

}  // namespace

// The engine record points into headerBuffer_ and the map is keyed by the record's address, so a
// TestRecord must stay where it was built.
TestRecord::TestRecord(WORD headerBufferSize) : headerBuffer_(headerBufferSize) {
    record_.objectOps = &kTestObjectOps;
    record_.headerBuffer = headerBuffer_.data();
    record_.headerBufferSize = headerBufferSize;
    Records()[&record_] = this;
}

TestRecord::~TestRecord() {
    // Never leave a record behind in the library's lists.
    if (obex::IsRegisteredAnywhere(&record_)) obex::RemoveRecord(&record_);
    Records().erase(&record_);
}

ObexStatus TestRecord::InitClient() { return OBEX_ClientInit(&record_, OnRecordEvent, OBTRANSPORT_BLUETOOTH); }

ObexStatus TestRecord::InitServer() { return OBEX_ServerInit(&record_, OnRecordEvent, OBTRANSPORT_BLUETOOTH); }

TestRecord* TestRecord::From(ObexAppRecord* record) {
    auto it = Records().find(record);
    return it == Records().end() ? nullptr : it->second;
}

// ---- Link ------------------------------------------------------------------

namespace {

FakeLink* g_link = nullptr;

FakeLink::Side& SideOf(void* context) { return *static_cast<FakeLink::Side*>(context); }

ObexStatus LinkDisconnect(void* context) {
    ++SideOf(context).disconnects;
    return OBRES_PENDING;
}

WORD LinkFrameSize(void* context) { return SideOf(context).frameSize; }

// Takes over the transmit buffer. With a failing sendResult it is released at once and no frame is
// logged. Otherwise it stays in held, even for OBRES_SUCCESS, until the test returns it.
ObexStatus LinkSend(void* context, const BYTE* bytes, WORD length) {
    FakeLink::Side& side = SideOf(context);
    EXPECT_EQ(side.held, nullptr) << "a frame was sent while the buffer was out";
    if (side.sendResult != OBRES_SUCCESS && side.sendResult != OBRES_PENDING) {
        obex::TxRelease(bytes);
        return side.sendResult;
    }
    side.frames.emplace_back(bytes, bytes + length);
    side.held = const_cast<BYTE*>(bytes);
    return side.sendResult;
}

const ObexTransportOps kLinkOps = {LinkDisconnect, LinkFrameSize, LinkSend};

// Steps back from the embedded block to its owner, so it is valid only for a block that is the
// transport member of an ObexAppRecord.
ObexAppRecord* RecordOfBlock(ObexTransportBlock* block) {
    return reinterpret_cast<ObexAppRecord*>(reinterpret_cast<BYTE*>(block) - offsetof(ObexAppRecord, transport));
}

// The state lives twice, in the side and in the block, and every later change must set both.
// Frames and counters from earlier use are kept.
void SetUpSide(FakeLink::Side& side, ObexTransportBlock* block) {
    *block = ObexTransportBlock{};
    block->state = kSideIdle;
    block->ops = &kLinkOps;
    block->context = &side;
    block->sideState = &side.state;
    block->record = RecordOfBlock(block);
    side.state = kSideIdle;
    side.block = block;
    side.record = block->record;
}

ObexStatus ClientInit(ObexTransportBlock* block) {
    SetUpSide(g_link->client, block);
    return OBRES_SUCCESS;
}
ObexStatus ServerInit(ObexTransportBlock* block) {
    SetUpSide(g_link->server, block);
    return OBRES_SUCCESS;
}
// Refuses while the side is connecting, connected or disconnecting. A side that is not set up
// counts as success.
BOOL ClientDeinit(ObexTransportBlock* block) {
    FakeLink::Side& side = g_link->client;
    if (side.state != kSideIdle && side.state != kSideNotSetUp) return FALSE;
    side.state = kSideNotSetUp;
    block->state = kSideNotSetUp;
    return TRUE;
}
void ServerDeinit(ObexTransportBlock* block) {
    g_link->server.state = kSideNotSetUp;
    block->state = kSideNotSetUp;
}
// Only moves the side to connecting; ConnectClient completes the step. The target address is
// ignored.
ObexStatus Connect(ObexTransportBlock* block, const ObexTpTarget*) {
    FakeLink::Side& side = g_link->client;
    if (side.state == kSideNotSetUp) return OBRES_FAILED;
    if (side.state != kSideIdle) return OBRES_STATUS_BUSY;
    side.state = block->state = kSideConnecting;
    return OBRES_PENDING;
}
// The side stays in disconnecting until the test calls Down.
ObexStatus Disconnect(ObexTransportBlock* block) {
    FakeLink::Side& side = g_link->client;
    if (side.state != kSideConnecting && side.state != kSideConnected) return OBRES_NO_CONNECTION;
    side.state = block->state = kSideDisconnecting;
    return OBRES_PENDING;
}

const obex::TransportProvider kProvider = {ClientInit, ServerInit, ClientDeinit, ServerDeinit, Connect, Disconnect};

}  // namespace

FakeLink::FakeLink() {
    EXPECT_TRUE(obex::TxIsFree()) << "an earlier test left the transmit buffer out";
    g_link = this;
    obex::SetTransportProvider(&kProvider);
}

FakeLink::~FakeLink() {
    for (Side* side : {&client, &server})
        if (side->held) obex::TxRelease(side->held);
    // The provider is withdrawn before the pointer is cleared, because its functions use g_link
    // without a null check.
    obex::SetTransportProvider(nullptr);
    g_link = nullptr;
}

FakeLink* FakeLink::Current() { return g_link; }

// The record must have been through InitClient, which sets client.block.
void FakeLink::ConnectClient(TestRecord& record) {
    ObexTpTarget target{OBTRANSPORT_BLUETOOTH, 0x123456, 0x78, 0x9ABC, 3};
    ASSERT_EQ(OBEX_ClientTpConnect(record.get(), &target), OBRES_PENDING);
    client.state = client.block->state = kSideConnected;
    obex::TransportUpDelivery(record.get());
}

void FakeLink::ConnectServer(TestRecord& record) {
    // No connect call precedes an incoming link, so the parser is bound to the transport here,
    // before the link is reported up.
    ASSERT_TRUE(obex::BindTransport(record->parser, &record->transport));
    server.state = server.block->state = kSideConnected;
    obex::TransportUpDelivery(record.get());
}

// Both states are idle before the delivery, so a handler that reconnects at once is not turned
// away as busy. The held buffer is released without reporting a completed transmission.
void FakeLink::Down(Side& side, BYTE reason) {
    if (side.held) obex::TxRelease(side.held);
    side.held = nullptr;
    side.state = side.block->state = kSideIdle;
    obex::TransportDownDelivery(side.record, reason);
}

bool FakeLink::ReturnBuffer() {
    for (Side* side : {&client, &server}) {
        if (!side->held) continue;
        BYTE* buffer = side->held;
        // Cleared before the completion call, since that call may send the next frame, and
        // LinkSend expects held to be null.
        side->held = nullptr;
        ObexTransmitComplete(side->record, buffer);
        return true;
    }
    return false;
}

void FakeLink::ReturnBuffers() {
    while (ReturnBuffer()) {
    }
}

// Joins the frames first, because a packet may span several of them.
Bytes FakeLink::Pending(Side& side) {
    Bytes all;
    for (const Bytes& f : side.frames) all.insert(all.end(), f.begin(), f.end());
    return Bytes(all.begin() + static_cast<std::ptrdiff_t>(std::min(side.consumed, all.size())), all.end());
}

// Cuts the stream by each packet's length field. With 80 00 07 10 00 20 00 83 00 pending, it
// returns the first seven bytes and leaves 83 00 for a later call.
std::vector<Bytes> FakeLink::Packets(Side& side) {
    ReturnBuffers();
    const Bytes stream = Pending(side);
    std::vector<Bytes> packets;
    size_t at = 0;
    while (stream.size() - at >= 3) {
        const size_t length = obex::LoadBe16(stream.data() + at + 1);
        // A length below 3 cannot cover its own prefix, and zero would keep the loop on the same
        // spot.
        if (length < 3 || stream.size() - at < length) break;
        packets.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                             stream.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    side.consumed += at;
    return packets;
}

// Ten bytes with a chunk of 4 arrive as 4, 4 and 2. A chunk must fit a WORD.
void FakeLink::Feed(Side& side, const Bytes& bytes, size_t chunk) {
    if (chunk == 0) chunk = bytes.size();
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        const size_t n = std::min(chunk, bytes.size() - at);
        OBPROT_ParseRx(side.record, bytes.data() + at, static_cast<WORD>(n));
    }
}

// Hands over one frame per pass and returns buffers first, so each side can finish a send before
// more input arrives. Ends when no buffer is held and no frame is undelivered.
void FakeLink::RunLoopback() {
    for (;;) {
        if (ReturnBuffer()) continue;
        bool moved = false;
        for (Side* from : {&client, &server}) {
            Side& to = from == &client ? server : client;
            if (from->delivered < from->frames.size()) {
                // Copied, because parsing may lead to new sends that reallocate a frame list.
                const Bytes frame = from->frames[from->delivered++];
                OBPROT_ParseRx(to.record, frame.data(), static_cast<WORD>(frame.size()));
                moved = true;
                break;
            }
        }
        if (!moved) return;
    }
}

void ConnectedClient(FakeLink& link, TestRecord& record, WORD peerMax) {
    ASSERT_EQ(record.InitClient(), OBRES_SUCCESS);
    link.ConnectClient(record);
    if (peerMax) {
        ASSERT_EQ(OBEX_ClientSendRequest(record.get(), OBOP_CONNECT, nullptr, 0), OBRES_PENDING);
        ASSERT_EQ(link.Packets(link.client).size(), 1u);
        Bytes answer = Hex("a0 00 07 10 00 00 00");
        // Bytes 5 and 6 of the CONNECT response carry the maximum packet length, so a peerMax of
        // 0x0400 makes the answer a0 00 07 10 00 04 00.
        obex::StoreBe16(answer.data() + 5, peerMax);
        link.Feed(link.client, answer);
        ASSERT_EQ(record.events.back(), OBCE_COMPLETE);
    }
    record.events.clear();
    link.client.frames.clear();
    // The count refers to bytes in frames, so the two are reset together.
    link.client.consumed = 0;
}

void ConnectedServer(FakeLink& link, TestRecord& record) {
    ASSERT_EQ(record.InitServer(), OBRES_SUCCESS);
    link.ConnectServer(record);
    record.events.clear();
}

// Passing through Hex and ToHex gives the expected text the same form as PacketsHex output.
std::vector<std::string> HexList(std::initializer_list<const char*> packets) {
    std::vector<std::string> out;
    for (const char* p : packets) out.push_back(ToHex(Hex(p)));
    return out;
}

// Takes the packets from the side, so a second call returns only newer ones.
std::vector<std::string> PacketsHex(FakeLink& link, FakeLink::Side& side) {
    std::vector<std::string> out;
    for (const Bytes& p : link.Packets(side)) out.push_back(ToHex(p));
    return out;
}

// Shows how packets were split for sending, and still includes frames that Packets has already
// taken.
std::vector<size_t> FrameLengths(const FakeLink::Side& side) {
    std::vector<size_t> lengths;
    for (const Bytes& f : side.frames) lengths.push_back(f.size());
    return lengths;
}

}  // namespace obex_test
