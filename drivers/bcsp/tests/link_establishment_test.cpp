// Link establishment against a scripted peer: which message is answered in
// which state, the message timing, and that host traffic waits for the link.
#include <gtest/gtest.h>

#include "wire_peer.h"

namespace bcsp::testing {
namespace {

// Link messages travel as plain frames on channel 1, without the reliable flag or a CRC.
// LinkPayloads filters on the same channel, so the two must agree.
Bytes Message(const Bytes& payload) { return Frame({.channel = 1, .payload = payload}); }

// Order and repeats are kept, so comparing the result with a list also checks how many link
// messages went out.
std::vector<Bytes> LinkPayloads(const std::vector<Parsed>& frames) {
    std::vector<Bytes> out;
    for (const Parsed& f : frames)
        if (f.fields.channel == 1) out.push_back(f.fields.payload);
    return out;
}

// Compared directly with the engine's linkState, and Reach relies on the values rising in the
// order the link comes up.
enum State : uint8_t { kShy = 0, kCurious = 1, kGarrulous = 2 };

// Walks the engine up through each lower state: kGarrulous needs SYNC RESP first, because a CONF
// RESP received while shy is ignored.
void Reach(SingleEngine& e, State state) {
    e.Step();
    if (state >= kCurious) e.Give(Message(kSyncResp));
    if (state >= kGarrulous) e.Give(Message(kConfResp));
    // Discards what the engine sent on the way, such as the SYNC from the first step, so the
    // caller's next TakeFrames shows only what its own input caused.
    e.TakeBytes();
    ASSERT_EQ(e.state().linkState, state);
}

struct LinkCase {
    const char* name;
    State state;
    Bytes received;
    std::vector<Bytes> replies;
    State after;
};

TEST(BcspLinkEstablishment, StateAndMessageTable) {
    // The first four bytes alone would earn a SYNC RESP. The table expects no reply, so the length
    // has to match as well.
    const Bytes syncAndMore = {0xDA, 0xDC, 0xED, 0xED, 0x00};
    const LinkCase cases[] = {
        {"SYNC while shy", kShy, kSync, {kSyncResp}, kShy},
        {"SYNC while curious", kCurious, kSync, {kSyncResp}, kCurious},
        {"SYNC after link-up", kGarrulous, kSync, {kSyncResp}, kGarrulous},
        {"CONF while shy is dropped", kShy, kConf, {}, kShy},
        {"CONF while curious", kCurious, kConf, {kConfResp}, kCurious},
        {"CONF after link-up", kGarrulous, kConf, {kConfResp}, kGarrulous},
        {"SYNC RESP while shy", kShy, kSyncResp, {}, kCurious},
        {"SYNC RESP while curious is ignored", kCurious, kSyncResp, {}, kCurious},
        {"CONF RESP while shy is ignored", kShy, kConfResp, {}, kShy},
        {"CONF RESP while curious", kCurious, kConfResp, {}, kGarrulous},
        {"five bytes starting with SYNC", kShy, syncAndMore, {}, kShy},
        {"three bytes of SYNC", kCurious, Bytes(kSync.begin(), kSync.end() - 1), {}, kCurious},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        SingleEngine e;
        Reach(e, c.state);
        e.Give(Message(c.received));
        // The clock has not moved since Reach, so no periodic SYNC or CONF can mix with the
        // replies.
        EXPECT_EQ(LinkPayloads(e.TakeFrames()), c.replies);
        EXPECT_EQ(e.state().linkState, c.after);
        EXPECT_EQ(BcspLinkEstablished(e.engine().get()), c.after == kGarrulous);
        // Link messages must give their descriptor back whether they were answered, ignored or
        // dropped.
        EXPECT_EQ(e.engine().poolFree(), e.engine().poolSize());
    }
}

TEST(BcspLinkEstablishment, SyncEveryShyPeriodThenConfWithoutLimit) {
    SingleEngine e;
    e.Step();
    EXPECT_EQ(LinkPayloads(e.TakeFrames()), std::vector<Bytes>{kSync});
    for (int i = 0; i < 50; ++i) {
        // 299 ms is one short of the period: silence here and a single SYNC 1 ms later pin it to
        // exactly 300 ms.
        e.Advance(299);
        EXPECT_TRUE(e.TakeFrames().empty());
        e.Advance(1);
        EXPECT_EQ(LinkPayloads(e.TakeFrames()), std::vector<Bytes>{kSync});
    }
    e.Give(Message(kSyncResp));
    // The state changes at once, but the first CONF waits for the running period to end.
    e.Advance(300);
    EXPECT_EQ(LinkPayloads(e.TakeFrames()), std::vector<Bytes>{kConf});
    e.Give(Message(kConfResp));
    e.Advance(3000);
    EXPECT_TRUE(e.TakeFrames().empty());  // nothing more once the link is up
}

TEST(BcspLinkEstablishment, HostTrafficWaitsForTheLink) {
    SingleEngine e;
    const BcspChannel ch5 = e.engine().Open(5, true);
    const BcspChannel ch7 = e.engine().Open(7, false);
    e.traffic().Post(ch5, 64, true);
    e.traffic().Send(ch5, {0x01});
    e.traffic().Send(ch7, {0x02});
    Reach(e, kCurious);
    e.Advance(300);
    for (const Parsed& f : e.TakeFrames()) EXPECT_EQ(f.fields.channel, 1);
    // The reliable send is still at the head of its list: held back, not lost.
    EXPECT_EQ(e.state().sendList.head, &e.traffic().sends()[0]->request);
    // Data from the peer before the link is up is dropped.
    e.Give(Frame({.reliable = true, .channel = 5, .payload = {9}}));
    EXPECT_TRUE(e.traffic().received(5).empty());
    // This releases both sends without any clock advance. Channel 7 was queued second but leaves
    // first.
    e.Give(Message(kConfResp));
    const auto frames = e.TakeFrames();
    ASSERT_EQ(frames.size(), 2u);  // unreliable packets go before the window
    EXPECT_EQ(frames[0], (FrameFields{.channel = 7, .payload = {0x02}}));
    EXPECT_EQ(frames[1], (FrameFields{.reliable = true, .channel = 5, .payload = {0x01}}));
}

TEST(BcspLinkEstablishment, RepliesDoNotNeedTransmitDescriptors) {
    // The link is up here but the peer missed our CONF RESP and repeats CONF,
    // while every transmit descriptor waits for an acknowledgement from it.
    SingleEngine e;
    Reach(e, kGarrulous);
    const BcspChannel ch5 = e.engine().Open(5, true);
    // Twelve sends exceed the eight descriptors that transmission may hold, so four stay queued
    // and none is spare for a reply.
    for (int i = 0; i < 12; ++i) e.traffic().Send(ch5, {static_cast<uint8_t>(i)});
    e.Step();
    e.TakeBytes();
    ASSERT_EQ(e.state().pool.inUse[0], 8);
    for (int i = 0; i < 5; ++i) {
        e.Give(Message(kConf));
        EXPECT_EQ(LinkPayloads(e.TakeFrames()), std::vector<Bytes>{kConfResp});
    }
}

}  // namespace
}  // namespace bcsp::testing
