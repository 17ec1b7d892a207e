// The reliable channel against a scripted peer: window, acknowledgements,
// resends, sequence wrap and acknowledgements that name nothing sent.
#include <gtest/gtest.h>

#include <memory>

#include "wire_peer.h"

namespace bcsp::testing {
namespace {

Bytes AckFrame(uint8_t ack) { return Frame({.ack = ack}); }

class BcspReliable : public ::testing::Test {
protected:
    void SetUp() override {
        e.EstablishLink();
        ch5 = e.engine().Open(5, true);
        e.traffic().Post(ch5, 512, true);
    }
    std::vector<uint8_t> SentSeqs() {
        std::vector<uint8_t> seqs;
        for (const Parsed& f : e.TakeFrames())
            if (f.fields.reliable) seqs.push_back(f.fields.seq);
        return seqs;
    }
    void SendN(int n) {
        for (int i = 0; i < n; ++i) e.traffic().Send(ch5, {static_cast<uint8_t>(i)});
        e.Step();
    }
    SingleEngine e;
    BcspChannel ch5{};
};

TEST_F(BcspReliable, WindowHoldsFourAndTheFifthWaits) {
    SendN(5);
    EXPECT_EQ(SentSeqs(), (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_NE(e.state().reliableTx.head, nullptr);
    e.Give(AckFrame(1));
    EXPECT_EQ(SentSeqs(), (std::vector<uint8_t>{4}));
    EXPECT_EQ(e.traffic().completionOrder, (std::vector<int>{0}));
}

TEST_F(BcspReliable, PartialAcknowledgementCompletesOldestFirst) {
    SendN(3);
    e.TakeBytes();
    e.Give(AckFrame(2));
    EXPECT_EQ(e.traffic().completionOrder, (std::vector<int>{0, 1}));
    EXPECT_EQ(e.traffic().SendsCompleted(kBcspDone), 2u);
    EXPECT_EQ(e.state().window.inWindow, 1);
}

TEST_F(BcspReliable, AcknowledgementOutsideTheWindowIsIgnored) {
    SendN(2);  // seq 0 and 1 outstanding: acceptable acknowledgements are 0, 1 and 2
    e.TakeBytes();
    for (uint8_t stray : {3, 5, 7}) {
        SCOPED_TRACE(int{stray});
        e.Give(AckFrame(stray));
        EXPECT_TRUE(e.traffic().completionOrder.empty());
        EXPECT_EQ(e.state().window.inWindow, 2);
    }
    e.Give(AckFrame(2));
    EXPECT_EQ(e.traffic().completionOrder, (std::vector<int>{0, 1}));
}

TEST_F(BcspReliable, RepeatedPacketIsDroppedAndAcknowledged) {
    const Bytes first = Frame({.seq = 0, .reliable = true, .channel = 5, .payload = {0x42}});
    e.Give(first);
    EXPECT_EQ(e.TakeFrames().back(), (FrameFields{.ack = 1}));
    e.Give(first);
    EXPECT_EQ(e.TakeFrames().back(), (FrameFields{.ack = 1}));
    e.Give(Frame({.seq = 2, .reliable = true, .channel = 5, .payload = {0x43}}));  // out of order
    EXPECT_EQ(e.TakeFrames().back(), (FrameFields{.ack = 1}));
    EXPECT_EQ(e.traffic().received(5).size(), 1u);
}

TEST_F(BcspReliable, SilentPeerGetsTheWindowEveryResendTimeout) {
    SendN(2);
    EXPECT_EQ(SentSeqs(), (std::vector<uint8_t>{0, 1}));
    for (int expiry = 1; expiry <= 40; ++expiry) {
        SCOPED_TRACE(expiry);
        e.Advance(249);
        EXPECT_TRUE(SentSeqs().empty());
        e.Advance(1);
        EXPECT_EQ(SentSeqs(), (std::vector<uint8_t>{0, 1}));
        EXPECT_EQ(e.engine().env().linkFailures, expiry < 20 ? 0u : expiry < 40 ? 1u : 2u);
    }
    // An acknowledgement clears the count and pushes the timer on.
    e.Give(AckFrame(1));
    e.Advance(249);
    EXPECT_TRUE(SentSeqs().empty());
    e.Advance(1);
    EXPECT_EQ(SentSeqs(), (std::vector<uint8_t>{1}));
}

TEST_F(BcspReliable, SequenceNumbersWrap) {
    std::vector<uint8_t> seqs;
    for (int i = 0; i < 10; ++i) {
        SendN(1);
        for (uint8_t s : SentSeqs()) seqs.push_back(s);
        e.Give(AckFrame(static_cast<uint8_t>((i + 1) % 8)));
    }
    EXPECT_EQ(seqs, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1}));
    EXPECT_EQ(e.traffic().SendsCompleted(kBcspDone), 10u);
}

TEST_F(BcspReliable, AcknowledgedPacketBeingEncodedIsCutShort) {
    // The first frame fills most of the ring, so the second is still being
    // encoded when the peer acknowledges both.
    e.traffic().Send(ch5, Bytes(4000, 0x11));
    e.traffic().Send(ch5, Bytes(500, 0x22));
    e.Step();
    ASSERT_EQ(e.state().encoding, &*e.state().window.slots[1]);
    e.Give(AckFrame(2));
    EXPECT_EQ(e.traffic().SendsCompleted(kBcspDone), 2u);
    EXPECT_EQ(e.state().encoding, nullptr);
    Bytes out = e.TakeBytes();
    const Bytes rest = e.TakeBytes();
    out.insert(out.end(), rest.begin(), rest.end());
    const auto frames = Deframe(out);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].fields.payload.size(), 4000u);
    EXPECT_FALSE(frames[1].crcOk);  // the second frame was closed early
    EXPECT_LT(frames[1].fields.payload.size(), 500u);
    EXPECT_EQ(out.back(), 0xC0);
    EXPECT_EQ(e.engine().poolFree(), e.engine().poolSize());
}

class BcspAdaptiveResend : public ::testing::Test {
protected:
    void Start(bool adaptive) {
        EngineOptions options;
        options.config.adaptiveResend = adaptive;
        engine = std::make_unique<SingleEngine>(options);
        engine->EstablishLink();
        ch = engine->engine().Open(5, true);
    }
    std::unique_ptr<SingleEngine> engine;
    BcspChannel ch{};
};

TEST_F(BcspAdaptiveResend, RepeatedBareAcknowledgementResendsAtOnce) {
    for (bool adaptive : {false, true}) {
        SCOPED_TRACE(adaptive);
        Start(adaptive);
        SingleEngine& s = *engine;
        for (uint8_t i = 0; i < 4; ++i) s.traffic().Send(ch, {i});
        s.Step();
        s.TakeBytes();
        s.Give(AckFrame(1));  // seq 0 arrived (a bare acknowledgement advances)
        s.Give(AckFrame(1));  // seq 2 arrived, seq 1 did not
        std::vector<uint8_t> seqs;
        for (const Parsed& f : s.TakeFrames()) seqs.push_back(f.fields.seq);
        EXPECT_EQ(seqs, adaptive ? (std::vector<uint8_t>{1, 2, 3}) : std::vector<uint8_t>{});
        // The repeat from seq 3, already sent, is expected and resends nothing.
        s.Give(AckFrame(1));
        EXPECT_TRUE(s.TakeFrames().empty());
    }
}

TEST_F(BcspAdaptiveResend, PiggybackedAcknowledgementsDoNotTrigger) {
    Start(true);
    SingleEngine& s = *engine;
    const BcspChannel rx = s.engine().Open(6, true);
    s.traffic().Post(rx, 16, true);
    for (uint8_t i = 0; i < 3; ++i) s.traffic().Send(ch, {i});
    s.Step();
    s.TakeBytes();
    s.Give(Frame({.seq = 0, .ack = 1, .reliable = true, .channel = 6, .payload = {9}}));  // data carries the advance
    s.TakeBytes();
    s.Give(AckFrame(1));  // a bare copy of the same number, as a peer may send
    EXPECT_TRUE(s.TakeFrames().empty());
}

TEST_F(BcspAdaptiveResend, TimerWaitsWhileTheWindowIsStillInTheRing) {
    Start(true);
    SingleEngine& s = *engine;
    s.traffic().Send(ch, {1});
    s.Step();
    for (int expiry = 1; expiry <= 20; ++expiry) s.Advance(250);  // nothing taken: no copies pile up
    EXPECT_EQ(BcspTxBytesAvailable(s.engine().get()), 7u);
    EXPECT_EQ(s.engine().env().linkFailures, 1u);  // expiries still count
    s.TakeBytes();
    s.Advance(250);
    EXPECT_EQ(s.TakeFrames().size(), 1u);  // once it has left, the timer resends it
}

}  // namespace
}  // namespace bcsp::testing
