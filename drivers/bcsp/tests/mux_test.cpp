// Multiplexing, routing and the pool: delivery order, truncation, when sends
// complete, the acknowledgement stamp, send priority and unopened channels.
#include <gtest/gtest.h>

#include "wire_peer.h"

namespace bcsp::testing {
namespace {

// Each test starts with the handshake finished and its output taken, so the first reliable packet
// either way carries sequence number 0.
class BcspMux : public ::testing::Test {
protected:
    void SetUp() override { e.EstablishLink(); }
    SingleEngine e;
};

// Received packets share one delivery queue across channels. Channel 5 has a buffer from the
// start, yet its packet stays queued until channel 6, whose packet came first, gets one; a single
// step then delivers both.
TEST_F(BcspMux, OldestPacketWaitsForItsChannelsBuffer) {
    const BcspChannel ch5 = e.engine().Open(5, true);
    const BcspChannel ch6 = e.engine().Open(6, true);
    e.traffic().Post(ch5, 64);
    e.Give(Frame({.seq = 0, .reliable = true, .channel = 6, .payload = {0xAC}}));
    e.Give(Frame({.seq = 1, .reliable = true, .channel = 5, .payload = {0xE5}}));
    EXPECT_TRUE(e.traffic().received(5).empty());  // the event waits behind the ACL packet
    e.traffic().Post(ch6, 64);
    e.Step();
    ASSERT_EQ(e.traffic().received(6).size(), 1u);
    ASSERT_EQ(e.traffic().received(5).size(), 1u);
}

TEST_F(BcspMux, LongPayloadIsCutToTheBuffer) {
    const BcspChannel ch5 = e.engine().Open(5, true);
    // The buffer is 50 bytes shorter than the 300-byte payload. The request completes with the
    // truncated status and a length of 250, and the tail is dropped instead of being kept for a
    // later buffer.
    Tracked* buffer = e.traffic().Post(ch5, 250);
    e.Give(Frame({.seq = 0, .reliable = true, .channel = 5, .payload = Payload(1, 300)}));
    EXPECT_EQ(buffer->status, kBcspTruncated);
    EXPECT_EQ(buffer->request.length, 250);
    const Bytes full = Payload(1, 300);
    EXPECT_EQ(e.traffic().received(5).at(0), Bytes(full.begin(), full.begin() + 250));
}

// Receive descriptors have their own limit of 8, so a channel without buffers cannot starve
// transmission. Ten frames arrive, eight are decoded and two stay undecoded, while a send on
// channel 5 still gets a descriptor and goes out.
TEST_F(BcspMux, FullReceiveClassLeavesTransmitDescriptors) {
    const BcspChannel ch7 = e.engine().Open(7, false);
    const BcspChannel ch5 = e.engine().Open(5, true);
    Bytes burst;
    for (uint8_t i = 0; i < 10; ++i) {
        const Bytes f = Frame({.channel = 7, .payload = {i}});
        burst.insert(burst.end(), f.begin(), f.end());
    }
    e.Give(burst);
    EXPECT_EQ(e.state().pool.inUse[1], 8);  // no buffer on channel 7: the decoder waits
    e.traffic().Send(ch5, {0x55});
    e.Step();
    EXPECT_EQ(e.TakeFrames().back(), (FrameFields{.reliable = true, .channel = 5, .payload = {0x55}}));
    // The last argument re-posts the buffer on completion, so this one buffer takes all ten
    // packets: the eight that are queued, then the two decoded once descriptors come free.
    e.traffic().Post(ch7, 8, true);
    e.Step();
    EXPECT_EQ(e.traffic().received(7).size(), 10u);
}

struct CompletionCase {
    const char* name;
    bool reliable;
    bool copy;
    bool afterStep;  // completed once routed and encoded
    bool afterAck;   // completed once acknowledged
};

// A copying send completes once the engine has its own copy. A zero-copy reliable send must hold
// the caller's bytes until the acknowledgement, because a resend reads them again; a zero-copy
// unreliable one is finished once encoded.
TEST_F(BcspMux, WhenSendsComplete) {
    const CompletionCase cases[] = {
        {"copy, reliable", true, true, true, true},
        {"copy, unreliable", false, true, true, true},
        {"zero-copy, reliable", true, false, false, true},
        {"zero-copy, unreliable", false, false, true, true},
    };
    uint8_t channel = 8;
    // Next sequence number the peer expects. Unreliable sends use none up, so the four cases
    // acknowledge 1, 1, 2 and 2.
    uint8_t ack = 0;
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BcspChannel ch = e.engine().Open(channel++, c.reliable, c.copy);
        Bytes data = {1, 2, 3};
        Tracked* send = e.traffic().Send(ch, data);
        e.Step();
        EXPECT_EQ(send->completions == 1, c.afterStep);
        if (c.reliable) ++ack;
        e.TakeBytes();
        e.Give(Frame({.ack = ack}));
        EXPECT_EQ(send->completions, 1);
        EXPECT_EQ(send->status, kBcspDone);
    }
}

TEST_F(BcspMux, EveryPacketCarriesTheCurrentAcknowledgement) {
    const BcspChannel ch5 = e.engine().Open(5, true);
    const BcspChannel ch7 = e.engine().Open(7, false);
    e.traffic().Post(ch5, 64, true);
    for (uint8_t seq = 0; seq < 3; ++seq) {
        e.Give(Frame({.seq = seq, .reliable = true, .channel = 5, .payload = {seq}}));
        // Discards the bare acknowledgement sent for the packet just given, leaving the two data
        // frames to show that they carry the number themselves.
        e.TakeBytes();
        e.traffic().Send(ch5, {seq});
        e.traffic().Send(ch7, {seq});
        e.Step();
        for (const Parsed& f : e.TakeFrames()) EXPECT_EQ(f.fields.ack, seq + 1);
    }
}

TEST_F(BcspMux, UnreliableGoesBeforeTheWindowAndAcknowledgementsLast) {
    const BcspChannel ch5 = e.engine().Open(5, true);
    const BcspChannel ch7 = e.engine().Open(7, false);
    e.traffic().Post(ch5, 64, true);
    // A reliable packet arrives (acknowledgement needed) while both kinds wait to go.
    e.traffic().Send(ch5, {0xA});
    e.traffic().Send(ch7, {0xB});
    // Put queues the bytes without stepping, so the next step finds the received packet and both
    // sends together and has to choose an order.
    e.Put(Frame({.seq = 0, .reliable = true, .channel = 5, .payload = {1}}));
    e.Step();
    const auto frames = e.TakeFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].fields.channel, 7);
    EXPECT_EQ(frames[1].fields.channel, 5);
    EXPECT_EQ(frames[2], (FrameFields{.ack = 1}));
}

TEST_F(BcspMux, PacketsForUnopenedChannelsAreAcknowledgedAndDropped) {
    const BcspChannel ch5 = e.engine().Open(5, true);
    e.traffic().Post(ch5, 64, true);
    for (uint8_t ch : {0, 3, 9, 15}) {
        SCOPED_TRACE(int{ch});
        e.Give(Frame({.channel = ch, .payload = {0xEE}}));  // unreliable: dropped
    }
    // A reliable packet must be acknowledged even though no channel takes it. Otherwise the engine
    // would go on expecting sequence number 0 and refuse the packet with number 1 below.
    e.Give(Frame({.seq = 0, .reliable = true, .channel = 9, .payload = {0xEE}}));
    EXPECT_EQ(e.TakeFrames().back(), (FrameFields{.ack = 1}));
    e.Give(Frame({.seq = 1, .reliable = true, .channel = 5, .payload = {0x55}}));
    ASSERT_EQ(e.traffic().received(5).size(), 1u);  // nothing held up channel 5
    EXPECT_EQ(e.engine().poolFree(), e.engine().poolSize());
}

TEST_F(BcspMux, SendOnUnopenedChannelGoesUnreliable) {
    // The handle is built by hand because Open would register the channel. With no entry to say
    // otherwise, the send goes out unreliable and completes without an acknowledgement.
    const BcspChannel never{e.engine().get(), 12};
    e.traffic().Send(never, {0x77});
    e.Step();
    EXPECT_EQ(e.TakeFrames().back(), (FrameFields{.channel = 12, .payload = {0x77}}));
    EXPECT_EQ(e.traffic().SendsCompleted(kBcspDone), 1u);
}

TEST_F(BcspMux, FailedPayloadAllocationIsRetried) {
    const BcspChannel copy = e.engine().Open(6, true, true);
    const BcspChannel ch7 = e.engine().Open(7, false);
    e.traffic().Post(ch7, 64, true);
    // The order of use matters: the step takes the first failure for the copy. The clock then
    // stands still until Advance, so the retry is not yet due and the received payload meets the
    // second failure.
    e.engine().env().failAllocations = 2;  // the copy, then a received payload
    e.traffic().Send(copy, {1, 2});
    const uint32_t next = e.Step();
    EXPECT_EQ(e.traffic().SendsCompleted(kBcspDone), 0u);
    EXPECT_LE(next - e.now(), 10u);
    e.Give(Frame({.channel = 7, .payload = {3}}));  // dropped as a line error
    EXPECT_TRUE(e.traffic().received(7).empty());
    e.Advance(10);
    EXPECT_EQ(e.traffic().SendsCompleted(kBcspDone), 1u);
    e.Give(Frame({.channel = 7, .payload = {4}}));
    EXPECT_EQ(e.traffic().received(7).size(), 1u);
    // The copying send has completed, but its packet is unacknowledged and still holds a
    // descriptor in the window, so free and in-window descriptors together make up the pool.
    EXPECT_EQ(e.engine().poolFree() + e.state().window.inWindow, e.engine().poolSize());
}

}  // namespace
}  // namespace bcsp::testing
