// The SCO PCM channel: the path's operations and the wait for its events.
#include <corvex.h>

#include "stackgate_harness.h"

namespace sgtest {
namespace {

// Tests the SCO PCM requests of IOCTL_HGW_SCO_PCM: opening a path, its operations, closing it, and
// waiting for its events. The caller picks the key that names the path, and open, wait and close
// must all use the same one. An open creates the waiter that a later wait looks up; events fired
// by the stack, or a close on another thread, end that wait. The wait's outcome is told by the
// reply's message number as well as its status.
constexpr DWORD kKey = 0x5C0;

class StackgateScoPcm : public StackgateTest {
protected:
    static void OpenPath(HANDLE h) {
        Frame f(HGW_SCO_OPEN, kKey);
        f.U32(20, 8000);
        DWORD returned = 0;
        ASSERT_TRUE(f.Call(h, IOCTL_HGW_SCO_PCM, &returned));
        EXPECT_EQ(f.Message(), 705u);
        EXPECT_EQ(f.Status(), 0u);
        EXPECT_EQ(returned, 20u);
    }
    // Blocks until an event comes or the wait fails, so the caller fires the event first or has
    // another thread end the wait.
    static Frame Wait(HANDLE h, DWORD key = kKey) {
        Frame f(HGW_SCO_WAIT, key);
        EXPECT_TRUE(f.Call(h, IOCTL_HGW_SCO_PCM));
        return f;
    }
};

TEST_F(StackgateScoPcm, OperationsAnswerInPlace) {
    HANDLE h = Open();
    OpenPath(h);
    auto calls = Stack().Calls();
    EXPECT_EQ(calls.back().op, "IScoPcm::Open");
    EXPECT_EQ(calls.back().args[0], 8000u);
    // The reply numbers are written out, so a change in the numbering would be noticed.
    struct Case {
        DWORD message;
        const char* op;
        DWORD reply;
    };
    constexpr Case kCases[] = {
        {HGW_SCO_OP3, "IScoPcm::Op3", 709},
        {HGW_SCO_OP4, "IScoPcm::Op4", 711},
        {HGW_SCO_OP5, "IScoPcm::Op5", 713},
        {HGW_SCO_OP6, "IScoPcm::Op6", 715},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.op);
        Frame f(c.message, kKey);
        f.U32(20, 33);
        ASSERT_TRUE(f.Call(h, IOCTL_HGW_SCO_PCM));
        EXPECT_EQ(f.Message(), c.reply);
        EXPECT_EQ(f.Status(), 0u);
        EXPECT_EQ(f.Length(), 0u);
        EXPECT_EQ(Stack().Calls().back().op, c.op);
    }
    Frame close(HGW_SCO_CLOSE, kKey);
    ASSERT_TRUE(close.Call(h, IOCTL_HGW_SCO_PCM));
    EXPECT_EQ(close.Message(), 707u);
    EXPECT_EQ(close.Status(), 0u);
    EXPECT_EQ(CountCalls("ReleaseScoPcmInterface"), 1u);
}

TEST_F(StackgateScoPcm, TheWaitAnswersWhichEventCame) {
    HANDLE h = Open();
    OpenPath(h);
    // Event 2 is answered with 716 and event 3 with 717. Each is fired before its wait, so the
    // wait finds it already set.
    ASSERT_EQ(Stack().FireScoPcm(2), 0u);
    Frame first = Wait(h);
    EXPECT_EQ(first.Message(), 716u);
    EXPECT_EQ(first.Status(), 0u);
    ASSERT_EQ(Stack().FireScoPcm(3), 0u);
    // The second pass fires nothing new: it would block if the first wait had reset the event.
    for (int i = 0; i < 2; ++i) {
        Frame second = Wait(h);
        EXPECT_EQ(second.Message(), 717u) << "the second event stays set";
        EXPECT_EQ(second.Status(), 0u);
    }
}

TEST_F(StackgateScoPcm, TheWaitEndsAtOnceWithoutAWaiterOrAStack) {
    HANDLE h = Open();
    OpenPath(h);
    // The path is open and the stack is up, so only the wrong key can end this wait.
    Frame unknown = Wait(h, kKey + 1);
    EXPECT_EQ(unknown.Message(), 720u);
    EXPECT_EQ(unknown.Status(), static_cast<DWORD>(HGW_SCO_WAIT_FAILED));
    Stack().Stop();
    // Here the key is right, and it is the stopped stack that ends the wait.
    Frame stopped = Wait(h);
    EXPECT_EQ(stopped.Message(), 720u);
    EXPECT_EQ(stopped.Status(), static_cast<DWORD>(HGW_SCO_WAIT_FAILED));
    Stack().Start();
}

TEST_F(StackgateScoPcm, ACloseOnAnotherThreadEndsTheWaitThroughTheStack) {
    HANDLE h = Open();
    OpenPath(h);
    Frame result(0);
    ClientThread waiter([&] { result = Wait(h); });
    Frame close(HGW_SCO_CLOSE, kKey);
    ASSERT_TRUE(close.Call(h, IOCTL_HGW_SCO_PCM));
    EXPECT_EQ(close.Status(), 0u);
    // result is assigned on the waiter thread, so it is read only after the join.
    ASSERT_TRUE(waiter.Join());
    // Waiting, it ends when the stack's close calls the sink's third
    // operation; started later, it finds no waiter or no interface.
    EXPECT_TRUE(result.Message() == 717u || result.Message() == 720u || result.Message() == 719u) << result.Message();
}

}  // namespace
}  // namespace sgtest
