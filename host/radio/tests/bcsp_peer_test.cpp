// The radio's BCSP end: wire vectors from the published protocol, and two
// peers on a byte stream (link establishment, reliable delivery with loss,
// a restart of the other side).
#include <gtest/gtest.h>

#include <string>

#include "radio/bcsp_peer.h"

namespace {

using radio::BcspPeer;
using radio::Bytes;

TEST(RadioBcspWire, CrcHeaderAndEscapes) {
    const std::string digits = "123456789";
    uint16_t crc = radio::bcsp_wire::Crc(reinterpret_cast<const uint8_t*>(digits.data()), digits.size());
    EXPECT_EQ(crc, 0x6F91);
    EXPECT_EQ(radio::bcsp_wire::BitReverse16(crc), 0x89F6) << "sent as 89 F6";

    // Sequence 1, acknowledgement 2, reliable, channel 5, 10 bytes.
    Bytes frame = radio::bcsp_wire::Frame(true, 1, 2, 5, Bytes(10, 0x11), false);
    // Two delimiters, four header bytes and ten of payload, with no CRC. The header's first byte
    // is 0x80 (reliable) + 2 << 3 + 1 = 0x91, the second holds the low four bits of the length
    // above the channel, 0xA5, and the third the rest of the length, 0. The fourth is the
    // complement of their sum: 0x136 keeps 0x36, which gives 0xC9.
    ASSERT_EQ(frame.size(), 16u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 5), (Bytes{0xC0, 0x91, 0xA5, 0x00, 0xC9}));
    EXPECT_EQ(frame.back(), 0xC0);

    // Inside a frame C0 becomes DB DC and DB becomes DB DD, so a bare C0 can only be a delimiter.
    // The payload's two bytes take four here, before the closing C0.
    Bytes escaped = radio::bcsp_wire::Frame(false, 0, 0, 7, {0xC0, 0xDB}, false);
    EXPECT_EQ(Bytes(escaped.end() - 5, escaped.end()), (Bytes{0xDB, 0xDC, 0xDB, 0xDD, 0xC0}));
}

// Two peers joined back to back, stepped with a shared clock.
struct Pair {
    // The callbacks hold `this`, so a Pair must stay where it was built.
    explicit Pair(BcspPeer::Config config = {}) : a(config), b(config) {
        a.on_packet = [this](uint8_t ch, Bytes p) { at_a.push_back({ch, std::move(p)}); };
        b.on_packet = [this](uint8_t ch, Bytes p) { at_b.push_back({ch, std::move(p)}); };
    }
    void Step(int times = 1) {
        for (int i = 0; i < times; ++i) {
            a.Poll(now);
            b.Poll(now);
            // Both outputs are taken before either is delivered, so an answer travels in the next
            // step at the earliest. A step is 10 ms of the shared clock; Step(100) gives the link
            // one second to come up.
            Bytes ab = a.TakeOutput(), ba = b.TakeOutput();
            b.OnBytes(ab.data(), ab.size(), now);
            a.OnBytes(ba.data(), ba.size(), now);
            now += 10;
        }
    }
    BcspPeer a, b;
    uint64_t now = 0;
    std::vector<std::pair<uint8_t, Bytes>> at_a, at_b;
};

TEST(RadioBcspPeer, LinkComesUpAndReliableTrafficSurvivesLoss) {
    Pair pair;
    pair.Step(100);
    ASSERT_TRUE(pair.a.LinkUp());
    ASSERT_TRUE(pair.b.LinkUp());

    int counter = 0;
    // Installed only after the link is up, so establishment runs without loss.
    pair.a.lose_outgoing = [&] { return ++counter % 3 == 0; };  // every third frame from a is lost
    // Each packet has its own length and fill byte (1 byte of 0 up to 20 bytes of 19), so a
    // missing, repeated or swapped one shows up below.
    for (uint8_t i = 0; i < 20; ++i) pair.a.SendReliable(6, Bytes(i + 1, i));
    pair.Step(400);
    ASSERT_EQ(pair.at_b.size(), 20u);
    for (uint8_t i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pair.at_b[i].first, 6);
        EXPECT_EQ(pair.at_b[i].second, Bytes(i + 1, i)) << "once each, in order";
    }
    // Shows that frames really were lost and sent again, so the delivery above was put to the
    // test.
    EXPECT_GT(pair.a.stats().resends, 0u);
    EXPECT_GT(pair.a.stats().dropped_out, 0u);
}

TEST(RadioBcspPeer, CrcFramesAndBrokenFrames) {
    BcspPeer::Config config;
    config.send_crc = true;
    Pair pair(config);
    pair.Step(100);
    ASSERT_TRUE(pair.b.LinkUp());
    pair.a.SendUnreliable(7, {1, 2, 3});
    pair.Step();
    ASSERT_EQ(pair.at_b.size(), 1u);

    Bytes bad = radio::bcsp_wire::Frame(false, 0, 0, 7, {1, 2, 3}, true);
    // Index 0 is the delimiter, 1 to 4 the header and 5 to 7 the payload, so this turns the 2 into
    // a 3. The header stays valid, which leaves only the CRC to catch it.
    bad[6] ^= 0x01;  // a payload byte: the CRC no longer holds
    uint64_t before = pair.b.stats().bad_frames;
    pair.b.OnBytes(bad.data(), bad.size(), pair.now);
    EXPECT_EQ(pair.b.stats().bad_frames, before + 1);
    EXPECT_EQ(pair.at_b.size(), 1u);
}

TEST(RadioBcspPeer, ASyncWhileUpRestartsTheLink) {
    Pair pair;
    pair.Step(100);
    ASSERT_TRUE(pair.b.LinkUp());
    // Moves b's expected sequence number past 0, so the fresh peer's first packet fits only if b
    // has started over.
    pair.a.SendReliable(5, {9});
    pair.Step(5);
    ASSERT_EQ(pair.at_b.size(), 1u);

    // a is replaced by a fresh host: sequence numbers start at 0 again.
    BcspPeer fresh{BcspPeer::Config{}};
    std::vector<Bytes> at_fresh;
    // Stepped by hand because `fresh` takes a's place; the loop ends once it is up, or after one
    // second of the shared clock.
    for (int i = 0; i < 100 && !fresh.LinkUp(); ++i) {
        fresh.Poll(pair.now);
        pair.b.Poll(pair.now);
        Bytes fb = fresh.TakeOutput(), bf = pair.b.TakeOutput();
        pair.b.OnBytes(fb.data(), fb.size(), pair.now);
        fresh.OnBytes(bf.data(), bf.size(), pair.now);
        pair.now += 10;
    }
    ASSERT_TRUE(fresh.LinkUp());
    EXPECT_EQ(pair.b.stats().link_resets, 1u);
    fresh.SendReliable(5, {7});
    // The clock stands still and b's output is discarded, so `fresh` gets no acknowledgement; the
    // packet has to arrive by its first sending.
    for (int i = 0; i < 5; ++i) {
        fresh.Poll(pair.now);
        Bytes fb = fresh.TakeOutput();
        pair.b.OnBytes(fb.data(), fb.size(), pair.now);
        pair.b.Poll(pair.now);
        pair.b.TakeOutput();
    }
    ASSERT_EQ(pair.at_b.size(), 2u);
    EXPECT_EQ(pair.at_b[1].second, Bytes{7});
}

}  // namespace
