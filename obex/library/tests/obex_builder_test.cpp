// The packet builder: the CONNECT maximum, packets longer than a frame, the
// shared transmit buffer, and what goes out when the object fails or the link
// offers frames it cannot use.
#include "obex_test_support.h"
#include "obex_wire.h"

namespace obex_test {
namespace {

// Sets or removes "HciProtocol" and makes the library read it again.
void SetHciProtocol(const DWORD* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, TEXT("\\Software\\Norvane Labs\\Nodeward\\1.0"), 0, nullptr, 0, 0,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A null pointer means no value at all, which is a different case from a stored 0. The result
    // of the delete is not checked, so a value that is already absent does no harm.
    if (value)
        RegSetValueEx(key, TEXT("HciProtocol"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof *value);
    else
        RegDeleteValue(key, TEXT("HciProtocol"));
    RegCloseKey(key);
    obex::ForgetPacketMultiplier();
}

// With no value or 3 the client announces four times the frame size, with 2 twice, and at least
// 255. So 64 gives 256, while 50 (4 * 50 = 200) and 127 (2 * 127 = 254) are raised to 255. A frame
// of 4096 announces no more than one of 2048.
TEST(ObexBuilder, ConnectAnnouncesTheMultipleOfTheFrameSize) {
    struct Row {
        const char* name;
        bool set;
        DWORD hciProtocol;
        WORD frameSize;
        WORD announced;
    };
    const Row rows[] = {
        {"no value, frame 2048", false, 0, 2048, 8192},
        {"HciProtocol 2, frame 2048", true, 2, 2048, 4096},
        {"HciProtocol 3, frame 2048", true, 3, 2048, 8192},
        {"no value, frame 50: raised to 255", false, 0, 50, 255},
        {"no value, frame 64", false, 0, 64, 256},
        {"HciProtocol 2, frame 127: raised to 255", true, 2, 127, 255},
        {"link offers more than the buffer", false, 0, 4096, 8192},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetHciProtocol(row.set ? &row.hciProtocol : nullptr);
        FakeLink link;
        link.client.frameSize = row.frameSize;
        TestRecord client;
        ConnectedClient(link, client, 0);
        ASSERT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_CONNECT, nullptr, 0), OBRES_PENDING);
        Bytes expected = Hex("80 00 07 10 00 00 00");
        // The announced maximum is the last field of the CONNECT, after the opcode, the length
        // (7), the version and the flags; 8192 is stored as 20 00.
        obex::StoreBe16(expected.data() + 5, row.announced);
        EXPECT_EQ(link.Packets(link.client), std::vector<Bytes>{expected});
    }
    // The registry value outlives the test, and other tests expect the default announcement (20
    // 00), so it is removed and the multiplier read again.
    SetHciProtocol(nullptr);
}

// The packet is 3 bytes of opcode and length, 3 of Body header and 1000 of data: 1006, or 03 ee,
// with 03 eb (1003) as the Body's own length. Both lengths go out in the first frame, before the
// rest of the object has been read.
TEST(ObexBuilder, PacketLongerThanAFrameGoesOutFrameByFrame) {
    FakeLink link;
    link.client.frameSize = 127;
    TestRecord client;
    ConnectedClient(link, client, 0x2000);
    TestObject object{Pattern(1000)};
    ASSERT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_PENDING);
    // Only the first frame leaves until the buffer comes back; it announces the whole packet.
    ASSERT_EQ(link.client.frames.size(), 1u);
    EXPECT_EQ(ToHex(Bytes(link.client.frames[0].begin(), link.client.frames[0].begin() + 6)), "02 03 ee 48 03 eb");
    ASSERT_TRUE(link.ReturnBuffer());
    EXPECT_EQ(link.client.frames.size(), 2u);
    const std::vector<Bytes> packets = link.Packets(link.client);
    // Seven frames of 127 make 889 bytes and the last carries the other 117. The lengths are taken
    // after Packets, which lets the remaining six frames out.
    EXPECT_EQ(FrameLengths(link.client), (std::vector<size_t>{127, 127, 127, 127, 127, 127, 127, 117}));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0], Concat({Hex("02 03 ee 48 03 eb"), object.data}));
}

// The link offers frames of 4096, but the frames are built in the shared buffer, so its size is
// the limit. The packet of 5006 bytes still arrives whole.
TEST(ObexBuilder, FramesNeverExceedTheTransmitBuffer) {
    FakeLink link;
    link.client.frameSize = 4096;
    TestRecord client;
    ConnectedClient(link, client, 0x2000);
    TestObject object{Pattern(5000)};
    ASSERT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_PENDING);
    const std::vector<Bytes> packets = link.Packets(link.client);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].size(), 5006u);
    for (size_t length : FrameLengths(link.client)) EXPECT_LE(length, obex::kTxBufferSize);
}

// While the test holds the only transmit buffer, the request is accepted as pending and just sets
// the waiting flag. Its header must survive the wait, since the packet is built once the buffer is
// back.
TEST(ObexBuilder, PacketWaitsForTheTransmitBufferAndIsBuiltAgain) {
    FakeLink link;
    TestRecord client;
    ConnectedClient(link, client, 0);
    BYTE* taken = obex::TxTake();
    ASSERT_NE(taken, nullptr);
    ASSERT_TRUE(OBEXH_BuildByteSeq(client.get(), OBHI_TYPE, reinterpret_cast<const BYTE*>("x"), 2));
    TestObject sink;
    ASSERT_EQ(OBEX_ClientSendRequest(client.get(), OBOP_GET, &sink, 0), OBRES_PENDING);
    EXPECT_TRUE(link.client.frames.empty());
    EXPECT_TRUE(client->parser.flags & obex::kFlagWaitingForBuffer);
    // Completing the transmission gives the buffer back and wakes the waiting client; the flag is
    // clear afterwards.
    ObexTransmitComplete(client.get(), taken);
    EXPECT_EQ(link.Packets(link.client), std::vector<Bytes>{Hex("83 00 08 42 00 05 78 00")});
    EXPECT_FALSE(client->parser.flags & obex::kFlagWaitingForBuffer);
}

// The length has already been announced when a later read fails, so the packet must be filled up
// to it.
TEST(ObexBuilder, FailedReadSendsZerosNeverStaleBufferBytes) {
    FakeLink link;
    link.client.frameSize = 127;
    TestRecord client;
    ConnectedClient(link, client, 0x2000);
    // Leave recognisable bytes of another transfer in the transmit buffer.
    BYTE* buffer = obex::TxTake();
    memset(buffer, 0xEE, obex::kTxBufferSize);
    obex::TxRelease(buffer);

    TestObject object{Pattern(600)};
    // The first frame takes 121 bytes (127 less 6 of headers). The next read would reach past 200
    // and is refused whole, so the good data ends at packet offset 127, not at object offset 200.
    object.readFailAt = 200;
    ASSERT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_PENDING);
    const std::vector<Bytes> packets = link.Packets(link.client);
    ASSERT_EQ(packets.size(), 1u);
    ASSERT_EQ(packets[0].size(), 606u);  // the announced length is kept
    EXPECT_EQ(Bytes(packets[0].begin() + 6, packets[0].begin() + 127),
              Bytes(object.data.begin(), object.data.begin() + 121));
    EXPECT_EQ(Bytes(packets[0].begin() + 127, packets[0].end()), Bytes(606 - 127, 0));
    EXPECT_EQ(OBEX_ClientGetAbortReason(client.get()), OBREASON_INTERNAL_RW_ERROR);

    // The failure turns the next Continue into an ABORT.
    link.Feed(link.client, Hex("90 00 03"));
    EXPECT_EQ(link.Packets(link.client), std::vector<Bytes>{Hex("ff 00 03")});
    link.Feed(link.client, Hex("a0 00 03"));
    EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_OP_ABORTED});
    EXPECT_EQ(OBEX_ClientGetAbortReason(client.get()), OBREASON_INTERNAL_RW_ERROR);
}

TEST(ObexBuilder, LinkThatCannotCarryOneFrameIsDropped) {
    struct Row {
        WORD frameSize;
        ObexStatus put;
        int disconnects;
    };
    // 22 and 23 stand on either side of the smallest usable frame; 0 is a link that offers none.
    for (const Row& row : {Row{0, OBRES_FAILED, 1}, Row{22, OBRES_FAILED, 1}, Row{23, OBRES_PENDING, 0}}) {
        SCOPED_TRACE(row.frameSize);
        FakeLink link;
        TestRecord client;
        ConnectedClient(link, client, 0);
        link.client.frameSize = row.frameSize;
        TestObject object{Pattern(100)};
        EXPECT_EQ(OBEX_ClientPut(client.get(), &object), row.put);
        EXPECT_EQ(link.client.disconnects, row.disconnects);
        if (row.disconnects) {
            EXPECT_TRUE(link.client.frames.empty());
            EXPECT_TRUE(obex::TxIsFree());
            link.Down(link.client);
            // Although the Put itself answered OBRES_FAILED, the operation still ends with an
            // event, once the link is down.
            EXPECT_EQ(client.events, std::vector<BYTE>{OBCE_OP_ABORTED});
            EXPECT_EQ(OBEX_ClientGetAbortReason(client.get()), OBREASON_LINK_DISCONNECTED);
        } else {
            const std::vector<Bytes> packets = link.Packets(link.client);
            ASSERT_EQ(packets.size(), 1u);
            // 6 bytes of headers and 100 of data, which need at least five frames of 23.
            EXPECT_EQ(packets[0].size(), 106u);
            for (size_t length : FrameLengths(link.client)) EXPECT_LE(length, 23u);
        }
    }
}

TEST(ObexBuilder, FrameRefusedByTheStackDropsTheLink) {
    FakeLink link;
    TestRecord client;
    ConnectedClient(link, client, 0);
    link.client.sendResult = OBRES_FAILED;
    TestObject object{Pattern(10)};
    EXPECT_EQ(OBEX_ClientPut(client.get(), &object), OBRES_FAILED);
    EXPECT_EQ(link.client.disconnects, 1);
    // The buffer is shared by the connections, so a refused frame must give it back, or later
    // packets would wait for it.
    EXPECT_TRUE(obex::TxIsFree());
    EXPECT_EQ(client->parser.stage, obex::kStageStopped);
}

}  // namespace
}  // namespace obex_test
