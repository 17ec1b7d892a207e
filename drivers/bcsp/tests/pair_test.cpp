// Two engines back to back over simulated lines with a driven clock.
#include <gtest/gtest.h>

#include "bcsp_harness.h"

namespace bcsp::testing {
namespace {

// Makes an engine append a CRC to the frames it sends. The header checksum covers just the header
// bytes, so tests that damage payloads need this to have the damage noticed.
EngineOptions WithCrc() {
    EngineOptions options;
    options.config.sendCrc = 1;
    return options;
}

// Opens the same channels on both sides with receive buffers kept posted.
struct Channels {
    // Both arrays are indexed by channel number, which must be below 16; entries for channels that
    // were not opened stay zeroed.
    BcspChannel a[16]{};
    BcspChannel b[16]{};
};

Channels OpenBoth(EnginePair& pair, std::initializer_list<std::tuple<uint8_t, bool, bool>> channels) {
    Channels c;
    for (auto [channel, reliable, copy] : channels) {
        c.a[channel] = pair.a().Open(channel, reliable, copy);
        c.b[channel] = pair.b().Open(channel, reliable, copy);
        // Two buffers per channel and side, each re-posted on completion. 4095 is the largest
        // length the 12-bit field can carry, so no payload is truncated.
        for (int i = 0; i < 2; ++i) {
            pair.trafficA().Post(c.a[channel], 4095, true);
            pair.trafficB().Post(c.b[channel], 4095, true);
        }
    }
    return c;
}

TEST(BcspPair, LinkEstablishesWithinTwoPeriods) {
    EnginePair pair(EngineOptions{}, EngineOptions{}, 115200);
    EXPECT_FALSE(pair.LinkUp());
    // The limit leaves room for two 300 ms handshake periods and 100 ms for the bytes to cross the
    // line.
    EXPECT_TRUE(pair.RunUntil([&] { return pair.LinkUp(); }, 700));
    EXPECT_FALSE(pair.a().env().lockMisused || pair.b().env().lockMisused);
}

TEST(BcspPair, EveryChannelTypeDelivers) {
    EnginePair pair(WithCrc(), WithCrc(), 921600);
    // reliable zero-copy, reliable copy, unreliable zero-copy, unreliable copy
    const Channels c = OpenBoth(pair, {{5, true, false}, {6, true, true}, {7, false, false}, {8, false, true}});
    ASSERT_TRUE(pair.RunUntil([&] { return pair.LinkUp(); }, 2000));
    // Payload takes the channel as a seed, so a packet delivered on the wrong channel fails the
    // comparison even when its length fits.
    for (uint8_t channel : {5, 6, 7, 8})
        for (uint32_t i = 0; i < 3; ++i) pair.trafficA().Send(c.a[channel], Payload(i, 100 + channel * i, channel));
    ASSERT_TRUE(pair.RunUntil([&] { return pair.trafficA().SendsCompleted(kBcspDone) == 12; }, 5000));
    // Unreliable sends complete once encoded, perhaps before their bytes have crossed the line, so
    // twelve completions do not yet mean twelve deliveries.
    pair.RunFor(100);
    for (uint8_t channel : {5, 6, 7, 8}) {
        SCOPED_TRACE(int{channel});
        ASSERT_EQ(pair.trafficB().received(channel).size(), 3u);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(pair.trafficB().received(channel)[i], Payload(i, 100 + channel * i, channel));
    }
}

TEST(BcspPair, ReliableStreamWrapsSequenceNumbersInOrder) {
    // Start near the 32-bit tick wrap, so timers cross it too.
    EnginePair pair(EngineOptions{}, EngineOptions{}, 115200, {}, 1, 0xFFFFF000u);
    const Channels c = OpenBoth(pair, {{6, true, false}});
    ASSERT_TRUE(pair.RunUntil([&] { return pair.LinkUp(); }, 2000));
    // Forty packets take the 3-bit sequence number through its range five times. All are posted at
    // once, so most have to wait behind the four-packet window.
    constexpr uint32_t kCount = 40;
    for (uint32_t i = 0; i < kCount; ++i) pair.trafficA().Send(c.a[6], Payload(i, 200));
    ASSERT_TRUE(pair.RunUntil([&] { return pair.trafficB().received(6).size() == kCount; }, 20000));
    for (uint32_t i = 0; i < kCount; ++i) EXPECT_EQ(pair.trafficB().received(6)[i], Payload(i, 200));
    // The last delivery comes before its acknowledgement gets back, so the final sends need extra
    // time to complete.
    pair.RunFor(500);
    EXPECT_EQ(pair.trafficA().SendsCompleted(kBcspDone), kCount);
    // Holds send indexes in the order of completion; a sorted list means that sends completed in
    // the order they were posted.
    const auto& order = pair.trafficA().completionOrder;
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// Unreliable data is never sent again, so every frame that a sender abandons
// and then starts over must arrive whole: none lost, none doubled.
TEST(BcspPair, FramesAbandonedAndStartedOverAllArrive) {
    EnginePair pair(WithCrc(), WithCrc(), 921600, Faults{.abandonFrame = 0.1}, 11);
    const Channels c = OpenBoth(pair, {{7, false, false}});
    ASSERT_TRUE(pair.RunUntil([&] { return pair.LinkUp(); }, 2000));
    constexpr uint32_t kCount = 300;
    for (uint32_t i = 0; i < kCount; ++i) pair.trafficA().Send(c.a[7], Payload(i, 1 + i % 64));
    ASSERT_TRUE(pair.RunUntil([&] { return pair.trafficA().SendsCompleted(kBcspDone) == kCount; }, 5000));
    pair.RunFor(100);
    // Shows that the fault really happened. At a rate of 0.1 about 30 of 300 frames are abandoned,
    // and more than 15 are required, so the test cannot pass on a quiet line.
    EXPECT_GT(pair.lineAB().framesAbandoned, kCount / 20);
    ASSERT_EQ(pair.trafficB().received(7).size(), kCount);
    for (uint32_t i = 0; i < kCount; ++i) EXPECT_EQ(pair.trafficB().received(7)[i], Payload(i, 1 + i % 64));
}

TEST(BcspPair, LostFramesAreResentAfterTheResendTimeout) {
    EnginePair pair(WithCrc(), WithCrc(), 0);
    const Channels c = OpenBoth(pair, {{5, true, false}});
    ASSERT_TRUE(pair.RunUntil([&] { return pair.LinkUp(); }, 2000));
    // The frame goes out but a's line loses it: nothing arrives until the resend.
    pair.lineAB() = Line(0, Faults{.dropFrame = 1.0}, 3);
    pair.trafficA().Send(c.a[5], {1, 2, 3});
    pair.RunFor(249);
    EXPECT_TRUE(pair.trafficB().received(5).empty());
    // The line is restored 249 ms after the send, 1 ms before the 250 ms timeout, so the first
    // resend gets through. With baud 0 the packet and its acknowledgement both cross within that
    // last tick.
    pair.lineAB() = Line(0, {}, 3);
    pair.RunFor(1);
    ASSERT_EQ(pair.trafficB().received(5).size(), 1u);
    EXPECT_EQ(pair.trafficA().SendsCompleted(kBcspDone), 1u);
}

TEST(BcspPair, SilentPeerIsReportedEveryTwentyResends) {
    EnginePair pair(EngineOptions{}, EngineOptions{}, 0);
    const Channels c = OpenBoth(pair, {{5, true, false}});
    ASSERT_TRUE(pair.RunUntil([&] { return pair.LinkUp(); }, 2000));
    pair.lineBA() = Line(0, Faults{.dropFrame = 1.0}, 3);  // b's acknowledgements never arrive
    pair.trafficA().Send(c.a[5], {7});
    // The resend timer expires every 250 ms, so the 20th expiry falls at 5000 ms. This stops at
    // 4999, where no failure may have been reported yet; the second report is due at 10000.
    pair.RunFor(20 * 250 - 1);
    EXPECT_EQ(pair.a().env().linkFailures, 0u);
    pair.RunFor(1);
    EXPECT_EQ(pair.a().env().linkFailures, 1u);
    pair.RunFor(20 * 250);
    EXPECT_EQ(pair.a().env().linkFailures, 2u);
    // The engine keeps resending: once b's line works again, the send completes.
    pair.lineBA() = Line(0, {}, 3);
    ASSERT_TRUE(pair.RunUntil([&] { return pair.trafficA().SendsCompleted(kBcspDone) == 1; }, 1000));
    // b received the packet the first time and just its acknowledgements were lost, so the many
    // resends must be dropped as repeats.
    EXPECT_EQ(pair.trafficB().received(5).size(), 1u);
}

// One line setup for the lossy test. The name appears in failure output and becomes part of the
// test's name.
struct LossyCase {
    const char* name;
    uint32_t baud;
    Faults faults;
    bool adaptive = false;
};

// GoogleTest finds this overload by argument lookup; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.name; }

class BcspLossyLine : public ::testing::TestWithParam<LossyCase> {};

// Every reliable request is delivered once and in order, in both directions,
// and every send completes with success, whatever the line does to frames.
TEST_P(BcspLossyLine, ReliableDeliveryIsExactlyOnceInOrder) {
    const LossyCase& param = GetParam();
    for (uint64_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        EngineOptions options = WithCrc();
        options.config.adaptiveResend = param.adaptive;
        EnginePair pair(options, options, param.baud, param.faults, seed);
        // Nothing waits for the link here, so the sends below are posted before the handshake is
        // done and must survive until it completes, on a line that may damage the handshake too.
        const Channels c = OpenBoth(pair, {{5, true, false}, {6, true, true}, {7, false, false}});
        constexpr uint32_t kCount = 60;
        for (uint32_t i = 0; i < kCount; ++i) {
            // Sizes are spread over 1 to 700 and can be worked out again from i and seed. With i =
            // 3 and seed = 11 this gives 1 + 122 = 123 bytes.
            const size_t size = 1 + (i * 37 + seed) % 700;
            // Even i goes to channel 5 and odd i to channel 6, which the check below reverses. The
            // two directions use different payload seeds, so data from the wrong side would not
            // match.
            pair.trafficA().Send(c.a[5 + i % 2], Payload(i, size, seed));
            pair.trafficB().Send(c.b[5 + i % 2], Payload(i, size, seed + 1));
            // These twelve sends must complete, but their arrival is not checked, because a lost
            // unreliable packet is not sent again.
            if (i % 5 == 0) pair.trafficA().Send(c.a[7], Payload(i, 30, seed));  // unreliable beside
        }
        const auto done = [&] {
            return pair.trafficA().SendsCompleted(kBcspDone) == pair.trafficA().sends().size() &&
                   pair.trafficB().SendsCompleted(kBcspDone) == pair.trafficB().sends().size();
        };
        ASSERT_TRUE(pair.RunUntil(done, 600000));
        // Gives late duplicates and resends time to arrive, so that a second delivery would show
        // up in the counts.
        pair.RunFor(1000);
        for (auto [from, to, seedOf] : {std::tuple{&pair.trafficA(), &pair.trafficB(), seed},
                                        std::tuple{&pair.trafficB(), &pair.trafficA(), seed + 1}}) {
            for (uint8_t channel : {5, 6}) {
                const auto& got = to->received(channel);
                ASSERT_EQ(got.size(), kCount / 2) << "channel " << int{channel};
                for (size_t k = 0; k < got.size(); ++k) {
                    // Recovers the send index from the position within the channel: the entry at k
                    // = 4 on channel 6 was sent with i = 9.
                    const uint32_t i = static_cast<uint32_t>(2 * k + (channel - 5));
                    ASSERT_EQ(got[k], Payload(i, 1 + (i * 37 + seed) % 700, seedOf)) << "channel " << int{channel};
                }
            }
            (void)from;
        }
        // Shutdown has to precede the checks: the re-posted receive buffers are still outstanding,
        // and aborting them completes their requests and releases what the engines hold.
        pair.a().Shutdown();
        pair.b().Shutdown();
        EXPECT_TRUE(pair.trafficA().EveryRequestCompletedOnce());
        EXPECT_TRUE(pair.trafficB().EveryRequestCompletedOnce());
        EXPECT_TRUE(pair.a().AllPacketsFreedOnce() && pair.b().AllPacketsFreedOnce());
        EXPECT_EQ(pair.a().env().liveAllocations() + pair.b().env().liveAllocations(), 0u);
    }
}

// Case names must be unique and made of letters, digits and underscores, because the generator at
// the end turns them into test names.
INSTANTIATE_TEST_SUITE_P(
    Bcsp, BcspLossyLine,
    ::testing::Values(LossyCase{"clean", 115200, {}}, LossyCase{"drops", 921600, {.dropFrame = 0.05}},
                      LossyCase{"heavy_drops", 921600, {.dropFrame = 0.3}},
                      LossyCase{"bit_flips", 921600, {.flipBit = 1e-3}},
                      LossyCase{"heavy_bit_flips", 3000000, {.flipBit = 3e-3}},
                      LossyCase{"duplicates", 115200, {.duplicateFrame = 0.2}},
                      LossyCase{"truncations", 921600, {.truncateFrame = 0.1}},
                      LossyCase{"everything",
                                3000000,
                                {.dropFrame = 0.05, .duplicateFrame = 0.05, .truncateFrame = 0.05, .flipBit = 1e-3}},
                      LossyCase{"everything_adaptive",
                                921600,
                                {.dropFrame = 0.05, .duplicateFrame = 0.05, .truncateFrame = 0.05, .flipBit = 1e-3},
                                true},
                      LossyCase{"heavy_drops_adaptive", 115200, {.dropFrame = 0.3}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bcsp::testing
