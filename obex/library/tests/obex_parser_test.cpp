// The incremental parser: the same notifications whatever the split of the
// byte stream, every header form, and malformed input refused before any of
// it is handed on.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "obex_test_support.h"
#include "obex_wire.h"

namespace obex_test {
namespace {

using obex::HeaderRoom;
using obex::kFlagPeerMaxKnown;

// Notifications as a trace; consecutive chunks of one header are merged so
// that traces of differently split input compare equal.
struct Trace {
    // One line for each notification, except that adjoining chunks share a line.
    std::vector<std::string> lines;
    const BYTE* feedBegin = nullptr;  // the piece being parsed
    const BYTE* feedEnd = nullptr;
    const BYTE* stream = nullptr;  // the whole stream and where its packets end
    // Offsets in the stream, each one past the last byte of a packet, in ascending order.
    std::vector<size_t> packetEnds;
    // When true, the recorder resets the parser after each packet, so the next one raises a packet
    // start again. Tests of several responses to one request turn it off.
    bool newOperationEachPacket = true;
    // Once set it stays set across feeds, so a single check at the end covers every split before
    // it.
    bool chunkOutsidePacket = false;
};
// The parser's callback receives only the record and a code, so the recorder finds its trace here.
// It is used without a null check and must be set before anything is parsed.
Trace* g_trace = nullptr;

// A format may use fewer than three values, as snprintf ignores the surplus. Lines longer than 95
// characters are cut.
void Add(const char* format, unsigned a = 0, unsigned b = 0, unsigned c = 0) {
    char line[96];
    snprintf(line, sizeof line, format, a, b, c);
    g_trace->lines.push_back(line);
}

void Recorder(ObexAppRecord* record, BYTE code) {
    ObexParserState& s = record->parser;
    switch (code) {
        case obex::kNotifyHeaderStart:
            // Length-prefixed headers announce only their total here, and their bytes follow as
            // chunks. A fixed-size value is already complete in the staging bytes. It is loaded as
            // 32 bits, and a one-byte value is shifted down by 24, so 97 5a gives 0000005a.
            if (obex::IsLengthPrefixed(s.headerId))
                Add("header %02x total %u", s.headerId, s.headerTotal);
            else
                Add("header %02x value %08x", s.headerId, obex::LoadBe32(s.staging) >> (s.headerId >= 0xC0 ? 0 : 24));
            break;
        case obex::kNotifyHeaderChunk: {
            // A chunk must point into the piece handed to the parser in this call, not into a copy
            // or an earlier piece.
            EXPECT_GE(s.input, g_trace->feedBegin);
            EXPECT_LE(s.input + s.chunkLength, g_trace->feedEnd);
            const size_t offset = static_cast<size_t>(s.input - g_trace->stream);
            // Finds the end of the packet in which the chunk starts. With ends 10 and 25, offset
            // 10 gives 25, because byte 10 is the first of the second packet.
            const auto packetEnd = std::upper_bound(g_trace->packetEnds.begin(), g_trace->packetEnds.end(), offset);
            if (packetEnd == g_trace->packetEnds.end() || offset + s.chunkLength > *packetEnd)
                g_trace->chunkOutsidePacket = true;
            std::string hex = ToHex(Bytes(s.input, s.input + s.chunkLength));
            // The prefix test looks at position 0 only. Chunks 01 and 02 become "data 01 02", the
            // same line as one unsplit chunk, while a header line in between starts a new data
            // line.
            if (!g_trace->lines.empty() && g_trace->lines.back().rfind("data ", 0) == 0)
                g_trace->lines.back() += " " + hex;
            else
                g_trace->lines.push_back("data " + hex);
            break;
        }
        case obex::kNotifyPacketStart:
            Add("start %02x/%02x", s.opcode, s.responseCode);
            if (obex::WithoutFinal(s.opcode) == OBOP_CONNECT)
                Add("connect %02x max %u", s.peerVersion, s.peerMaxPacket);
            if (obex::WithoutFinal(s.opcode) == OBOP_SETPATH) Add("setpath flags %02x", s.setPathFlags);
            break;
        case obex::kNotifyPacketComplete:
            Add("complete %02x/%02x", s.opcode, s.responseCode);
            // Ends the operation as far as the parser is concerned, which lets one stream hold
            // many requests.
            if (g_trace->newOperationEachPacket) obex::ParserReset(s);
            break;
        default:
            // An unexpected code becomes a line of its own and so breaks the comparison with the
            // expected trace.
            Add("notification %u", code);
            break;
    }
}

// A record bound to a fake link whose notifications go to the recorder.
class ObexParser : public ::testing::Test {
protected:
    void Bind(bool server) {
        ASSERT_EQ(server ? record.InitServer() : record.InitClient(), OBRES_SUCCESS);
        if (server)
            link.ConnectServer(record);
        else
            link.ConnectClient(record);
        // Installed after the record is initialised and bound, so the trace starts with the test's
        // own input.
        record->parser.notify = Recorder;
        g_trace = &trace;
    }
    // The trace is a member of the fixture and dies with it, so the global pointer must not
    // outlive the test.
    void TearDown() override { g_trace = nullptr; }

    // Feeds the stream in the given pieces, tracking packet ends for the
    // outside-the-packet check.
    std::vector<std::string> FeedPieces(const Bytes& stream, const std::vector<size_t>& cuts) {
        // Only the trace is cleared here, not the parser: input continues from whatever state the
        // last feed left. The cuts must be ascending offsets.
        trace.lines.clear();
        trace.stream = stream.data();
        trace.packetEnds = PacketEnds(stream);
        size_t at = 0;
        // Runs once more than there are cuts, to feed the rest. A cut at 5 in a 12-byte stream
        // gives pieces 0 to 5 and 5 to 12, and no cuts give the whole stream.
        for (size_t i = 0; i <= cuts.size(); ++i) {
            const size_t end = i < cuts.size() ? cuts[i] : stream.size();
            // Repeated cuts would make an empty piece and are skipped.
            if (end <= at) continue;
            trace.feedBegin = stream.data() + at;
            trace.feedEnd = stream.data() + end;
            OBPROT_ParseRx(record.get(), stream.data() + at, static_cast<WORD>(end - at));
            at = end;
        }
        return trace.lines;
    }

    static std::vector<size_t> PacketEnds(const Bytes& stream) {
        std::vector<size_t> ends;
        for (size_t at = 0; at + 3 <= stream.size();) {
            // Advances by at least the three-byte packet header, since a length of 0 would
            // otherwise keep the loop on the same spot for ever.
            at += std::max<size_t>(3, obex::LoadBe16(stream.data() + at + 1));
            ends.push_back(at);
        }
        // Bytes after the last whole packet header still get an end, so a lookup for an offset
        // among them succeeds.
        if (ends.empty() || ends.back() < stream.size()) ends.push_back(stream.size());
        return ends;
    }

    FakeLink link;
    TestRecord record;
    Trace trace;
};

// A server's view of a session: every request kind and header form.
Bytes ServerStream() {
    // The PUT spans two packets, 0x02 and then 0x82 with the final bit. Its 300-byte body is long
    // enough for the random splits to cut it several times.
    return Concat({
        Packet(0x80, Hex("10 00 20 00"), {HeaderBytes(OBHI_TARGET, Pattern(16, 0xF0))}),
        Packet(0x02, {},
               {Header4(OBHI_CONNECTION_ID, 0), HeaderBytes(OBHI_NAME, Utf16Be("photo.jpg")),
                HeaderBytes(OBHI_TYPE, Bytes{'i', 'm', 'a', 'g', 'e', 0}), Header4(OBHI_LENGTH, 300),
                Header1(0x97, 0x01), HeaderBytes(OBHI_BODY, Pattern(300, 9))}),
        Packet(0x82, {}, {HeaderBytes(OBHI_END_OF_BODY, {})}),
        Packet(0x85, Hex("02 00"), {HeaderBytes(OBHI_NAME, Utf16Be("docs"))}),
        Packet(0x83, {}, {HeaderBytes(OBHI_TYPE, Bytes{'x', 0})}),
        Packet(0xFF, {}),
        Packet(0x81, {}),
    });
}

TEST_F(ObexParser, ChunkingGivesTheSameNotificationsForAnySplit) {
    Bind(true);
    const Bytes stream = ServerStream();
    // The unsplit feed is the reference that every split below has to reproduce.
    const std::vector<std::string> whole = FeedPieces(stream, {});
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole.front(), "start 80/00");
    EXPECT_EQ(whole.back(), "complete 81/00");

    std::vector<size_t> everyByte;
    for (size_t i = 1; i < stream.size(); ++i) everyByte.push_back(i);
    EXPECT_EQ(FeedPieces(stream, everyByte), whole) << "one byte per call";

    // A fixed seed repeats the same splits on every run, so a failing round can be reproduced.
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        std::vector<size_t> cuts;
        for (size_t at = 0;;) {
            // Pieces are 1 to 40 bytes long, so a cut can fall inside packet headers, header
            // prefixes and values alike.
            at += 1 + rng() % 40;
            if (at >= stream.size()) break;
            cuts.push_back(at);
        }
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(FeedPieces(stream, cuts), whole);
    }
    // Tries each two-piece split, which puts the boundary once at every position in the stream.
    for (size_t cut = 1; cut < stream.size(); ++cut) ASSERT_EQ(FeedPieces(stream, {cut}), whole) << "cut " << cut;
    EXPECT_FALSE(trace.chunkOutsidePacket);
    EXPECT_EQ(link.server.disconnects, 0);
}

TEST_F(ObexParser, ChunkingClientResponsesAnySplit) {
    Bind(false);
    // A response does not name its request. The parser needs the opcode to know that four CONNECT
    // fields stand between the packet header and the first header.
    record->parser.opcode = 0x80;  // answering our CONNECT
    trace.newOperationEachPacket = false;
    const Bytes stream = Concat({
        Packet(0xA0, Hex("10 00 1f 40"), {Header4(OBHI_CONNECTION_ID, 7), HeaderBytes(OBHI_WHO, Pattern(16))}),
    });
    const std::vector<std::string> whole = FeedPieces(stream, {});
    const std::vector<std::string> expected = {
        "start 80/a0",        "connect 10 max 8000",        "header cb value 00000007",
        "header 4a total 16", "data " + ToHex(Pattern(16)), "complete 80/a0"};
    EXPECT_EQ(whole, expected);
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        // The recorder does not reset the parser in this test, so each round prepares it for a new
        // CONNECT answer.
        record->parser.opcode = 0x80;
        obex::ParserReset(record->parser);
        ASSERT_EQ(FeedPieces(stream, {cut}), expected) << "cut " << cut;
    }
    // The bytes 1f 40 are read high byte first and give 8000; the flag tells a known maximum from
    // the initial state.
    EXPECT_EQ(record->parser.peerMaxPacket, 0x1F40);
    EXPECT_TRUE(record->parser.flags & kFlagPeerMaxKnown);
}

TEST_F(ObexParser, LaterResponsesOfAnOperationRaiseNoPacketStart) {
    Bind(false);
    record->parser.opcode = 0x03;
    // Both responses belong to one GET. Without a reset in between, only the first raises a packet
    // start, while each still raises its own completion.
    trace.newOperationEachPacket = false;
    const Bytes stream = Concat({Packet(0x90, {}, {HeaderBytes(OBHI_BODY, Hex("01 02"))}),
                                 Packet(0xA0, {}, {HeaderBytes(OBHI_END_OF_BODY, Hex("03"))})});
    EXPECT_EQ(FeedPieces(stream, {}),
              (std::vector<std::string>{"start 03/90", "header 48 total 2", "data 01 02", "complete 03/90",
                                        "header 49 total 1", "data 03", "complete 03/a0"}));
}

// One row per header form, as the receiver sees it.
struct HeaderKindCase {
    const char* name;
    Bytes header;
    std::vector<std::string> expected;
};

TEST_F(ObexParser, EveryHeaderKind) {
    Bind(true);
    // An empty header still raises its start, with total 0, but no chunk. The id 7f means nothing
    // to the parser, yet its top bits mark a byte sequence, so it is passed on like a known one.
    const HeaderKindCase cases[] = {
        {"unicode text", HeaderBytes(OBHI_NAME, Utf16Be("ab")), {"header 01 total 6", "data 00 61 00 62 00 00"}},
        {"empty unicode", Hex("01 00 03"), {"header 01 total 0"}},
        {"byte sequence", HeaderBytes(OBHI_TYPE, Hex("74 78 74 00")), {"header 42 total 4", "data 74 78 74 00"}},
        {"empty byte sequence", Hex("49 00 03"), {"header 49 total 0"}},
        {"one byte", Hex("97 5a"), {"header 97 value 0000005a"}},
        {"four bytes", Hex("c3 01 02 03 04"), {"header c3 value 01020304"}},
        {"unknown byte sequence id", Hex("7f 00 04 ee"), {"header 7f total 1", "data ee"}},
    };
    for (const HeaderKindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each form travels alone in a PUT packet, so its notifications stand between one start
        // and one completion.
        std::vector<std::string> expected = {"start 02/00"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back("complete 02/00");
        EXPECT_EQ(FeedPieces(Packet(0x02, {}, {c.header}), {}), expected);
        EXPECT_EQ(link.server.disconnects, 0);
    }
}

// Malformed input: each one is a protocol error, detected before the bytes
// it concerns are handed on; the parser then stops and the link is dropped.
struct MalformedCase {
    const char* name;
    bool server;
    BYTE clientOpcode;  // the request a client record is waiting on
    // Hex text; the bars only group the bytes for the reader.
    const char* bytes;
    // At most the packet start: a bad header is refused before its own start is raised.
    size_t notificationsBefore;  // notifications raised before the error
};

TEST_F(ObexParser, MalformedPacketsAreRefused) {
    // In the last row the packet announces 6 bytes, and 3 remain after its own header. The body
    // header uses all of them and claims 5 value bytes more, so it is refused although further
    // bytes follow in the stream. In the row for a maximum below 255, 00 fe is 254, one too small.
    const MalformedCase cases[] = {
        {"header length 0", true, 0, "02 00 06 | 01 00 00", 1},
        {"header length 1", true, 0, "02 00 06 | 42 00 01", 1},
        {"header length 2", true, 0, "02 00 06 | 42 00 02", 1},
        {"header value past the packet", true, 0, "02 00 08 | 42 00 10 aa aa | 82 00 03", 1},
        {"length field past the packet", true, 0, "02 00 05 | 42 00 | 05 aa aa", 1},
        {"one-byte value past the packet", true, 0, "02 00 04 | 97 | 01", 1},
        {"four-byte value past the packet", true, 0, "02 00 06 | c3 00 00 | 00 00", 1},
        {"packet length 0", true, 0, "02 00 00", 0},
        {"packet length 2", true, 0, "02 00 02 00", 0},
        {"packet longer than announced", true, 0, "02 20 01", 0},
        {"connect shorter than its fields", true, 0, "80 00 05 10 00", 0},
        {"connect max below 255", true, 0, "80 00 07 10 00 00 fe", 0},
        {"connect max 0", true, 0, "80 00 07 10 00 00 00", 0},
        {"setpath shorter than its fields", true, 0, "85 00 04 02", 0},
        {"response longer than announced", false, 0x03, "a0 20 01", 0},
        {"connect response max below 255", false, 0x80, "a0 00 07 10 00 00 10", 0},
        {"connect response shorter than its fields", false, 0x80, "a0 00 03", 0},
        {"body running into the next packet", false, 0x03, "90 00 06 48 00 08 | 90 00 03", 1},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLink caseLink;
        TestRecord caseRecord;
        ASSERT_EQ(c.server ? caseRecord.InitServer() : caseRecord.InitClient(), OBRES_SUCCESS);
        if (c.server) {
            caseLink.ConnectServer(caseRecord);
        } else {
            caseLink.ConnectClient(caseRecord);
            caseRecord->parser.opcode = c.clientOpcode;
        }
        caseRecord->parser.notify = Recorder;
        Trace caseTrace;
        g_trace = &caseTrace;
        const Bytes bytes = Hex(c.bytes);
        // Split once at every point too: detection must not depend on it.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            // A cut of 0 stands for the unsplit feed. Each round starts with an empty trace, a
            // reset parser and cleared disconnect counts, because the round before left the parser
            // stopped.
            caseTrace.lines.clear();
            obex::ParserReset(caseRecord->parser);
            caseLink.server.disconnects = caseLink.client.disconnects = 0;
            caseTrace.feedBegin = caseTrace.stream = bytes.data();
            caseTrace.feedEnd = bytes.data() + bytes.size();
            // The only packet ends where its length field says, even if more bytes follow, so a
            // chunk that ran on into them would be noticed.
            caseTrace.packetEnds = {obex::LoadBe16(bytes.data() + 1)};
            if (cut) OBPROT_ParseRx(caseRecord.get(), bytes.data(), static_cast<WORD>(cut));
            OBPROT_ParseRx(caseRecord.get(), bytes.data() + cut, static_cast<WORD>(bytes.size() - cut));
            EXPECT_EQ(caseRecord->parser.stage, obex::kStageStopped) << "cut " << cut;
            // Exactly one disconnect: the second feed must not drop the link again when the error
            // was already found in the first.
            EXPECT_EQ((c.server ? caseLink.server : caseLink.client).disconnects, 1) << "cut " << cut;
            EXPECT_EQ(caseTrace.lines.size(), c.notificationsBefore) << "cut " << cut;
            EXPECT_FALSE(caseTrace.chunkOutsidePacket);
            // Stopped: nothing more is parsed until the link is gone.
            const Bytes more = Hex("02 00 03");
            // This is a well-formed PUT packet, so a parser that was still running would add lines
            // to the trace.
            OBPROT_ParseRx(caseRecord.get(), more.data(), static_cast<WORD>(more.size()));
            EXPECT_EQ(caseTrace.lines.size(), c.notificationsBefore);
        }
        // `caseTrace` ends with this iteration, so the global goes back to the fixture's trace.
        g_trace = &trace;
    }
}

TEST_F(ObexParser, HeaderRoomFollowsThePeerMaximum) {
    struct Row {
        const char* name;
        bool client;
        WORD peerMax;  // 0: not known yet
        BYTE opcode;
        WORD room;
    };
    // The room is the peer's maximum, or 255 while unknown, less 3 bytes of packet header and the
    // request's own fields. CONNECT has 4 field bytes, so 1000 leaves 993; a client's SETPATH has
    // 2 and leaves 995. A server's SETPATH answer has no such fields and keeps 252. The final bit
    // in the GET row must make no difference.
    const Row rows[] = {
        {"put, maximum unknown", true, 0, OBOP_PUT, 252},
        {"connect, maximum unknown", true, 0, OBOP_CONNECT, 248},
        {"client setpath, unknown", true, 0, OBOP_SETPATH, 250},
        {"server setpath, unknown", false, 0, OBOP_SETPATH, 252},
        {"get, 1000", true, 1000, OBOP_GET | OBOP_FINAL, 997},
        {"connect, 1000", true, 1000, OBOP_CONNECT, 993},
        {"client setpath, 1000", true, 1000, OBOP_SETPATH, 995},
        {"put, 255", true, 255, OBOP_PUT, 252},
        {"put, 65535", true, 65535, OBOP_PUT, 65532},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A state filled in by hand is enough, as the calculation needs no record or link.
        ObexParserState state{};
        state.flags = row.client ? obex::kFlagClient : obex::kFlagServer;
        if (row.peerMax) {
            state.flags |= kFlagPeerMaxKnown;
            state.peerMaxPacket = row.peerMax;
        }
        EXPECT_EQ(HeaderRoom(state, row.opcode), row.room);
    }
}

TEST_F(ObexParser, IgnoresInputForUnboundOrUnregisteredRecords) {
    TestRecord idle;
    ASSERT_EQ(idle.InitServer(), OBRES_SUCCESS);
    // The recorder is in place, so if this packet were parsed the trace would no longer be empty.
    idle->parser.notify = Recorder;
    g_trace = &trace;
    const Bytes packet = Hex("81 00 03");
    OBPROT_ParseRx(idle.get(), packet.data(), 3);  // not bound to a link
    TestRecord stranger;
    OBPROT_ParseRx(stranger.get(), packet.data(), 3);  // never registered
    OBPROT_ParseRx(nullptr, packet.data(), 3);
    EXPECT_TRUE(trace.lines.empty());
}

}  // namespace
}  // namespace obex_test
