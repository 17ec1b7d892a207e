// The scheduler, timers, channels and the cross-thread request path.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine.h"
#include "wire_peer.h"

namespace bcsp::testing {
namespace {

TEST(BcspScheduler, IdleStepReturnsNowPlusTenSeconds) {
    TestEngine engine;
    _Uartlink& u = engine.state();
    // Every task waits and neither timer is pending.
    u.blocked = kAllTasks;
    // Both deadlines lie before the step time of 5000, so counting either as pending would change
    // the result. With nothing due, the step returns 5000 + 10000.
    u.resendTimer.deadline = 1000;
    u.linkTimer.deadline = 1000;
    EXPECT_EQ(BcspStep(engine.get(), 5000), 15000u);
}

TEST(BcspScheduler, FirstStepSendsSyncAndReturnsTheShyTimer) {
    SingleEngine e({}, 1000);
    EXPECT_EQ(e.Step(), 1250u);  // resend timer armed at start (250) comes before Tshy (300)
    EXPECT_TRUE(BcspAllTasksBlocked(e.engine().get()));
    EXPECT_EQ(e.TakeFrames().size(), 1u);
}

// Differences are taken modulo 0x10000. From 0xFFF0 to 0x0010 is 0x20 ticks, which counts as
// later; the other way is 0xFFE0, more than half the range, which counts as earlier.
TEST(BcspScheduler, TimeComparisonUsesTheMask) {
    TestEngine engine({.timeMask = 0xFFFF});
    EXPECT_TRUE(AtOrAfter(engine.state(), 0x0010, 0xFFF0));
    EXPECT_FALSE(AtOrAfter(engine.state(), 0xFFF0, 0x0010));
}

TEST(BcspScheduler, TimerFiresAcrossTheMaskWrap) {
    // With a 16-bit clock, SYNC armed at 0x1FF00 is due at (0x1FF00 + 300) & 0xFFFF = 0x002C.
    EngineOptions options;
    options.timeMask = 0xFFFF;
    // The start time is above the mask on purpose, as a host may pass a wider clock than the
    // engine compares.
    SingleEngine e(options, 0x1FF00);
    e.Step();
    EXPECT_EQ(e.TakeFrames().size(), 1u);
    // The 300 ms wait is split into 240 and 60, to check both that SYNC is not repeated early and
    // that it is repeated on time.
    e.Advance(0xF0);  // 0x1FFF0: not due yet
    EXPECT_TRUE(e.TakeFrames().empty());
    e.Advance(0x3C);  // 0x2002C
    const auto frames = e.TakeFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].fields.payload, kSync);
}

TEST(BcspScheduler, ChannelsOpenOnceAndOnlyForTheHost) {
    TestEngine engine;
    BcspChannel handle{};
    EXPECT_EQ(BcspOpenChannel(&handle, engine.get(), 5, 1, 0), 1);
    EXPECT_EQ(handle.channel, 5);
    // Recognisable values that are compared but not dereferenced; they show that a refused open
    // leaves the caller's handle as it was.
    BcspChannel untouched{reinterpret_cast<_Uartlink*>(0x1234), 99};
    EXPECT_EQ(BcspOpenChannel(&untouched, engine.get(), 5, 0, 1), 0);
    EXPECT_EQ(untouched.engine, reinterpret_cast<_Uartlink*>(0x1234));
    EXPECT_EQ(untouched.channel, 99);
    // Channels 0 and 1 belong to the protocol itself, for acknowledgements and link setup, while
    // 16 and 200 do not fit the 4-bit channel field.
    for (uint8_t reserved : {0, 1, 16, 200}) {
        SCOPED_TRACE(int{reserved});
        EXPECT_EQ(BcspOpenChannel(&untouched, engine.get(), reserved, 1, 0), 0);
    }
    EXPECT_FALSE(engine.env().lockMisused);
}

// The length field has 12 bits, so 4095 is the largest payload. A refused send shows as zero
// posts.
TEST(BcspScheduler, SendLongerThanTheLengthFieldIsRefused) {
    SingleEngine e;
    e.EstablishLink();
    const BcspChannel ch5 = e.engine().Open(5, true);
    Traffic& traffic = e.traffic();
    EXPECT_EQ(traffic.Send(ch5, Bytes(4096))->posts, 0);
    EXPECT_EQ(traffic.Send(ch5, Bytes(4095))->posts, 1);
}

TEST(BcspScheduler, RequestFromAnotherThreadWakesThePump) {
    SingleEngine e;
    e.EstablishLink();
    const BcspChannel ch5 = e.engine().Open(5, true);
    std::mutex m;
    std::condition_variable cv;
    bool woken = false;
    e.engine().env().onWake = [&] {
        std::lock_guard<std::mutex> guard(m);
        woken = true;
        cv.notify_one();
    };
    // With a task still ready the pump would have no reason to sleep, and the wake-up would prove
    // nothing.
    ASSERT_TRUE(BcspAllTasksBlocked(e.engine().get()));
    Traffic& traffic = e.traffic();
    std::thread poster([&] { traffic.Send(ch5, {1, 2, 3}); });
    {
        // The pump sleeps until the engine's wake slot is called.
        std::unique_lock<std::mutex> lock(m);
        // The predicate covers a wake that comes before the wait begins, as well as spurious
        // returns.
        cv.wait(lock, [&] { return woken; });
    }
    // The wake may come while Send is still running, so the thread must finish before this one
    // uses the traffic object again.
    poster.join();
    e.Step();
    const auto frames = e.TakeFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (FrameFields{.reliable = true, .channel = 5, .payload = {1, 2, 3}}));
    EXPECT_FALSE(e.engine().env().lockMisused);
}

}  // namespace
}  // namespace bcsp::testing
