// Golden frames: what the engine puts on the wire, byte for byte, against
// vectors computed independently from the published BCSP framing.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>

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

// A stream of sends between two engines whose rings are joined directly,
// pumped in a fixed order: everything the sender puts on the wire, acks and
// frames cut across ring wraps included, is pinned by its length and an
// FNV-1a digest. Every frame is also read back by the independent parser.
struct SendSetCase {
    const char* name;
    bool crc;
    bool reliable;
    size_t wireBytes;
    uint64_t digest;
};

uint64_t Fnv1a(const Bytes& bytes) {
    uint64_t h = 0xCBF29CE484222325u;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3u;
    return h;
}

// Sizes from one byte to the longest payload; every fourth byte is C0 or DB.
Bytes SendPayload(size_t index) {
    constexpr uint16_t kSizes[] = {1, 2, 17, 255, 1021, 4095, 600, 3};
    Bytes payload(kSizes[index % std::size(kSizes)]);
    for (size_t k = 0; k < payload.size(); ++k)
        payload[k] = k % 4 == 3 ? (k % 8 == 3 ? 0xC0 : 0xDB) : static_cast<uint8_t>(index * 7 + k * 13);
    return payload;
}

Bytes SenderWire(bool crc, bool reliable) {
    EngineOptions options;
    options.config.sendCrc = crc;
    Traffic trafficA, trafficB;
    TestEngine a(options), b(options);
    const BcspChannel ca = a.Open(6, reliable);
    const BcspChannel cb = b.Open(6, reliable);
    for (int i = 0; i < 4; ++i) trafficB.Post(cb, 4095, true);
    Bytes wire;
    uint32_t now = 0;
    uint8_t buffer[kRingSize];
    auto pump = [&] {
        BcspStep(a.get(), now);
        BcspStep(b.get(), now);
        const uint32_t n = std::min(BcspTxBytesAvailable(a.get()), BcspRxRoom(b.get()));
        BcspTakeTxBytes(a.get(), buffer, n);
        wire.insert(wire.end(), buffer, buffer + n);
        BcspGiveRxBytes(b.get(), buffer, n);
        const uint32_t m = std::min(BcspTxBytesAvailable(b.get()), BcspRxRoom(a.get()));
        BcspTakeTxBytes(b.get(), buffer, m);
        BcspGiveRxBytes(a.get(), buffer, m);
        now += 1;
    };
    for (int i = 0; i < 2000 && !(BcspLinkEstablished(a.get()) && BcspLinkEstablished(b.get())); ++i) pump();
    constexpr size_t kSends = 24;
    for (size_t i = 0; i < kSends; ++i) trafficA.Send(ca, SendPayload(i));
    for (int i = 0; i < 20000 && trafficB.received(6).size() < kSends; ++i) pump();
    EXPECT_EQ(trafficB.received(6).size(), kSends);
    a.Shutdown();
    b.Shutdown();
    return wire;
}

class BcspWireSends : public ::testing::TestWithParam<SendSetCase> {};

TEST_P(BcspWireSends, KeepTheirBytesOnTheWire) {
    const SendSetCase& c = GetParam();
    const Bytes wire = SenderWire(c.crc, c.reliable);
    size_t data = 0;
    for (const Parsed& frame : Deframe(wire)) {
        EXPECT_TRUE(frame.checksumOk && frame.crcOk && frame.escapesOk);
        if (frame.fields.channel != 6) continue;
        EXPECT_EQ(frame.fields.crc, c.crc);
        EXPECT_EQ(frame.fields.reliable, c.reliable);
        EXPECT_EQ(frame.fields.payload, SendPayload(data)) << data;
        ++data;
    }
    EXPECT_EQ(data, 24u);
    EXPECT_EQ(wire.size(), c.wireBytes);
    EXPECT_EQ(Fnv1a(wire), c.digest) << std::hex << Fnv1a(wire);
}

void PrintTo(const SendSetCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Sets, BcspWireSends,
                         ::testing::Values(SendSetCase{"ReliableWithCrc", true, true, 22841, 0xBCF0DECF52C6AD1Cu},
                                           SendSetCase{"ReliableWithoutCrc", false, true, 22779, 0xC997917BAC80F3A4u},
                                           SendSetCase{"UnreliableWithCrc", true, false, 22835, 0x61D362ECF2CDD972u}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bcsp::testing
