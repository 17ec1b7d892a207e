// Client operations against a scripted peer: the exact packets of every
// request, the peer's answers, and how each operation ends.
#include "obex_test_support.h"

namespace obex_test {
namespace {

// The folder-browsing service's target (IrOBEX / OBEX File Transfer).
const char* const kFolderBrowsing = "f9 ec 7b c4 95 3c 11 d2 98 4e 52 54 00 dc 9e 09";

// Starts each test with a connected client whose peer has named no maximum, so its packets stay
// within 255 bytes. A test runs in steps: start an operation, check what was sent with ExpectSent,
// feed the peer's reply with Answer, then check the events and the abort reason.
class ObexClient : public ::testing::Test {
protected:
    // Leaves the event list empty, as the tests compare the whole list with the events of their
    // own operations.
    void SetUp() override { ConnectedClient(link, client, 0); }

    // Sends nothing itself: checks the packets the client sent since the last step.
    void ExpectSent(std::initializer_list<const char*> packets) {
        // Collecting the packets also removes them from the link, so an empty list claims that
        // nothing was sent since the last check.
        EXPECT_EQ(PacketsHex(link, link.client), HexList(packets));
    }
    void Answer(const char* hex) { link.Feed(link.client, Hex(hex)); }

    bool BuildUnicode(BYTE id, const char* ascii) {
        const Bytes text = Utf16Be(ascii);
        // The size includes the terminator: "docs" becomes 10 bytes and, with the 3 bytes of
        // header id and length, a header of 13 (00 0d).
        return OBEXH_BuildUnicode(client.get(), id, text.data(), static_cast<WORD>(text.size()));
    }

    FakeLink link;
    TestRecord client;
};

// The request is 3 bytes of opcode and length, 4 of CONNECT fields and a Target header of 3 + 16:
// 26 in all, or 00 1a. The maximum from the answer, 04 00, is kept in the parser as 1024.
TEST_F(ObexClient, ConnectWithTargetKeepsThePeerMaximum) {
    const Bytes target = Hex(kFolderBrowsing);
    ASSERT_TRUE(OBEXH_BuildByteSeq(client.get(), OBHI_TARGET, target.data(), 16));
    EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_CONNECT, nullptr, 0), OBRES_PENDING);
    ExpectSent({"80 00 1a | 10 00 20 00 | 46 00 13 f9 ec 7b c4 95 3c 11 d2 98 4e 52 54 00 dc 9e 09"});
    Answer("a0 00 1f | 10 00 04 00 | cb 00 00 00 01 | 4a 00 13 f9 ec 7b c4 95 3c 11 d2 98 4e 52 54 00 dc 9e 09");
    // Three OBCE_HEADER_IN events come for two headers, so the number of events does not tell the
    // number of headers.
    EXPECT_EQ(client.events, (std::vector<BYTE>{OBCE_HEADER_IN, OBCE_HEADER_IN, OBCE_HEADER_IN, OBCE_COMPLETE}));
    ASSERT_EQ(client.headersIn.size(), 2u);
    EXPECT_EQ(client.headersIn[0].id, OBHI_CONNECTION_ID);
    EXPECT_EQ(client.headersIn[0].value, Hex("00 00 00 01"));
    EXPECT_EQ(client.headersIn[1].id, OBHI_WHO);
    EXPECT_EQ(client.headersIn[1].value, target);
    EXPECT_EQ(client->parser.peerMaxPacket, 1024);
    EXPECT_EQ(OBEX_ClientGetAbortReason(client.get()), OBREASON_NONE);
}

// Headers go out with one request and are then gone: the connection id built for the DISCONNECT
// does not appear in the SETPATH. For SETPATH the object argument carries the flags as a number
// and is not a pointer.
TEST_F(ObexClient, DisconnectAndSetPath) {
    ASSERT_TRUE(OBEXH_Build4Byte(client.get(), OBHI_CONNECTION_ID, 1));
    EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_DISCONNECT, nullptr, 0), OBRES_PENDING);
    ExpectSent({"81 00 08 | cb 00 00 00 01"});
    Answer("a0 00 03");

    ASSERT_TRUE(BuildUnicode(OBHI_NAME, "docs"));
    EXPECT_EQ(
        OBEX_ClientSendRequest(client.get(), OBOP_SETPATH, reinterpret_cast<ObexObjectRef>(OBSETPATH_NO_CREATE), 0),
        OBRES_PENDING);
    ExpectSent({"85 00 12 | 02 00 | 01 00 0d 00 64 00 6f 00 63 00 73 00 00"});
    Answer("a0 00 03");

    // Back up one level: flags only, no Name; only the two flag bits go out.
    EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_SETPATH, reinterpret_cast<ObexObjectRef>(0xFF), 0),
              OBRES_PENDING);
    // 0xFF is cut down to 03; the second byte is the constants field, which stays 0. Without a
    // Name the packet is 3 + 2 bytes.
    ExpectSent({"85 00 05 | 03 00"});
    Answer("c4 00 03");
    EXPECT_EQ(client.events, (std::vector<BYTE>{OBCE_COMPLETE, OBCE_COMPLETE, OBCE_OP_ABORTED}));
    // For an operation the peer refuses, the abort reason is the peer's response code itself,
    // final bit included, here c4.
    EXPECT_EQ(OBEX_ClientGetAbortReason(client.get()), OBRSP_NOT_FOUND);
}

// With headers built, the first packet carries them alone and the data waits for the Continue. The
// last data packet is not final either: an empty End-of-Body in a packet of its own closes the
// object, so five bytes take three round trips.
TEST_F(ObexClient, PutWithHeadersThenBodyThenEmptyEndOfBody) {
    TestObject object{{'h', 'e', 'l', 'l', 'o'}};
    ASSERT_TRUE(BuildUnicode(OBHI_NAME, "a.txt"));
    ASSERT_TRUE(OBEXH_Build4Byte(client.get(), OBHI_LENGTH, 5));
    EXPECT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_PENDING);
    ExpectSent({"02 00 17 | 01 00 0f 00 61 00 2e 00 74 00 78 00 74 00 00 | c3 00 00 00 05"});
    Answer("90 00 03");
    ExpectSent({"02 00 0b | 48 00 08 68 65 6c 6c 6f"});
    Answer("90 00 03");
    ExpectSent({"82 00 06 | 49 00 03"});
    Answer("a0 00 03");
    EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_COMPLETE});
}

// Without headers the first packet already has a Body, even for an empty object, whose Body has
// length 3 and no data. The final bit (02 becoming 82) comes with the empty End-of-Body, as in the
// case with headers.
TEST_F(ObexClient, PutWithoutHeadersStartsWithTheBody) {
    struct Row {
        const char* name;
        Bytes data;
        const char* first;
    };
    const Row rows[] = {
        {"two bytes", {'h', 'i'}, "02 00 08 | 48 00 05 68 69"},
        {"empty object", {}, "02 00 06 | 48 00 03"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one client, so the events of the row before must go first.
        client.events.clear();
        TestObject object{row.data};
        EXPECT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_PENDING);
        ExpectSent({row.first});
        Answer("90 00 03");
        ExpectSent({"82 00 06 | 49 00 03"});
        Answer("a0 00 03");
        EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_COMPLETE});
    }
}

// No object means no Body and no End-of-Body, and the first packet already has the final bit. That
// makes it a delete, unlike an empty object, which sends both headers.
TEST_F(ObexClient, PutWithoutObjectIsOneFinalPacketDelete) {
    ASSERT_TRUE(BuildUnicode(OBHI_NAME, "a.txt"));
    EXPECT_EQ(OBEX_ClientPut(client.get(), nullptr), OBRES_PENDING);
    ExpectSent({"82 00 12 | 01 00 0f 00 61 00 2e 00 74 00 78 00 74 00 00"});
    Answer("a0 00 03");
    EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_COMPLETE});
}

// A peer may answer a0 where 90 is due. Ending there would leave the object without its
// End-of-Body, so the client goes on and completes at the answer to the final packet.
TEST_F(ObexClient, SuccessToANonFinalPutReadsAsContinue) {
    TestObject object{{'h', 'i'}};
    EXPECT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_PENDING);
    ExpectSent({"02 00 08 48 00 05 68 69"});
    Answer("a0 00 03");
    ExpectSent({"82 00 06 49 00 03"});
    Answer("a0 00 03");
    EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_COMPLETE});
}

TEST_F(ObexClient, PutRefusedByThePeerEndsWithItsResponse) {
    TestObject object{{'h', 'i'}};
    EXPECT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_PENDING);
    // Lets the request finish going out, since an answer that arrives before that drops the link.
    link.Packets(link.client);
    Answer("c3 00 03");
    EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_OP_ABORTED});
    EXPECT_EQ(OBEX_ClientGetAbortReason(client.get()), OBRSP_FORBIDDEN);
}

// A refusal of the CONNECT ends it with the peer's code, whether or not the
// answer carries the CONNECT fields; the link stays up for another try.
TEST_F(ObexClient, RefusedConnectEndsWithThePeersCode) {
    struct Row {
        const char* name;
        const char* answer;
        BYTE reason;
    };
    const Row rows[] = {
        {"bare refusal", "c3 00 03", OBRSP_FORBIDDEN},
        {"refusal with the fields", "c1 00 07 | 10 00 04 00", OBRSP_UNAUTHORIZED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        client.events.clear();
        // Each round starts without a new transport connection: a refused CONNECT must leave the
        // client able to send another.
        EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_CONNECT, nullptr, 0), OBRES_PENDING);
        ExpectSent({"80 00 07 | 10 00 20 00"});
        Answer(row.answer);
        EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_OP_ABORTED});
        EXPECT_EQ(OBEX_ClientGetAbortReason(client.get()), row.reason);
        EXPECT_EQ(link.client.disconnects, 0);
    }
    EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_CONNECT, nullptr, 0), OBRES_PENDING);
    ExpectSent({"80 00 07 | 10 00 20 00"});
    Answer("a0 00 07 | 10 00 01 00");
    // The events were last cleared before the second refusal, so its OBCE_OP_ABORTED is still in
    // the list and just the last event is compared.
    EXPECT_EQ(client.events.back(), OBCE_COMPLETE);
    EXPECT_EQ(client->parser.peerMaxPacket, 256);
}

// An object length near 4 GiB never wraps the Body header's length: each
// packet carries a Body as large as the peer takes.
TEST_F(ObexClient, PutOfAnObjectNear4GiBKeepsEachBodyWhole) {
    // The reported length is 0xFFFFFFFF: adding the 3 bytes of the Body header to it in 32 bits
    // would give 2. The length must be limited to the packet before anything is added.
    client->objectOps = &kHugeObjectOps;
    TestObject object{Pattern(600)};
    EXPECT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_PENDING);
    for (int packet = 0; packet < 2; ++packet) {
        SCOPED_TRACE(packet);
        const std::vector<Bytes> sent = link.Packets(link.client);
        ASSERT_EQ(sent.size(), 1u);
        // 255 bytes hold 6 of headers and 249 of data, so the Body's length is 252 (00 fc). The
        // two packets checked take the first 498 of the 600 bytes.
        ASSERT_EQ(sent[0].size(), 255u);
        EXPECT_EQ(ToHex(Bytes(sent[0].begin(), sent[0].begin() + 6)), "02 00 ff 48 00 fc");
        EXPECT_EQ(Bytes(sent[0].begin() + 6, sent[0].end()),
                  Bytes(object.data.begin() + 249 * packet, object.data.begin() + 249 * (packet + 1)));
        Answer("90 00 03");
    }
}

// The object gathers "ab", nothing and "c" from three answers. An empty Body does not end the GET;
// the final response does.
TEST_F(ObexClient, GetCollectsTheBodyOverContinues) {
    TestObject object;
    const Bytes type = {'x', '-', 'o', 'b', 'e', 'x', '/', 'f', 'o', 'l', 'd',
                        'e', 'r', '-', 'l', 'i', 's', 't', 'i', 'n', 'g', 0};
    ASSERT_TRUE(OBEXH_BuildByteSeq(client.get(), OBHI_TYPE, type.data(), static_cast<WORD>(type.size())));
    EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_GET, &object, 0), OBRES_PENDING);
    // The Type is 21 characters and a terminator, so its header is 25 bytes (00 19) and the packet
    // 28 (00 1c). The following requests carry no headers.
    ExpectSent({"83 00 1c | 42 00 19 78 2d 6f 62 65 78 2f 66 6f 6c 64 65 72 2d 6c 69 73 74 69 6e 67 00"});
    Answer("90 00 0d | c3 00 00 00 03 | 48 00 05 61 62");
    ExpectSent({"83 00 03"});
    Answer("90 00 06 | 48 00 03");
    ExpectSent({"83 00 03"});
    Answer("a0 00 07 | 49 00 04 63");
    EXPECT_EQ(object.data, (Bytes{'a', 'b', 'c'}));
    // Body and End-of-Body go to the object's Write and raise no OBCE_HEADER_IN; the one event
    // here is for the Length.
    EXPECT_EQ(client.events, (std::vector<BYTE>{OBCE_HEADER_IN, OBCE_COMPLETE}));
    EXPECT_EQ(client.headersIn.at(0).id, OBHI_LENGTH);
}

// A last argument of 1 leaves the final bit off the first packet (03 instead of 83). After the
// peer's Continue the client sends the final GET by itself, without repeating the headers.
TEST_F(ObexClient, NonFinalGetSendsHeadersFirst) {
    TestObject object;
    ASSERT_TRUE(OBEXH_Build4Byte(client.get(), OBHI_CONNECTION_ID, 0));
    EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_GET, &object, 1), OBRES_PENDING);
    ExpectSent({"03 00 08 cb 00 00 00 00"});
    Answer("90 00 03");
    ExpectSent({"83 00 03"});
    Answer("a0 00 06 49 00 03");
    EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_COMPLETE});
}

// A request is waiting for its answer, so the abort can just be noted. The Continue that comes
// next is answered with ABORT instead of another GET.
TEST_F(ObexClient, AbortDuringGetGoesOutAtTheNextContinue) {
    TestObject object;
    EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_GET, &object, 0), OBRES_PENDING);
    ExpectSent({"83 00 03"});
    OBEX_ClientAbort(client.get());
    ExpectSent({});  // nothing at once
    Answer("90 00 08 48 00 05 61 62");
    ExpectSent({"ff 00 03"});
    Answer("a0 00 03");
    // The peer accepted the ABORT, so the event is OBCE_COMPLETE. What tells this ending from a
    // finished GET is the abort reason.
    EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_COMPLETE});
    EXPECT_EQ(OBEX_ClientGetAbortReason(client.get()), OBREASON_USER_ABORTED);
    EXPECT_TRUE(object.data.empty());  // nothing is written once aborted
}

// A limit of 0 refuses the first write that has data (0 + 1 > 0). The peer has reported success,
// yet the operation must not end as complete, because the last byte was not stored.
TEST_F(ObexClient, FailedWriteInTheLastGetPacketAbortsTheOperation) {
    TestObject object;
    object.writeFailAt = 0;
    EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_GET, &object, 0), OBRES_PENDING);
    link.Packets(link.client);
    Answer("a0 00 07 49 00 04 63");
    EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_OP_ABORTED});
    EXPECT_EQ(OBEX_ClientGetAbortReason(client.get()), OBREASON_INTERNAL_RW_ERROR);
}

// 20 is the success code without its final bit. The client asks for the disconnect at once, but
// the operation ends when the link reports that it is down, so a caller sees no event between the
// two.
TEST_F(ObexClient, ResponseWithoutFinalBitDropsTheLink) {
    EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_DISCONNECT, nullptr, 0), OBRES_PENDING);
    link.Packets(link.client);
    Answer("20 00 03");
    EXPECT_EQ(link.client.disconnects, 1);
    EXPECT_TRUE(client.events.empty());
    link.Down(link.client);
    EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_OP_ABORTED});
    EXPECT_EQ(OBEX_ClientGetAbortReason(client.get()), OBREASON_LINK_DISCONNECTED);
}

// The packets are not collected before the answer, so frames of the PUT are still waiting when it
// arrives. An answer to a request the peer cannot have read whole breaks the protocol.
TEST_F(ObexClient, ResponseWhileTheRequestIsStillGoingOutDropsTheLink) {
    link.client.frameSize = 100;
    TestObject object{Pattern(200)};
    EXPECT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_PENDING);  // 206 bytes: three frames
    Answer("90 00 03");
    EXPECT_EQ(link.client.disconnects, 1);
}

// The ending event must come after the client is ready for a new operation, as the callback starts
// one from inside it. A client still marked as busy would answer OBRES_STATUS_BUSY.
TEST_F(ObexClient, NextOperationMayStartFromTheEndingEvent) {
    client.onEvent = [](TestRecord& r, BYTE event) {
        // The event is already in the list when the hook runs, so a size of 1 means the CONNECT's
        // own ending. Without this check the end of the DISCONNECT would start another one.
        if (event == OBCE_COMPLETE && r.events.size() == 1) {
            EXPECT_EQ(OBEX_ClientSendRequest(r.get(), OBOP_DISCONNECT, nullptr, 0), OBRES_PENDING);
        }
    };
    EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_CONNECT, nullptr, 0), OBRES_PENDING);
    ExpectSent({"80 00 07 10 00 20 00"});
    // The answer to the CONNECT and to the DISCONNECT arrive in one piece.
    Answer("a0 00 07 10 00 20 00 | a0 00 03");
    EXPECT_EQ(client.events, (std::vector<BYTE>{OBCE_COMPLETE, OBCE_COMPLETE}));
    ExpectSent({"81 00 03"});
}

// Goes through the refusals of the calls that start an operation. A refused start sends nothing,
// and where headers had been built it drops them too, so a caller must build them again before
// another try.
TEST_F(ObexClient, StartCallsRefuseAsTheirTableSays) {
    TestObject object;
    // An operation runs: 11.
    EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_DISCONNECT, nullptr, 0), OBRES_PENDING);
    EXPECT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_STATUS_BUSY);
    EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_GET, &object, 0), OBRES_STATUS_BUSY);
    EXPECT_EQ(OBEX_ClientDeinit(client.get()), OBRES_STATUS_BUSY);
    link.Packets(link.client);
    Answer("a0 00 03");

    // GET without an object: 24, and the headers are gone.
    ASSERT_TRUE(OBEXH_Build1Byte(client.get(), 0x97, 1));
    EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_GET, nullptr, 0), OBRES_INVALID_HANDLE);
    EXPECT_EQ(client->headersBuilt, 0);

    // Headers that fit no packet of the opcode: 25 (CONNECT 248 and SETPATH 250 < 252).
    const Bytes big = Pattern(249);
    // The header takes 3 + 249 = 252 bytes. Of the 255 in a packet, CONNECT uses 7 for its opcode,
    // length and fields, and SETPATH 5, which leaves 248 and 250.
    for (BYTE opcode : {BYTE{OBOP_CONNECT}, BYTE{OBOP_SETPATH}}) {
        ASSERT_TRUE(OBEXH_BuildByteSeq(client.get(), OBHI_TYPE, big.data(), 249));
        EXPECT_EQ(OBEX_ClientSendRequest(client.get(), opcode, nullptr, 0), OBRES_PACKET_TOO_SMALL);
        EXPECT_EQ(client->headersBuilt, 0);
    }
    ExpectSent({});

    // Not registered: 18.
    TestRecord stranger;
    EXPECT_EQ(OBEX_ClientSendRequest(stranger.get(), OBOP_CONNECT, nullptr, 0), OBRES_INVALID_PARAMETER);
    EXPECT_EQ(OBEX_ClientPut(stranger.get(), &object), OBRES_INVALID_PARAMETER);
    EXPECT_EQ(OBEX_ClientPut(nullptr, &object), OBRES_INVALID_PARAMETER);
    EXPECT_EQ(OBEX_ClientDeinit(stranger.get()), OBRES_INVALID_PARAMETER);
}

// Headers can be built without a link, but a request that finds none drops them. If they stayed,
// they would go out with the first request of the next connection.
TEST_F(ObexClient, HeadersBuiltWhileNotConnectedAreDropped) {
    link.Down(link.client);
    client.events.clear();
    ASSERT_TRUE(OBEXH_Build4Byte(client.get(), OBHI_CONNECTION_ID, 0));
    EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_CONNECT, nullptr, 0), OBRES_NO_CONNECTION);
    EXPECT_EQ(client->headersBuilt, 0);
    TestObject object;
    EXPECT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_NO_CONNECTION);
    EXPECT_TRUE(link.client.frames.empty());
}

// Reason 0 is a lost link, 1 a disconnect and 2 a failed connect. A link lost during an operation
// gives just OBCE_OP_ABORTED, so a program that waits for OBCE_TRANSPORT_DOWN after each loss
// would wait in vain.
TEST(ObexClientLink, LossAndFailureEvents) {
    struct Row {
        const char* name;
        bool operationRuns;
        BYTE reason;
        std::vector<BYTE> events;
    };
    const Row rows[] = {
        {"lost during an operation", true, 0, {OBCE_OP_ABORTED}},
        {"disconnected during an operation", true, 1, {OBCE_OP_ABORTED, OBCE_TRANSPORT_DOWN}},
        {"lost while idle", false, 0, {OBCE_TRANSPORT_DOWN}},
        {"disconnected while idle", false, 1, {OBCE_TRANSPORT_DOWN}},
        {"connect failed", false, 2, {OBCE_TRANSPORT_FAILED}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeLink link;
        TestRecord client;
        ConnectedClient(link, client, 0);
        if (row.operationRuns) {
            ASSERT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_CONNECT, nullptr, 0), OBRES_PENDING);
            // Lets the CONNECT go out, so the link goes down while the client waits for the
            // answer.
            link.ReturnBuffers();
        }
        link.Down(link.client, row.reason);
        EXPECT_EQ(client.events, row.events);
        if (row.operationRuns) {
            EXPECT_EQ(OBEX_ClientGetAbortReason(client.get()), OBREASON_LINK_DISCONNECTED);
        }
        // The record no longer refers to the link, whichever way it ended.
        EXPECT_EQ(client->parser.transport, nullptr);
        EXPECT_EQ(client->handler, nullptr);
    }
}

// Two clients may be registered side by side, but one record can be registered just once, as a
// client or as a server.
TEST(ObexClientInit, RefusesWhatItCannotRegister) {
    FakeLink link;
    TestRecord good;
    ASSERT_EQ(good.InitClient(), OBRES_SUCCESS);
    TestRecord second;
    EXPECT_EQ(second.InitClient(), OBRES_SUCCESS) << "a second client record joins the list";
    EXPECT_EQ(OBEX_EnumTransports(), OBTRANSPORT_BLUETOOTH);
    EXPECT_EQ(IsObexLocked(), 1u);

    auto callback = [](ObexAppRecord*, BYTE) {};
    TestRecord fresh;
    TestRecord noOps;
    noOps->objectOps = nullptr;
    TestRecord server;
    ASSERT_EQ(server.InitServer(), OBRES_SUCCESS);
    struct Row {
        const char* name;
        ObexAppRecord* record;
        ObexEventCallback callback;
        BYTE mask;
    };
    const Row rows[] = {
        {"null record", nullptr, callback, OBTRANSPORT_BLUETOOTH},
        {"null callback", fresh.get(), nullptr, OBTRANSPORT_BLUETOOTH},
        {"mask 0", fresh.get(), callback, 0},
        {"mask 0x08", fresh.get(), callback, 0x08},
        {"mask 0x18", fresh.get(), callback, 0x18},
        {"no object operations", noOps.get(), callback, OBTRANSPORT_BLUETOOTH},
        {"already a client", good.get(), callback, OBTRANSPORT_BLUETOOTH},
        {"already a server", server.get(), callback, OBTRANSPORT_BLUETOOTH},
    };
    // Both Init calls must refuse each row. For a record that is already registered this also
    // covers the other role: a client cannot become a server, nor a server a client.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OBEX_ClientInit(row.record, row.callback, row.mask), OBRES_INVALID_PARAMETER);
        EXPECT_EQ(OBEX_ServerInit(row.record, row.callback, row.mask), OBRES_INVALID_PARAMETER);
    }
    // Refused records were not registered: a correct Init still works.
    EXPECT_EQ(fresh.InitClient(), OBRES_SUCCESS);
    noOps->objectOps = &kTestObjectOps;
    EXPECT_EQ(noOps.InitClient(), OBRES_SUCCESS);
}

// Shows the order for taking a client down: disconnect the transport, wait for
// OBCE_TRANSPORT_DOWN, then call Deinit. A Deinit that comes too early fails without side effects,
// and the record can still be disconnected.
TEST(ObexClientInit, DeinitRefusedWhileLinkedKeepsTheRecord) {
    FakeLink link;
    TestRecord client;
    ConnectedClient(link, client, 0);
    EXPECT_EQ(OBEX_ClientDeinit(client.get()), OBRES_FAILED);
    EXPECT_EQ(OBEX_ClientTpDisconnect(client.get()), OBRES_PENDING) << "still registered: it can disconnect";
    link.Down(link.client, 1);
    EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_TRANSPORT_DOWN});
    EXPECT_EQ(OBEX_ClientDeinit(client.get()), OBRES_SUCCESS);
    // The record has left the list, so a second Deinit is treated like one for a record that was
    // never registered.
    EXPECT_EQ(OBEX_ClientDeinit(client.get()), OBRES_INVALID_PARAMETER);
    EXPECT_EQ(client->eventRoutine, nullptr);
}

// The client is registered but not linked. The refused targets leave no trace: the good one is
// still accepted after them.
TEST(ObexClientInit, TransportConnectChecks) {
    FakeLink link;
    TestRecord client;
    ASSERT_EQ(client.InitClient(), OBRES_SUCCESS);
    ObexTpTarget target{OBTRANSPORT_BLUETOOTH, 0x01020304, 5, 6, 7};
    ObexTpTarget infrared = target;
    infrared.kind = 0x08;
    EXPECT_EQ(OBEX_ClientTpDisconnect(client.get()), OBRES_NO_CONNECTION);
    EXPECT_EQ(OBEX_ClientTpConnect(client.get(), &infrared), OBRES_INVALID_PARAMETER);
    EXPECT_EQ(OBEX_ClientTpConnect(client.get(), nullptr), OBRES_INVALID_PARAMETER);
    EXPECT_EQ(OBEX_ClientTpConnect(client.get(), &target), OBRES_PENDING);
    EXPECT_EQ(client->parser.transport, &client->transport);
    // A connect still under way already counts as the record's one transport connection, so a
    // second is refused, while a disconnect is accepted.
    EXPECT_EQ(OBEX_ClientTpConnect(client.get(), &target), OBRES_STATUS_BUSY);
    EXPECT_EQ(OBEX_ClientTpDisconnect(client.get()), OBRES_PENDING);
    TestRecord stranger;
    EXPECT_EQ(OBEX_ClientTpConnect(stranger.get(), &target), OBRES_INVALID_PARAMETER);
}

// No FakeLink is made here, so the library has no link layer to call. Init still works, and the
// connect fails at once instead of staying pending; after that the record counts as unlinked, so
// Deinit succeeds straight away.
TEST(ObexClientInit, WithoutALinkLayerSidesAreIdleAndConnectsFail) {
    TestRecord client;
    ASSERT_EQ(client.InitClient(), OBRES_SUCCESS);
    ObexTpTarget target{OBTRANSPORT_BLUETOOTH, 1, 2, 3, 4};
    EXPECT_EQ(OBEX_ClientTpConnect(client.get(), &target), OBRES_FAILED);
    EXPECT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_CONNECT, nullptr, 0), OBRES_NO_CONNECTION);
    EXPECT_EQ(OBEX_ClientDeinit(client.get()), OBRES_SUCCESS);
}

}  // namespace
}  // namespace obex_test
