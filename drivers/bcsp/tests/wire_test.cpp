// Golden frames: what the engine puts on the wire, byte for byte, against
// vectors computed independently from the published BCSP framing.
#include <gtest/gtest.h>

#include "wire.h"
#include "wire_peer.h"

namespace bcsp::testing {
namespace {

TEST(BcspWire, CrcOfCheckStringIsSentBitReversed) {
    const Bytes digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    uint16_t crc = wire::kCrcInit;
    for (uint8_t b : digits) crc = wire::CrcUpdate(crc, b);
    EXPECT_EQ(crc, 0x6F91);
    EXPECT_EQ(crc, Crc16(digits));               // the nibble table agrees with the bitwise form
    EXPECT_EQ(wire::BitReverse16(crc), 0x89F6);  // sent 89 F6
}

TEST(BcspWire, HeaderFieldsAndChecksum) {
    // seq 1, ack 2, reliable, no CRC, channel 5, length 10
    const uint8_t bytes[4] = {0x91, 0xA5, 0x00, 0xC9};
    const uint32_t h = wire::FromBytes(bytes);
    EXPECT_TRUE(wire::ChecksumOk(h));
    EXPECT_EQ(wire::Seq(h), 1);
    EXPECT_EQ(wire::Ack(h), 2);
    EXPECT_TRUE(wire::IsReliable(h));
    EXPECT_FALSE(wire::HasCrc(h));
    EXPECT_EQ(wire::Channel(h), 5);
    EXPECT_EQ(wire::Length(h), 10);
    EXPECT_EQ(wire::Length(wire::WithLength(0, 0xFFF)), 0xFFF);
}

struct LinkGolden {
    const char* name;
    bool crc;
    Bytes sync;  // the first frame of a fresh engine
};

TEST(BcspWire, FirstFrameIsSync) {
    const LinkGolden rows[] = {
        {"no CRC", false, {0xC0, 0x00, 0x41, 0x00, 0xBE, 0xDA, 0xDC, 0xED, 0xED, 0xC0}},
        {"CRC", true, {0xC0, 0x40, 0x41, 0x00, 0x7E, 0xDA, 0xDC, 0xED, 0xED, 0xA9, 0x7A, 0xC0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineOptions options;
        options.config.sendCrc = row.crc;
        SingleEngine e(options);
        e.Step();
        EXPECT_EQ(e.TakeBytes(), row.sync);
    }
}

TEST(BcspWire, SyncIsAnsweredWithSyncResponseFrame) {
    SingleEngine e;
    e.Step();
    e.TakeBytes();
    e.Give({0xC0, 0x00, 0x41, 0x00, 0xBE, 0xDA, 0xDC, 0xED, 0xED, 0xC0});
    EXPECT_EQ(e.TakeBytes(), (Bytes{0xC0, 0x00, 0x41, 0x00, 0xBE, 0xAC, 0xAF, 0xEF, 0xEE, 0xC0}));
}

// A radio that puts a CRC on its link-establishment messages (as BlueCore
// does by default) is understood; the engine's own replies go without one.
TEST(BcspWire, HandshakeWithAPeerThatSendsCrc) {
    SingleEngine e;
    e.Step();
    EXPECT_EQ(e.TakeBytes(), (Bytes{0xC0, 0x00, 0x41, 0x00, 0xBE, 0xDA, 0xDC, 0xED, 0xED, 0xC0}));
    e.Give({0xC0, 0x40, 0x41, 0x00, 0x7E, 0xDA, 0xDC, 0xED, 0xED, 0xA9, 0x7A, 0xC0});  // SYNC
    EXPECT_EQ(e.TakeBytes(), (Bytes{0xC0, 0x00, 0x41, 0x00, 0xBE, 0xAC, 0xAF, 0xEF, 0xEE, 0xC0}));
    e.Give({0xC0, 0x40, 0x41, 0x00, 0x7E, 0xAC, 0xAF, 0xEF, 0xEE, 0xBB, 0x84, 0xC0});  // SYNC RESP
    e.Advance(300);
    EXPECT_EQ(e.TakeBytes(), (Bytes{0xC0, 0x00, 0x41, 0x00, 0xBE, 0xAD, 0xEF, 0xAC, 0xED, 0xC0}));
    e.Give({0xC0, 0x40, 0x41, 0x00, 0x7E, 0xAD, 0xEF, 0xAC, 0xED, 0xA1, 0xA6, 0xC0});  // CONF
    EXPECT_EQ(e.TakeBytes(), (Bytes{0xC0, 0x00, 0x41, 0x00, 0xBE, 0xDE, 0xAD, 0xD0, 0xD0, 0xC0}));
    EXPECT_FALSE(BcspLinkEstablished(e.engine().get()));
    e.Give({0xC0, 0x40, 0x41, 0x00, 0x7E, 0xDE, 0xAD, 0xD0, 0xD0, 0x83, 0x58, 0xC0});  // CONF RESP
    EXPECT_TRUE(BcspLinkEstablished(e.engine().get()));
    EXPECT_EQ(e.engine().poolFree(), e.engine().poolSize());
}

// The second reliable send after two reliable receptions: seq 1, ack 2.
Bytes SecondDataFrame(bool crc) {
    EngineOptions options;
    options.config.sendCrc = crc;
    SingleEngine e(options);
    e.EstablishLink();
    const BcspChannel ch5 = e.engine().Open(5, true);
    Traffic& traffic = e.traffic();
    traffic.Post(ch5, 100, true);
    e.Give(Frame({.seq = 0, .crc = crc, .reliable = true, .channel = 5, .payload = {1}}));
    e.Give(Frame({.seq = 1, .crc = crc, .reliable = true, .channel = 5, .payload = {2}}));
    e.TakeBytes();
    traffic.Send(ch5, {0xAA});
    e.Step();
    e.TakeBytes();
    traffic.Send(ch5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    e.Step();
    return e.TakeBytes();
}

TEST(BcspWire, DataFrameGolden) {
    EXPECT_EQ(SecondDataFrame(false), (Bytes{0xC0, 0x91, 0xA5, 0x00, 0xC9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xC0}));
    EXPECT_EQ(SecondDataFrame(true),
              (Bytes{0xC0, 0xD1, 0xA5, 0x00, 0x89, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x1D, 0x36, 0xC0}));
}

TEST(BcspWire, BareAcknowledgementGolden) {
    SingleEngine e;
    e.EstablishLink();
    const BcspChannel ch5 = e.engine().Open(5, true);
    Traffic& traffic = e.traffic();
    traffic.Post(ch5, 100, true);
    Bytes frames;
    for (uint8_t seq = 0; seq < 3; ++seq) {
        const Bytes f = Frame({.seq = seq, .reliable = true, .channel = 5, .payload = {seq}});
        frames.insert(frames.end(), f.begin(), f.end());
    }
    e.Give(frames);
    // The last acknowledgement says 3: channel 0, unreliable, empty.
    const Bytes out = e.TakeBytes();
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(Bytes(out.end() - 6, out.end()), (Bytes{0xC0, 0x18, 0x00, 0x00, 0xE7, 0xC0}));
}

TEST(BcspWire, EscapesGoOutAndComeBack) {
    SingleEngine e;
    e.EstablishLink();
    const BcspChannel ch7 = e.engine().Open(7, false);
    Traffic& traffic = e.traffic();
    traffic.Post(ch7, 16, true);
    traffic.Send(ch7, {0xC0, 0xDB});
    e.Step();
    // header: unreliable, channel 7, length 2; payload escaped as DB DC DB DD
    EXPECT_EQ(e.TakeBytes(), (Bytes{0xC0, 0x00, 0x27, 0x00, 0xD8, 0xDB, 0xDC, 0xDB, 0xDD, 0xC0}));
    e.Give({0xC0, 0x00, 0x27, 0x00, 0xD8, 0xDB, 0xDC, 0xDB, 0xDD, 0xC0});
    ASSERT_EQ(traffic.received(7).size(), 1u);
    EXPECT_EQ(traffic.received(7)[0], (Bytes{0xC0, 0xDB}));
}

}  // namespace
}  // namespace bcsp::testing
