// Shutdown: every outstanding request, wherever it waits, completes once with
// status aborted, and every descriptor and payload is freed once.
#include <gtest/gtest.h>

#include "bcsp_harness.h"
#include "wire_peer.h"

namespace bcsp::testing {
namespace {

TEST(BcspShutdown, AbortsRequestsInEveryPosition) {
    SingleEngine e;
    e.EstablishLink();
    TestEngine& engine = e.engine();
    Traffic& traffic = e.traffic();
    const BcspChannel ch5 = engine.Open(5, true);
    const BcspChannel ch6 = engine.Open(6, true, true);
    const BcspChannel ch7 = engine.Open(7, false);
    // Received packets wait in the delivery queue: channel 6 has no buffer.
    e.Give(Frame({.seq = 0, .reliable = true, .channel = 6, .payload = Payload(0, 50)}));
    e.Give(Frame({.seq = 1, .reliable = true, .channel = 6, .payload = Payload(1, 50)}));
    traffic.Post(ch5, 100,
                 true);  // a buffer waiting in a receive list, re-posted by its completion
    e.TakeBytes();
    // A big frame fills the ring; the next ones wait in the window, the
    // reliable queue and the send list; an unreliable one waits to be encoded.
    traffic.Send(ch5, Bytes(4000, 0x11));
    for (int i = 0; i < 9; ++i) traffic.Send(ch5, Payload(i, 300));
    traffic.Send(ch6, Payload(99, 20));  // behind the others in the send list
    traffic.Send(ch7, Payload(98, 20));
    e.Step();
    EXPECT_NE(engine.state().encoding, nullptr);
    EXPECT_EQ(engine.state().window.inWindow, 4);
    EXPECT_NE(engine.state().reliableTx.head, nullptr);
    EXPECT_NE(engine.state().sendList.head, nullptr);
    EXPECT_NE(engine.state().delivery.head, nullptr);
    // One more of each in the hand-over queues, never stepped.
    traffic.Send(ch5, {1});
    traffic.Post(ch7, 10);

    engine.Shutdown();

    EXPECT_TRUE(traffic.EveryRequestCompletedOnce());
    EXPECT_EQ(traffic.SendsCompleted(kBcspAborted), traffic.sends().size());
    for (const auto& buffer : traffic.buffers()) EXPECT_EQ(buffer->status, kBcspAborted);
    EXPECT_TRUE(engine.AllPacketsFreedOnce());
    EXPECT_EQ(engine.env().liveAllocations(), 0u);
    EXPECT_FALSE(engine.env().lockMisused);
}

TEST(BcspShutdown, EngineRefusesRequestsAfterwardsAndShutsDownOnce) {
    SingleEngine e;
    e.EstablishLink();
    const BcspChannel ch5 = e.engine().Open(5, true);
    e.traffic().Post(ch5, 10);
    BcspShutdown(e.engine().get());
    const size_t freed = e.engine().env().freedPackets.size();
    BcspShutdown(e.engine().get());
    EXPECT_EQ(e.engine().env().freedPackets.size(), freed);
    EXPECT_EQ(e.traffic().Send(ch5, {1})->posts, 0);
    EXPECT_EQ(e.traffic().Post(ch5, 10)->posts, 0);
    EXPECT_TRUE(e.traffic().EveryRequestCompletedOnce());
    EXPECT_EQ(e.traffic().buffers()[0]->completions, 1);
}

TEST(BcspShutdown, MidTransferOverALossyLine) {
    for (uint32_t stopAt : {1u, 150u, 400u, 900u, 2000u}) {
        SCOPED_TRACE(stopAt);
        EngineOptions options;
        options.config.sendCrc = 1;
        EnginePair pair(options, options, 115200, Faults{.dropFrame = 0.1, .flipBit = 1e-4}, stopAt);
        for (uint8_t ch : {5, 6, 7}) {
            const BcspChannel a = pair.a().Open(ch, ch != 7, ch == 6);
            const BcspChannel b = pair.b().Open(ch, ch != 7, ch == 6);
            pair.trafficA().Post(a, 4095, true);
            pair.trafficB().Post(b, 4095, true);
            for (uint32_t i = 0; i < 8; ++i) {
                pair.trafficA().Send(a, Payload(i, 200));
                pair.trafficB().Send(b, Payload(i, 900));
            }
        }
        pair.RunFor(stopAt);
        pair.a().Shutdown();
        pair.b().Shutdown();
        for (TestEngine* engine : {&pair.a(), &pair.b()}) {
            EXPECT_TRUE(engine->AllPacketsFreedOnce());
            EXPECT_EQ(engine->env().liveAllocations(), 0u);
        }
        EXPECT_TRUE(pair.trafficA().EveryRequestCompletedOnce());
        EXPECT_TRUE(pair.trafficB().EveryRequestCompletedOnce());
    }
}

}  // namespace
}  // namespace bcsp::testing
