// The header calls: building headers into the program's buffer under the
// room rules, and reading the header being received.
#include <string>

#include "obex_test_support.h"

namespace obex_test {
namespace {

// Drives the header-building calls and checks both their result and the exact bytes left in the
// record's buffer, then reads an incoming header from inside the client's events. A table lists
// one encoding or refusal per row, and a dispatcher turns each row into the matching call. The
// room tests add headers up to a limit and one byte past it, since a refused header must leave the
// count of built bytes as it was. The last test feeds a response in small pieces and inspects each
// piece while its event is running.
enum class Call { kOneByte, kFourByte, kByteSeq, kUnicode };

struct BuildCase {
    const char* name;
    Call call;
    BYTE id;
    const char* value;  // hex: the byte, the 32-bit value or the sequence
    // Passes a null pointer with a length of 4 and ignores the value column.
    bool nullBytes;
    BYTE result;
    const char* appended;  // hex
};

// Fixed-size calls read the value with at(), so a table row that is too short throws instead of
// reading past its bytes.
BYTE Build(ObexAppRecord* record, const BuildCase& c) {
    const Bytes value = Hex(c.value);
    const BYTE* bytes = c.nullBytes ? nullptr : value.data();
    // The length stays non-zero for a null pointer, because a length of zero is a legal empty
    // header and would not test the missing bytes.
    const WORD length = static_cast<WORD>(c.nullBytes ? 4 : value.size());
    switch (c.call) {
        case Call::kOneByte:
            return OBEXH_Build1Byte(record, c.id, value.at(0));
        case Call::kFourByte:
            // The value is put together most significant byte first: 00 00 01 2c becomes 300. The
            // first byte is widened to DWORD so that a shift by 24 cannot reach the sign bit of an
            // int.
            return OBEXH_Build4Byte(
                record, c.id, (DWORD{value.at(0)} << 24) | (value.at(1) << 16) | (value.at(2) << 8) | value.at(3));
        case Call::kByteSeq:
            return OBEXH_BuildByteSeq(record, c.id, bytes, length);
        default:
            return OBEXH_BuildUnicode(record, c.id, bytes, length);
    }
}

TEST(ObexHeaders, BuildCallsEncodeEachFormAndRefuseTheWrongOne) {
    // The length field counts the id and itself as well as the value: 13 value bytes give 16,
    // written 00 10, and an empty value gives 00 03. The two top bits of an id fix its form, so
    // 0x97 takes one byte, 0xC3 four, 0x42 a sequence and 0x01 Unicode text. A call given an id of
    // another form answers 0.
    const BuildCase cases[] = {
        {"unicode of odd length", Call::kUnicode, OBHI_NAME, "00 61 00 62 00", false, 0, ""},
        {"unicode", Call::kUnicode, OBHI_NAME, "00 61 00 00", false, 1, "01 00 07 00 61 00 00"},
        {"empty unicode name", Call::kUnicode, OBHI_NAME, "", false, 1, "01 00 03"},
        {"one byte with a four-byte id", Call::kOneByte, OBHI_LENGTH, "05", false, 0, ""},
        {"one byte with a sequence id", Call::kOneByte, OBHI_TYPE, "05", false, 0, ""},
        {"one byte", Call::kOneByte, 0x97, "05", false, 1, "97 05"},
        {"four bytes 0xC3", Call::kFourByte, OBHI_LENGTH, "00 00 01 2c", false, 1, "c3 00 00 01 2c"},
        {"four bytes with a one-byte id", Call::kFourByte, 0x97, "00 00 00 01", false, 0, ""},
        {"four bytes with a sequence id", Call::kFourByte, OBHI_TARGET, "00 00 00 01", false, 0, ""},
        {"sequence of 13", Call::kByteSeq, OBHI_TYPE, "74 65 78 74 2f 78 2d 76 43 61 72 64 00", false, 1,
         "42 00 10 74 65 78 74 2f 78 2d 76 43 61 72 64 00"},
        {"empty sequence", Call::kByteSeq, OBHI_TARGET, "", false, 1, "46 00 03"},
        {"sequence with a four-byte id", Call::kByteSeq, OBHI_CONNECTION_ID, "01", false, 0, ""},
        {"sequence with a one-byte id", Call::kByteSeq, 0x97, "01", false, 0, ""},
        {"sequence without its bytes", Call::kByteSeq, OBHI_TYPE, "", true, 0, ""},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLink link;
        // A new record for each row starts with no headers built, so the buffer holds that row's
        // output alone.
        TestRecord client;
        ASSERT_EQ(client.InitClient(), OBRES_SUCCESS);
        EXPECT_EQ(Build(client.get(), c), c.result);
        // For a refused row this range must be empty, which shows that nothing was half written.
        const Bytes appended(client->headerBuffer, client->headerBuffer + client->headersBuilt);
        EXPECT_EQ(ToHex(appended), ToHex(Hex(c.appended)));
    }
}

TEST(ObexHeaders, FiveByteBufferTakesOneFourByteHeader) {
    FakeLink link;
    TestRecord server(5);
    ASSERT_EQ(server.InitServer(), OBRES_SUCCESS);
    // One id byte and four value bytes fill the buffer exactly, so even the two-byte header tried
    // below is refused.
    EXPECT_EQ(OBEXH_Build4Byte(server.get(), OBHI_LENGTH, 1234), 1);
    EXPECT_EQ(OBEXH_Build4Byte(server.get(), OBHI_CONNECTION_ID, 0), 0);
    EXPECT_EQ(OBEXH_Build1Byte(server.get(), 0x97, 0), 0);
    EXPECT_EQ(server->headersBuilt, 5);
    OBEXH_FlushHeaders(server.get());
    EXPECT_EQ(server->headersBuilt, 0);
    EXPECT_EQ(OBEXH_Build4Byte(server.get(), OBHI_CONNECTION_ID, 0), 1);
}

// Before the peer's CONNECT answer a client's headers may total 248 bytes
// while it has run no operation (CONNECT's room), 252 afterwards.
TEST(ObexHeaders, ClientRoomBeforeAndAfterItsFirstOperation) {
    FakeLink link;
    TestRecord client;
    ConnectedClient(link, client, 0);
    const Bytes value = Pattern(246);
    // 246 value bytes and 3 bytes of id and length make 249, one over the room of 248; 245 bytes
    // fit exactly.
    EXPECT_EQ(OBEXH_BuildByteSeq(client.get(), OBHI_TYPE, value.data(), 246), 0);
    EXPECT_EQ(OBEXH_GetAvailableTxHeaderLen(client.get()), 248);
    EXPECT_EQ(OBEXH_BuildByteSeq(client.get(), OBHI_TYPE, value.data(), 245), 1);
    EXPECT_EQ(OBEXH_GetAvailableTxHeaderLen(client.get()), 0);
    ASSERT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_DISCONNECT, nullptr, 0), OBRES_PENDING);
    link.Packets(link.client);
    // A bare three-byte success response ends the DISCONNECT, which makes it the client's first
    // completed operation.
    link.Feed(link.client, Hex("a0 00 03"));
    ASSERT_EQ(client.events, std::vector<BYTE>{OBCE_COMPLETE});
    const Bytes more = Pattern(250);
    EXPECT_EQ(OBEXH_BuildByteSeq(client.get(), OBHI_TYPE, more.data(), 250), 0);
    // 249 + 3 fills the larger room of 252. That is already more than CONNECT's 248, so the
    // available length below has to stop at 0 instead of going negative.
    EXPECT_EQ(OBEXH_BuildByteSeq(client.get(), OBHI_TYPE, more.data(), 249), 1);
    EXPECT_EQ(OBEXH_Build1Byte(client.get(), 0x97, 1), 0);
    // The available length is always measured as for CONNECT.
    EXPECT_EQ(OBEXH_GetAvailableTxHeaderLen(client.get()), 0);
}

TEST(ObexHeaders, AvailableLengthCountsBufferPreparedHeadersAndNeverWraps) {
    FakeLink link;
    // Here the buffer is smaller than the packet room, so the buffer sets the limit: 100, then 95
    // after a five-byte header.
    TestRecord small(100);
    ASSERT_EQ(small.InitClient(), OBRES_SUCCESS);
    EXPECT_EQ(OBEXH_GetAvailableTxHeaderLen(small.get()), 100);
    ASSERT_EQ(OBEXH_Build4Byte(small.get(), OBHI_LENGTH, 1), 1);
    EXPECT_EQ(OBEXH_GetAvailableTxHeaderLen(small.get()), 95);

    TestRecord server;
    ASSERT_EQ(server.InitServer(), OBRES_SUCCESS);
    server->role.server.extraBytes = 24;  // a Who and Connection Id waiting
    EXPECT_EQ(OBEXH_GetAvailableTxHeaderLen(server.get()), 248 - 24);
    // The count is set by hand, with no headers written. 240 + 24 exceeds 248 by 16, and a wrapped
    // 16-bit subtraction would report 65520 bytes free.
    server->headersBuilt = 240;
    EXPECT_EQ(OBEXH_GetAvailableTxHeaderLen(server.get()), 0);
}

TEST(ObexHeaders, LengthPrefixedHeaderArrivesAsStartThenChunks) {
    FakeLink link;
    TestRecord client;
    ConnectedClient(link, client, 0);
    std::vector<std::pair<WORD, WORD>> seen;  // (available, total) at each event
    std::vector<bool> insideReceived;
    Bytes received;
    client.onEvent = [&](TestRecord& r, BYTE event) {
        if (event != OBCE_HEADER_IN) return;
        seen.emplace_back(OBEXH_GetHeaderAvailLen(r.get()), OBEXH_GetTotalHeaderLen(r.get()));
        const BYTE* chunk = OBEXH_GetHeaderBuff(r.get());
        // The buffer pointer must lie within the piece being parsed, unless no bytes are
        // available, as at the start event.
        insideReceived.push_back(
            seen.back().first == 0 ||
            (chunk >= received.data() && chunk + seen.back().first <= received.data() + received.size()));
    };
    ASSERT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_DISCONNECT, nullptr, 0), OBRES_PENDING);
    link.Packets(link.client);
    const Bytes response = Packet(0xA0, {}, {HeaderBytes(0x05, Pattern(40)), Header1(0x97, 7)});
    // The response has 48 bytes and goes in as pieces of 17, 17 and 14. After 3 bytes of packet
    // header and 3 of header prefix, the value arrives as 11, 17 and 12 bytes.
    for (size_t at = 0; at < response.size(); at += 17) {
        received.assign(response.begin() + static_cast<std::ptrdiff_t>(at),
                        response.begin() + static_cast<std::ptrdiff_t>(std::min(response.size(), at + 17)));
        OBPROT_ParseRx(client.get(), received.data(), static_cast<WORD>(received.size()));
    }
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), (std::pair<WORD, WORD>{0, 40}));
    WORD sum = 0;
    // The first event is the header's start and the last belongs to the one-byte header, so
    // neither counts towards the 40 bytes.
    for (size_t i = 1; i + 1 < seen.size(); ++i) sum = static_cast<WORD>(sum + seen[i].first);
    EXPECT_EQ(sum, 40);
    for (bool inside : insideReceived) EXPECT_TRUE(inside);
    ASSERT_EQ(client.headersIn.size(), 2u);
    EXPECT_EQ(client.headersIn[0].value, Pattern(40));
    EXPECT_EQ(client.headersIn[1].id, 0x97);
    EXPECT_EQ(client.headersIn[1].value, Bytes{7});
    EXPECT_EQ(client.events.back(), OBCE_COMPLETE);
}

}  // namespace
}  // namespace obex_test
