// A client record and a server record talking to each other over the fake
// link: whole sessions, every object size around the packet limits, with the
// links' frame sizes and announced packet sizes varied.
#include <string>

#include "obex_test_support.h"

namespace obex_test {
namespace {

// Joins a client record and a server record through the fake link and runs complete operations
// between them for several pairs of frame sizes. The fixture registers one target and answers the
// server's requests for an object with a source or a sink, chosen by the opcode. Each test builds
// its headers first, starts an operation and then lets the link carry packets until the operation
// ends. Both ends share the fixture's objects, so a transfer is checked by comparing the bytes at
// its two ends.
struct LoopbackCase {
    WORD clientFrame;
    WORD serverFrame;
};

// Test names may hold only letters, digits and underscores and must differ from one another, as in
// client127_server50.
std::string CaseName(const ::testing::TestParamInfo<LoopbackCase>& info) {
    return "client" + std::to_string(info.param.clientFrame) + "_server" + std::to_string(info.param.serverFrame);
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type.
void PrintTo(const LoopbackCase& c, std::ostream* os) {
    *os << "client frame " << c.clientFrame << ", server frame " << c.serverFrame;
}

class ObexLoopback : public ::testing::TestWithParam<LoopbackCase> {
protected:
    void SetUp() override {
        link.client.frameSize = GetParam().clientFrame;
        link.server.frameSize = GetParam().serverFrame;
        target = Pattern(16, 0xA0);
        // The entry points into `target`, which is a member so that the bytes live as long as the
        // registration.
        entry = ObexTargetEntry{target.data(), 16, 0};
        ASSERT_EQ(client.InitClient(), OBRES_SUCCESS);
        ASSERT_EQ(server.InitServer(), OBRES_SUCCESS);
        ASSERT_EQ(OBEX_ServerRegisterTarget(server.get(), &entry), OBRES_SUCCESS);
        link.ConnectClient(client);
        link.ConnectServer(server);
        server.onEvent = [this](TestRecord& r, BYTE event) {
            if (event == OBSE_OBJECT_NEEDED) {
                // The opcode may arrive with or without its final bit, so the bit is removed
                // before comparing. A GET reads from `source`; other requests write to `sink`.
                TestObject* object = WithoutFinal(r->parser.opcode) == OBOP_GET ? &source : &sink;
                OBEX_ServerAccept(r.get(), object);
            }
            if (event == OBSE_SETPATH_REQUEST) pathFlags = OBEX_ServerGetPathFlags(r.get());
        };
        // Drops events raised while connecting, so that the tests see those of their own
        // operations.
        client.events.clear();
        server.events.clear();
    }

    static BYTE WithoutFinal(BYTE code) { return static_cast<BYTE>(code & 0x7F); }

    // Runs one client operation to its end; answers the client's last event.
    BYTE Run(ObexStatus started) {
        EXPECT_EQ(started, OBRES_PENDING);
        // The operation was already started while the argument was evaluated, so this also drops
        // events raised by the starting call.
        client.events.clear();
        link.RunLoopback();
        EXPECT_EQ(link.client.disconnects + link.server.disconnects, 0);
        // An operation that ended must have released the transmitter, or the next one could not
        // send.
        EXPECT_TRUE(obex::TxIsFree());
        return client.events.empty() ? 0 : client.events.back();
    }

    FakeLink link;
    TestRecord client;
    TestRecord server;
    Bytes target;
    ObexTargetEntry entry{};
    TestObject sink;
    TestObject source;
    BYTE pathFlags = 0;
};

TEST_P(ObexLoopback, SessionMovesEveryObjectSizeIntact) {
    ASSERT_TRUE(OBEXH_BuildByteSeq(client.get(), OBHI_TARGET, target.data(), 16));
    ASSERT_EQ(Run(OBEX_ClientSendRequest(client.get(), OBOP_CONNECT, nullptr, 0)), OBCE_COMPLETE);
    EXPECT_EQ(entry.connectionId, 0);
    ASSERT_GE(client.headersIn.size(), 1u);
    EXPECT_EQ(client.headersIn.back().id, OBHI_CONNECTION_ID);

    const Bytes name = Utf16Be("folder");
    ASSERT_TRUE(OBEXH_Build4Byte(client.get(), OBHI_CONNECTION_ID, 0));
    ASSERT_TRUE(OBEXH_BuildUnicode(client.get(), OBHI_NAME, name.data(), static_cast<WORD>(name.size())));
    // SETPATH carries no object, so its flags travel in the object argument.
    ASSERT_EQ(Run(OBEX_ClientSendRequest(client.get(), OBOP_SETPATH,
                                         reinterpret_cast<ObexObjectRef>(OBSETPATH_NO_CREATE), 0)),
              OBCE_COMPLETE);
    EXPECT_EQ(pathFlags, OBSETPATH_NO_CREATE);

    // A 255-byte packet has room for 249 body bytes after two 3-byte prefixes, so 250 is the first
    // size that overflows it. 70001 is beyond any 16-bit length and needs several packets.
    for (size_t size : {size_t{0}, size_t{1}, size_t{249}, size_t{250}, size_t{2045}, size_t{8187}, size_t{70001}}) {
        SCOPED_TRACE("size " + std::to_string(size));
        TestObject put{Pattern(size, static_cast<BYTE>(size))};
        // An empty sink for each size keeps bytes of the previous object out of the comparison.
        sink = TestObject{};
        ASSERT_TRUE(OBEXH_Build4Byte(client.get(), OBHI_CONNECTION_ID, 0));
        ASSERT_TRUE(OBEXH_Build4Byte(client.get(), OBHI_LENGTH, static_cast<DWORD>(size)));
        server.events.clear();
        ASSERT_EQ(Run(OBEX_ClientPut(client.get(), &put)), OBCE_COMPLETE);
        EXPECT_EQ(sink.data, put.data);
        EXPECT_EQ(server.events.back(), OBSE_OP_COMPLETE);

        // The seed differs from the PUT's, so a GET that returned the object just stored would not
        // match.
        source = TestObject{Pattern(size, static_cast<BYTE>(size + 1))};
        TestObject got;
        ASSERT_TRUE(OBEXH_Build4Byte(client.get(), OBHI_CONNECTION_ID, 0));
        ASSERT_EQ(Run(OBEX_ClientSendRequest(client.get(), OBOP_GET, &got, 0)), OBCE_COMPLETE);
        EXPECT_EQ(got.data, source.data);
    }

    ASSERT_EQ(Run(OBEX_ClientSendRequest(client.get(), OBOP_DISCONNECT, nullptr, 0)), OBCE_COMPLETE);
    EXPECT_EQ(server.events.back(), OBSE_OP_COMPLETE);
}

TEST_P(ObexLoopback, AbortedPutLeavesBothSidesReady) {
    TestObject big{Pattern(20000)};
    ASSERT_EQ(OBEX_ClientPut(client.get(), &big), OBRES_PENDING);
    // The abort is requested before the link has run, while the PUT is still pending.
    OBEX_ClientAbort(client.get());
    link.RunLoopback();
    // An aborted operation also ends in OBCE_COMPLETE; only the abort reason tells it from a
    // success.
    EXPECT_EQ(client.events.back(), OBCE_COMPLETE);
    EXPECT_EQ(OBEX_ClientGetAbortReason(client.get()), OBREASON_USER_ABORTED);
    EXPECT_EQ(server.events.back(), OBSE_OP_ABORTED);
    // Both sides go on with the next operation.
    ASSERT_EQ(Run(OBEX_ClientSendRequest(client.get(), OBOP_DISCONNECT, nullptr, 0)), OBCE_COMPLETE);
}

// With 23-byte frames even the CONNECT request is split: 3 + 4 bytes of packet fields and a
// 19-byte Target header make 26.
INSTANTIATE_TEST_SUITE_P(ObexFrames, ObexLoopback,
                         ::testing::Values(LoopbackCase{2048, 2048}, LoopbackCase{127, 50}, LoopbackCase{23, 23},
                                           LoopbackCase{1000, 2048}),
                         CaseName);

}  // namespace
}  // namespace obex_test
