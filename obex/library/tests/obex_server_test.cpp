// Server operations against a scripted client: the exact responses, the
// server events in order, objects, and the registered target.
#include "obex_test_support.h"

namespace obex_test {
namespace {

// Sixteen bytes, so a Target header carrying them is 3 + 16 = 19 bytes long, the "46 00 13" in the
// requests below. The packets repeat the bytes as literals, so a change here has to be made there
// too.
const char* const kFolderBrowsing = "f9 ec 7b c4 95 3c 11 d2 98 4e 52 54 00 dc 9e 09";

// Tests drive a server record through its end of the link: a request goes in as hex, and the
// packets sent back and the events raised are then compared as complete lists. The event hook
// makes the server take part in the operation while a packet is still being processed.
class ObexServer : public ::testing::Test {
protected:
    void SetUp() override {
        targetBytes = Hex(kFolderBrowsing);
        // The entry points into targetBytes, so that vector has to be filled first and must not be
        // resized while the entry is in use.
        entry = ObexTargetEntry{targetBytes.data(), 16, 5};
        ConnectedServer(link, server);
        // Accepting comes before the test's own hook, so onEvent sees an object that is already
        // accepted. Tests replace onEvent rather than server.onEvent to keep this default.
        server.onEvent = [this](TestRecord& r, BYTE event) {
            if (event == OBSE_OBJECT_NEEDED && accept) OBEX_ServerAccept(r.get(), &object);
            if (onEvent) onEvent(r, event);
        };
    }

    // A nonzero chunk cuts the packet into pieces of that many bytes, so that headers and values
    // straddle deliveries. The bars in the hex only separate the parts for the reader.
    void Request(const char* hex, size_t chunk = 0) { link.Feed(link.server, Hex(hex), chunk); }
    // Compares the whole list, so a surplus packet fails as much as a missing one. Packets already
    // collected do not show up in the next call.
    void ExpectAnswers(std::initializer_list<const char*> packets) {
        EXPECT_EQ(PacketsHex(link, link.server), HexList(packets));
    }
    // Clearing afterwards makes the next call cover just the events raised since this one.
    void ExpectEvents(std::initializer_list<BYTE> events) {
        EXPECT_EQ(server.events, std::vector<BYTE>(events));
        server.events.clear();
    }

    FakeLink link;
    TestRecord server;
    Bytes targetBytes;
    ObexTargetEntry entry{};
    TestObject object;
    bool accept = true;
    std::function<void(TestRecord&, BYTE)> onEvent;
};

TEST_F(ObexServer, ConnectWithTheRegisteredTargetAnswersWhoAndConnectionId) {
    ASSERT_EQ(OBEX_ServerRegisterTarget(server.get(), &entry), OBRES_SUCCESS);
    EXPECT_EQ(entry.connectionId, -1);
    ObexTargetEntry* during = nullptr;
    onEvent = [&](TestRecord& r, BYTE event) {
        if (event == OBSE_HEADER_IN) during = OBEX_ServerGetConnInfo(r.get());
    };
    // In pieces of five: the target arrives in four chunks.
    Request("80 00 1a | 10 00 20 00 | 46 00 13 f9 ec 7b c4 95 3c 11 d2 98 4e 52 54 00 dc 9e 09", 5);
    // 0x1f = 31 bytes: 7 of CONNECT fields, 19 of Who and 5 of Connection Id.
    ExpectAnswers(
        {"a0 00 1f | 10 00 20 00 | 4a 00 13 f9 ec 7b c4 95 3c 11 d2 98 4e 52 54 00 dc 9e 09 | cb 00 00 00 00"});
    // The target value starts at offset 10 of the 26-byte packet, so pieces of five cut it into 5
    // + 5 + 5 + 1 bytes and give four header events. The fifth marks the end of the headers;
    // requests without headers do not get one.
    ExpectEvents({OBSE_CONNECT_REQUEST, OBSE_HEADER_IN, OBSE_HEADER_IN, OBSE_HEADER_IN, OBSE_HEADER_IN, OBSE_HEADER_IN,
                  OBSE_OP_COMPLETE});
    EXPECT_EQ(during, &entry);
    EXPECT_EQ(entry.connectionId, 0);
    EXPECT_EQ(OBEX_ServerGetConnInfo(server.get()), nullptr) << "the connection index lives for one operation";
    EXPECT_EQ(server->parser.peerMaxPacket, 0x2000);

    // The next request is directed by Connection Id 0 and must get its body
    // (the Who of the CONNECT answer is not sent again).
    onEvent = nullptr;
    // Four bytes make a Body header of 3 + 4 = 7 and a packet of 10. The object's end is not
    // announced here: the next GET fetches an empty End of Body with the success code.
    object.data = {'<', 'x', '/', '>'};
    Request("83 00 21 | cb 00 00 00 00 | 42 00 19 78 2d 6f 62 65 78 2f 66 6f 6c 64 65 72 2d 6c 69 73 74 69 6e 67 00");
    ExpectAnswers({"90 00 0a | 48 00 07 3c 78 2f 3e"});
    ExpectEvents({OBSE_GET_REQUEST, OBSE_HEADER_IN, OBSE_HEADER_IN, OBSE_HEADER_IN, OBSE_OBJECT_NEEDED});
    Request("83 00 03");
    ExpectAnswers({"a0 00 06 | 49 00 03"});
    ExpectEvents({OBSE_FINAL_RESPONSE, OBSE_OP_COMPLETE});
}

TEST_F(ObexServer, ConnectWithAnotherTargetGetsAPlainAnswer) {
    ASSERT_EQ(OBEX_ServerRegisterTarget(server.get(), &entry), OBRES_SUCCESS);
    struct Row {
        const char* name;
        const char* request;
    };
    // The 17-byte row begins with the full registered target and the 15-byte row is a prefix of
    // it, so a match needs equal length as well as equal bytes.
    const Row rows[] = {
        {"different bytes", "80 00 1a 10 00 20 00 | 46 00 13 00 ec 7b c4 95 3c 11 d2 98 4e 52 54 00 dc 9e 09"},
        {"17 bytes", "80 00 1b 10 00 20 00 | 46 00 14 f9 ec 7b c4 95 3c 11 d2 98 4e 52 54 00 dc 9e 09 00"},
        {"15 bytes", "80 00 19 10 00 20 00 | 46 00 12 f9 ec 7b c4 95 3c 11 d2 98 4e 52 54 00 dc 9e"},
        {"no target", "80 00 07 10 00 20 00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts out as the entry and is reset by the connect event, so a null at the end also
        // proves that the event came. The row without a target relies on this, having no header
        // event to set it.
        ObexTargetEntry* during = &entry;
        onEvent = [&](TestRecord& r, BYTE event) {
            if (event == OBSE_CONNECT_REQUEST) during = nullptr;
            if (event == OBSE_HEADER_IN) during = OBEX_ServerGetConnInfo(r.get());
        };
        Request(row.request, 3);
        // An unknown target does not refuse the connection: the answer is still a success, just
        // without Who and Connection Id.
        ExpectAnswers({"a0 00 07 10 00 20 00"});
        EXPECT_EQ(during, nullptr);
        EXPECT_EQ(entry.connectionId, -1);
        EXPECT_EQ(server.events.back(), OBSE_OP_COMPLETE);
        server.events.clear();
    }
}

TEST_F(ObexServer, PutOverSeveralPackets) {
    // 23 bytes: a 15-byte name header (five characters and a terminator, two bytes apiece, plus 3)
    // and a 5-byte length. No body has come yet, so no object is asked for.
    Request("02 00 17 | 01 00 0f 00 61 00 2e 00 74 00 78 00 74 00 00 | c3 00 00 00 05");
    ExpectAnswers({"90 00 03"});
    ExpectEvents({OBSE_PUT_REQUEST, OBSE_HEADER_IN, OBSE_HEADER_IN, OBSE_HEADER_IN});
    EXPECT_EQ(server.headersIn.at(0).value, Utf16Be("a.txt"));
    EXPECT_EQ(server.headersIn.at(1).value, Hex("00 00 00 05"));
    // In pieces of four the body arrives as "he" and "llo", yet the object is asked for once.
    Request("02 00 0b | 48 00 08 68 65 6c 6c 6f", 4);
    ExpectAnswers({"90 00 03"});
    ExpectEvents({OBSE_OBJECT_NEEDED});
    // The final bit with an empty End of Body closes the object. The program can still refuse at
    // the final response event, before completion is reported.
    Request("82 00 06 | 49 00 03");
    ExpectAnswers({"a0 00 03"});
    ExpectEvents({OBSE_FINAL_RESPONSE, OBSE_OP_COMPLETE});
    EXPECT_EQ(object.data, (Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(server->object, nullptr);
}

TEST_F(ObexServer, PutEndingsAsTheirTableSays) {
    struct Row {
        const char* name;
        bool accept;
        // SIZE_MAX lets the writes through, while 0 makes the first one fail.
        size_t writeFailAt;
        BYTE abortAt;  // the program answers OBEX_ServerAbort(0x43) at this event
        const char* request;
        const char* answer;
        std::vector<BYTE> events;
    };
    const Row rows[] = {
        {"delete: final packet without body",
         true,
         SIZE_MAX,
         0,
         "82 00 12 | 01 00 0f 00 61 00 2e 00 74 00 78 00 74 00 00",
         "a0 00 03",
         {OBSE_PUT_REQUEST, OBSE_HEADER_IN, OBSE_HEADER_IN, OBSE_PUT_DELETE, OBSE_FINAL_RESPONSE, OBSE_OP_COMPLETE}},
        {"body and nobody takes it",
         false,
         SIZE_MAX,
         0,
         "02 00 08 | 48 00 05 68 69",
         "c4 00 03",
         {OBSE_PUT_REQUEST, OBSE_OBJECT_NEEDED, OBSE_OP_ABORTED}},
        {"object refuses the write",
         true,
         0,
         0,
         "82 00 08 | 49 00 05 68 69",
         "c3 00 03",
         {OBSE_PUT_REQUEST, OBSE_OBJECT_NEEDED, OBSE_OP_ABORTED}},
        {"program refuses the final response",
         true,
         SIZE_MAX,
         OBSE_FINAL_RESPONSE,
         "82 00 06 | 49 00 03",
         "c3 00 03",
         {OBSE_PUT_REQUEST, OBSE_OBJECT_NEEDED, OBSE_FINAL_RESPONSE, OBSE_OP_ABORTED}},
        {"program refuses the delete",
         true,
         SIZE_MAX,
         OBSE_PUT_DELETE,
         "82 00 03",
         "c3 00 03",
         {OBSE_PUT_REQUEST, OBSE_PUT_DELETE, OBSE_OP_ABORTED}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        accept = row.accept;
        // All rows run on one server and one object, so data or a write failure left by the
        // previous row must be wiped before the request.
        object = TestObject{};
        object.writeFailAt = row.writeFailAt;
        onEvent = [&](TestRecord& r, BYTE event) {
            // The response code goes out with the final bit added: 0x43 becomes the 0xc3 in the
            // answers.
            if (event == row.abortAt) OBEX_ServerAbort(r.get(), OBRSP_FORBIDDEN);
        };
        Request(row.request);
        ExpectAnswers({row.answer});
        EXPECT_EQ(server.events, row.events);
        server.events.clear();
        // Refused operations must let go of their handler just as completed ones do, or the next
        // row's request would be taken as part of the old one.
        EXPECT_EQ(server->handler, nullptr);
    }
}

TEST_F(ObexServer, GetSendsLengthFirstThenBodyInPacketsThePeerCanTake) {
    TestRecord small(5);  // the server application's buffer: one 4-byte header
    // The link is taken down before the second record is connected to the same end; from there on,
    // answers and events belong to small.
    link.Down(link.server);
    ConnectedServer(link, small);
    // Set on the record itself, so the fixture's automatic accept does not apply and the object
    // has to be accepted here.
    small.onEvent = [&](TestRecord& r, BYTE event) {
        if (event != OBSE_OBJECT_NEEDED) return;
        OBEXH_Build4Byte(r.get(), OBHI_LENGTH, 300);
        OBEX_ServerAccept(r.get(), &object);
    };
    object.data = Pattern(300);
    // A peer that takes packets of 255 bytes.
    link.Feed(link.server, Hex("80 00 07 10 00 00 ff"));
    // Discards the CONNECT answer, and the next line its events, so that the checks below start at
    // the GET.
    link.Packets(link.server);
    small.events.clear();
    link.Feed(link.server, Hex("83 00 03"));
    std::vector<Bytes> answers = link.Packets(link.server);
    ASSERT_EQ(answers.size(), 1u);
    // 300 is 0x012c. The length header travels alone, although the packet has room for body bytes.
    EXPECT_EQ(ToHex(answers[0]), "90 00 08 c3 00 00 01 2c");
    link.Feed(link.server, Hex("83 00 03"));
    answers = link.Packets(link.server);
    ASSERT_EQ(answers.size(), 1u);
    // The 255-byte limit less 3 for the packet and 3 for the Body header leaves 249 bytes of data;
    // the header counts itself, 249 + 3 = 0xfc.
    EXPECT_EQ(answers[0].size(), 255u);
    EXPECT_EQ(ToHex(Bytes(answers[0].begin(), answers[0].begin() + 6)), "90 00 ff 48 00 fc");
    link.Feed(link.server, Hex("83 00 03"));
    answers = link.Packets(link.server);
    ASSERT_EQ(answers.size(), 1u);
    // The remaining 300 - 249 = 51 bytes give a header of 54 (0x36) in a packet of 57 (0x39).
    EXPECT_EQ(ToHex(Bytes(answers[0].begin(), answers[0].begin() + 6)), "90 00 39 48 00 36");
    link.Feed(link.server, Hex("83 00 03"));
    EXPECT_EQ(link.Packets(link.server), std::vector<Bytes>{Hex("a0 00 06 49 00 03")});
    EXPECT_EQ(small.events,
              (std::vector<BYTE>{OBSE_GET_REQUEST, OBSE_OBJECT_NEEDED, OBSE_FINAL_RESPONSE, OBSE_OP_COMPLETE}));
}

// An accepted object reporting a length near 4 GiB: the Body header of each
// answer still counts exactly the bytes that follow it.
TEST_F(ObexServer, GetOfAnObjectNear4GiBKeepsEachBodyWhole) {
    // Adding header bytes to a length this close to the 32-bit limit can wrap to a small number,
    // so the packet's room has to bound the body before any such sum counts.
    server->objectOps = &kHugeObjectOps;
    object.data = Pattern(300);
    Request("83 00 03");
    const std::vector<Bytes> answers = link.Packets(link.server);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_EQ(answers[0].size(), 255u);
    EXPECT_EQ(ToHex(Bytes(answers[0].begin(), answers[0].begin() + 6)), "90 00 ff 48 00 fc");
    EXPECT_EQ(Bytes(answers[0].begin() + 6, answers[0].end()), Bytes(object.data.begin(), object.data.begin() + 249));
}

TEST_F(ObexServer, TargetOutsideConnectIsAnsweredWithWhoOnce) {
    ASSERT_EQ(OBEX_ServerRegisterTarget(server.get(), &entry), OBRES_SUCCESS);
    Request("02 00 16 | 46 00 13 f9 ec 7b c4 95 3c 11 d2 98 4e 52 54 00 dc 9e 09");
    ExpectAnswers({"90 00 16 | 4a 00 13 f9 ec 7b c4 95 3c 11 d2 98 4e 52 54 00 dc 9e 09"});
    // Who alone is returned: a target in a PUT directs that operation but opens no connection, so
    // the id stays unset.
    EXPECT_EQ(entry.connectionId, -1);
    Request("02 00 08 | 48 00 05 68 69");
    ExpectAnswers({"90 00 03"});
    Request("82 00 03");
    ExpectAnswers({"a0 00 03"});
    EXPECT_EQ(server.events.back(), OBSE_OP_COMPLETE);
}

TEST_F(ObexServer, NonFinalGetWithAnAcceptedObjectIsAnsweredAsFinal) {
    object.data = {'o', 'k'};
    onEvent = [&](TestRecord& r, BYTE event) {
        // Accepting at the start event means the object-needed event is never raised, and the body
        // can go out although the request lacks the final bit.
        if (event == OBSE_GET_REQUEST) OBEX_ServerAccept(r.get(), &object);
    };
    Request("03 00 08 | 42 00 05 78 00");
    ExpectAnswers({"90 00 08 | 48 00 05 6f 6b"});
    Request("83 00 03");
    ExpectAnswers({"a0 00 06 | 49 00 03"});
    ExpectEvents({OBSE_GET_REQUEST, OBSE_HEADER_IN, OBSE_HEADER_IN, OBSE_FINAL_RESPONSE, OBSE_OP_COMPLETE});
}

TEST_F(ObexServer, GetNobodyAcceptsIsNotFound) {
    accept = false;
    Request("83 00 08 | 42 00 05 78 00");
    ExpectAnswers({"c4 00 03"});
    ExpectEvents({OBSE_GET_REQUEST, OBSE_HEADER_IN, OBSE_HEADER_IN, OBSE_OBJECT_NEEDED, OBSE_OP_ABORTED});
}

TEST_F(ObexServer, SetPathDisconnectAndAbortOutsideAnOperation) {
    // A value neither request can produce, so a missed event would show.
    BYTE flags = 0xEE;
    onEvent = [&](TestRecord& r, BYTE event) {
        if (event == OBSE_SETPATH_REQUEST) flags = OBEX_ServerGetPathFlags(r.get());
    };
    Request("85 00 05 | 03 00");
    ExpectAnswers({"a0 00 03"});
    ExpectEvents({OBSE_SETPATH_REQUEST, OBSE_FINAL_RESPONSE, OBSE_OP_COMPLETE});
    EXPECT_EQ(flags, OBSETPATH_BACKUP | OBSETPATH_NO_CREATE);

    Request("85 00 0e | 02 00 | 01 00 09 00 61 00 62 00 00");
    ExpectAnswers({"a0 00 03"});
    ExpectEvents({OBSE_SETPATH_REQUEST, OBSE_HEADER_IN, OBSE_HEADER_IN, OBSE_FINAL_RESPONSE, OBSE_OP_COMPLETE});
    EXPECT_EQ(flags, OBSETPATH_NO_CREATE);

    Request("81 00 03");
    ExpectAnswers({"a0 00 03"});
    ExpectEvents({OBSE_DISCONNECT_REQUEST, OBSE_OP_COMPLETE});

    // With nothing running, an abort gets its own request event and is still answered with
    // success. Within an operation that event is absent.
    Request("ff 00 03");
    ExpectAnswers({"a0 00 03"});
    ExpectEvents({OBSE_ABORT_REQUEST, OBSE_OP_ABORTED});
}

TEST_F(ObexServer, AbortDuringAPutEndsIt) {
    Request("02 00 08 | 48 00 05 68 69");
    ExpectAnswers({"90 00 03"});
    ExpectEvents({OBSE_PUT_REQUEST, OBSE_OBJECT_NEEDED});
    Request("ff 00 03");
    ExpectAnswers({"a0 00 03"});
    ExpectEvents({OBSE_OP_ABORTED});
    // The next request starts a new operation.
    Request("81 00 03");
    ExpectAnswers({"a0 00 03"});
    ExpectEvents({OBSE_DISCONNECT_REQUEST, OBSE_OP_COMPLETE});
}

TEST_F(ObexServer, RequestsAnsweredWithoutAStartEvent) {
    ASSERT_EQ(OBEX_ServerRegisterTarget(server.get(), &entry), OBRES_SUCCESS);
    struct Row {
        const char* name;
        const char* request;
        const char* answer;
    };
    const Row rows[] = {
        {"unknown opcode", "86 00 03", "d1 00 03"},
        {"reserved opcode 0x04", "84 00 05 | 97 01", "d1 00 03"},
        {"disconnect without final bit", "01 00 03", "c0 00 03"},
        {"connect without final bit", "00 00 07 10 00 20 00", "c0 00 07 10 00 20 00"},
        {"connection id 1", "02 00 08 | cb 00 00 00 01", "d3 00 03"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Request(row.request);
        ExpectAnswers({row.answer});
        // Relies on the start events having codes from OBSE_PUT_REQUEST upwards; an event numbered
        // below it would slip through.
        for (BYTE event : server.events) EXPECT_LT(event, OBSE_PUT_REQUEST) << "no start event";
        server.events.clear();
    }
    // Without a registered target even Connection Id 0 selects nothing.
    ASSERT_EQ(OBEX_ServerDeregisterTarget(server.get(), &entry), OBRES_SUCCESS);
    Request("83 00 08 | cb 00 00 00 00");
    ExpectAnswers({"d3 00 03"});
}

TEST_F(ObexServer, TargetRegistrationRules) {
    // The length is one more than targetBytes holds, so the refusal has to come from the length
    // alone, before the value is read.
    ObexTargetEntry tooLong{targetBytes.data(), 17, 5};
    // Valid in itself, so its refusal below is due to the occupied slot.
    ObexTargetEntry other{targetBytes.data(), 4, 5};
    TestRecord stranger;
    EXPECT_EQ(OBEX_ServerRegisterTarget(server.get(), &tooLong), OBRES_FAILED);
    EXPECT_EQ(OBEX_ServerRegisterTarget(server.get(), nullptr), OBRES_FAILED);
    EXPECT_EQ(OBEX_ServerRegisterTarget(stranger.get(), &entry), OBRES_FAILED);
    EXPECT_EQ(OBEX_ServerRegisterTarget(server.get(), &entry), OBRES_SUCCESS);
    EXPECT_EQ(OBEX_ServerRegisterTarget(server.get(), &other), OBRES_FAILED) << "one slot";
    EXPECT_EQ(OBEX_ServerDeregisterTarget(server.get(), &other), OBRES_FAILED);
    EXPECT_EQ(OBEX_ServerDeregisterTarget(stranger.get(), &entry), OBRES_FAILED);

    // While it directs the running operation it cannot go.
    ObexStatus during = 0;
    onEvent = [&](TestRecord& r, BYTE event) {
        if (event == OBSE_GET_REQUEST) during = OBEX_ServerDeregisterTarget(r.get(), &entry);
    };
    accept = false;
    Request("83 00 08 | cb 00 00 00 00");
    ExpectAnswers({"c4 00 03"});
    EXPECT_EQ(during, OBRES_STATUS_BUSY);
    EXPECT_EQ(OBEX_ServerDeregisterTarget(server.get(), &entry), OBRES_SUCCESS);
    EXPECT_EQ(entry.connectionId, -1);
}

TEST_F(ObexServer, PreparedAndProgramHeadersBeyondTheRoomAreAnInternalError) {
    ASSERT_EQ(OBEX_ServerRegisterTarget(server.get(), &entry), OBRES_SUCCESS);
    onEvent = [&](TestRecord& r, BYTE event) {
        if (event != OBSE_CONNECT_REQUEST) return;
        const Bytes value = Pattern(237);
        ASSERT_TRUE(OBEXH_BuildByteSeq(r.get(), 0x4C, value.data(), 237));  // 240 bytes
    };
    // A peer taking 255-byte packets leaves 248 bytes for headers; 240 + Who + Connection Id do not fit.
    Request("80 00 1a | 10 00 00 ff | 46 00 13 f9 ec 7b c4 95 3c 11 d2 98 4e 52 54 00 dc 9e 09");
    ExpectAnswers({"d0 00 07 10 00 20 00"});
    EXPECT_EQ(server.events.back(), OBSE_OP_ABORTED);
    // The rejected headers must be gone, or they would leak into a later answer.
    EXPECT_EQ(server->headersBuilt, 0);
}

TEST_F(ObexServer, ProtocolErrorsDropTheLink) {
    struct Row {
        const char* name;
        const char* first;   // answered with Continue
        const char* second;  // the offending packet
    };
    const Row rows[] = {
        {"another opcode within a put", "02 00 03", "83 00 03"},
        {"a second connection id that differs", nullptr, "82 00 0d | cb 00 00 00 00 | cb 00 00 00 01"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A dropped link cannot serve the next row, so each row gets its own link and server.
        FakeLink caseLink;
        TestRecord caseServer;
        ConnectedServer(caseLink, caseServer);
        ObexTargetEntry caseEntry{targetBytes.data(), 16, 5};
        ASSERT_EQ(OBEX_ServerRegisterTarget(caseServer.get(), &caseEntry), OBRES_SUCCESS);
        if (row.first) {
            caseLink.Feed(caseLink.server, Hex(row.first));
            EXPECT_EQ(caseLink.Packets(caseLink.server), std::vector<Bytes>{Hex("90 00 03")});
        }
        caseLink.Feed(caseLink.server, Hex(row.second));
        EXPECT_EQ(caseLink.server.disconnects, 1);
        EXPECT_TRUE(caseLink.Packets(caseLink.server).empty());
        // Dropping the link does not finish the operation by itself; the abort is reported when
        // the transport goes down, and clearing here proves that order.
        caseServer.events.clear();
        caseLink.Down(caseLink.server);
        EXPECT_EQ(caseServer.events, (std::vector<BYTE>{OBSE_OP_ABORTED, OBSE_TRANSPORT_DOWN}));
    }
}

TEST_F(ObexServer, RequestWhileTheAnswerIsStillGoingOutDropsTheLink) {
    // The answer is 3 + 3 + 200 = 206 bytes, so frames of 30 leave part of it waiting.
    link.server.frameSize = 30;
    object.data = Pattern(200);
    Request("80 00 07 10 00 04 00");  // the peer takes 1024-byte packets
    link.Packets(link.server);
    Request("83 00 03");  // the answer needs several frames
    // Guards the premise: without a frame still held, the second request would be an ordinary
    // continuation.
    ASSERT_NE(link.server.held, nullptr);
    Request("83 00 03");
    EXPECT_EQ(link.server.disconnects, 1);
}

TEST_F(ObexServer, LinkLostDuringAnOperation) {
    Request("02 00 08 | 48 00 05 68 69");
    ExpectAnswers({"90 00 03"});
    server.events.clear();
    link.Down(link.server);
    ExpectEvents({OBSE_OP_ABORTED, OBSE_TRANSPORT_DOWN});
    EXPECT_EQ(server->handler, nullptr);
    EXPECT_EQ(server->object, nullptr);
    // Idle: only the transport goes down.
    link.ConnectServer(server);
    server.events.clear();
    link.Down(link.server);
    ExpectEvents({OBSE_TRANSPORT_DOWN});
}

TEST_F(ObexServer, InitAndDeinit) {
    EXPECT_EQ(OBEX_ServerDeinit(nullptr), OBRES_INVALID_PARAMETER);
    TestRecord stranger;
    EXPECT_EQ(OBEX_ServerDeinit(stranger.get()), OBRES_INVALID_PARAMETER);
    Request("02 00 03");  // a PUT runs
    ExpectAnswers({"90 00 03"});
    EXPECT_EQ(OBEX_ServerDeinit(server.get()), OBRES_STATUS_BUSY);
    // Ending the PUT is what frees the record; the deinit that was just refused as busy then
    // succeeds, and a repeat is rejected like a record that was never initialised.
    Request("ff 00 03");
    link.Packets(link.server);
    EXPECT_EQ(OBEX_ServerDeinit(server.get()), OBRES_SUCCESS);
    EXPECT_EQ(OBEX_ServerDeinit(server.get()), OBRES_INVALID_PARAMETER);
    EXPECT_EQ(OBEX_ServerGetConnInfo(server.get()), nullptr);
}

}  // namespace
}  // namespace obex_test
