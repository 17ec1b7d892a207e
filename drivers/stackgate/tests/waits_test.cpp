// Requests that block: ended by the caller's cancel event, by the stack's
// stop, and by the handle's close on another thread of the caller.
#include <corvex.h>

#include <atomic>
#include <memory>

#include "host_testing/device.h"
#include "stackgate_harness.h"

namespace sgtest {
namespace {

// Starts blocking requests on client threads and checks how each one ends: by the cancel event, a
// stack stop, a handle close, an arriving message or a driver unload. A test prepares a Pending,
// starts the wait, triggers the end from its own thread, joins, and only then reads the results.
// The start helpers return when the request is about to be made, not when it is blocked, so the
// trigger may come before, during or after its arrival in the driver. The expected results allow
// for each of these orders.
class StackgateWaits : public StackgateTest {
protected:
    void SetUp() override {
        StackgateTest::SetUp();
        // Manual reset, so it stays set: a wait that reaches the driver only after SetEvent still
        // ends.
        cancel_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override {
        CloseHandle(cancel_);
        StackgateTest::TearDown();
    }
    HANDLE cancel_ = nullptr;  // the BTV_WAIT requests' cancel event

    // A handle with a connected Btv user.
    HANDLE Connected() {
        HANDLE h = Open();
        EXPECT_EQ(BtvConnect(h).Status(), 0u);
        return h;
    }

    // Runs a request on a client thread; `calling` turns true just before
    // the request is made.
    struct Pending {
        std::atomic<bool> calling{false};
        // Only the flag above is atomic. The client thread writes these plain fields, so they may
        // be read only after Join has returned true.
        BOOL ok = FALSE;
        DWORD error = 0;
        BtvResult btv;
        // A placeholder with message 0; tests for framed requests assign the real frame before
        // starting the thread.
        Frame frame{0};
    };

    static BtvResult BtvWait(HANDLE h, HANDLE cancel) {
        BtvMessage wait;
        wait.m_dwType = BTV_WAIT;
        // The event travels as a 32-bit value inside the record. The reply buffer of 100 bytes
        // leaves room for the 93-byte record.
        wait.m_dwValue = HandleToUlong(cancel);
        return BtvCall(h, wait, 100);
    }

    // Starts a BTV_WAIT on a client thread; returns once it is being made.
    std::unique_ptr<ClientThread> StartBtvWait(HANDLE h, Pending& p) {
        // Holds p by reference, so p must outlive the thread. Tests declare the Pending first; the
        // thread is then destroyed first, and its destructor waits.
        auto thread = std::make_unique<ClientThread>([&p, h, cancel = cancel_] {
            p.calling = true;
            p.btv = BtvWait(h, cancel);
        });
        EXPECT_TRUE(host_testing::WaitUntil([&] { return p.calling.load(); }));
        return thread;
    }

    // Starts p.frame's request on a client thread; returns once it is being made.
    std::unique_ptr<ClientThread> StartFramedWait(HANDLE h, DWORD code, Pending& p) {
        auto thread = std::make_unique<ClientThread>([&p, h, code] {
            p.calling = true;
            p.ok = p.frame.Call(h, code);
            // Read on the thread that made the call, since the last error is kept per thread.
            p.error = GetLastError();
        });
        EXPECT_TRUE(host_testing::WaitUntil([&] { return p.calling.load(); }));
        return thread;
    }
};

TEST_F(StackgateWaits, BtvWaitEndsWhenTheCallersEventIsSet) {
    HANDLE h = Connected();
    Pending p;
    auto waiter = StartBtvWait(h, p);
    SetEvent(cancel_);
    ASSERT_TRUE(waiter->Join());
    ASSERT_TRUE(p.btv.ok);
    EXPECT_EQ(p.btv.Status(), static_cast<DWORD>(CORVEX_ERR_CANCELLED)) << "the stack's own result";
    EXPECT_EQ(p.btv.Type(), 0u);
    EXPECT_EQ(p.btv.returned, 93u);
}

TEST_F(StackgateWaits, BtvWaitEndsWhenTheStackStops) {
    HANDLE h = Connected();
    Pending p;
    auto waiter = StartBtvWait(h, p);
    Stack().Stop();
    ASSERT_TRUE(waiter->Join());
    ASSERT_TRUE(p.btv.ok);
    EXPECT_EQ(p.btv.Status(), static_cast<DWORD>(CORVEX_ERR_STACK_DOWN));
    // Restarted only after the join, because the waiter may reach the driver late and must still
    // find the stack stopped.
    Stack().Start();
}

TEST_F(StackgateWaits, ThePortDriversWriterSendsWhileItsReaderWaits) {
    HANDLE h = Connected();
    Pending p;
    auto reader = StartBtvWait(h, p);
    BtvMessage data;
    const BYTE bytes[3] = {1, 2, 3};
    data.SetPayload(bytes, 3);
    // Uses the same handle as the pending wait, so this would hang if the driver let one request
    // at a time through on a handle.
    BtvResult sent = BtvCall(h, data, 100);
    ASSERT_TRUE(sent.ok);
    EXPECT_EQ(sent.Status(), 0u);
    EXPECT_EQ(sent.Aux(), 3u);
    const BYTE lines[6] = {};
    // A single byte, 7, arrives and ends the wait with success. The wait only announces the
    // message: BTV_RECEIVE then fetches it, with its data right after the 93-byte record.
    ASSERT_EQ(Stack().QueueBtv(NewestHandle(CORVEX_INTERFACE_BTV), BTV_DATA, {7}, lines), 0u);
    ASSERT_TRUE(reader->Join());
    EXPECT_EQ(p.btv.Status(), 0u) << "a message is held";
    EXPECT_EQ(BtvCallType(h, BTV_RECEIVE).out[93], 7);
}

// The close can come before the request reaches the driver, while it runs
// up to the wait, or while it waits: each ends it, and nothing it uses is
// freed under it.
void ExpectEndedByClose(const BOOL ok, const DWORD error, const DWORD status, const DWORD ended) {
    // A call that got through may report the wait's own end, or one of the statuses allowed when
    // the close came first. A call that came too late fails outright with an invalid handle.
    if (ok) {
        EXPECT_TRUE(status == ended || status == HGW_CLIENT_NO_BTV_USER || status == HGW_L2C_NO_WAITER ||
                    status == HGW_SCO_WAIT_FAILED)
            << status;
    } else {
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
}

TEST_F(StackgateWaits, BtvWaitEndsWhenAnotherThreadClosesTheHandle) {
    HANDLE h = Connected();
    Pending p;
    auto waiter = StartBtvWait(h, p);
    Close(h);
    ASSERT_TRUE(waiter->Join());
    // A failed call leaves no reply to decode, so 0 stands in for the status, which is then not
    // looked at.
    ExpectEndedByClose(p.btv.ok, p.btv.error, p.btv.ok ? p.btv.Status() : 0, CORVEX_ERR_INVALID_HANDLE);
    // Exactly one release: the closing thread and the ending wait must not both give the interface
    // back.
    EXPECT_EQ(CountCalls("ReleaseBtvInterface"), 1u);
    EXPECT_TRUE(Stack().Handles(CORVEX_INTERFACE_BTV).empty());
}

TEST_F(StackgateWaits, L2capWaitEndsOnStopAndOnClose) {
    for (bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "close" : "stop");
        HANDLE h = Open();
        Frame reg(HGW_L2C_REGISTER);
        reg.U16(20, 0x1001);
        ASSERT_TRUE(reg.Call(h, IOCTL_HGW_L2C));
        ASSERT_EQ(reg.Status(), 0u);
        Pending p;
        // Unlike the SDP requests, this one names its registration in the frame's handle field,
        // taken from the register reply.
        p.frame = Frame(HGW_L2C_WAIT_EVENT, reg.Handle(), 256);
        auto waiter = StartFramedWait(h, IOCTL_HGW_L2C, p);
        if (byClose)
            Close(h);
        else
            Stack().Stop();
        ASSERT_TRUE(waiter->Join());
        if (byClose) {
            ExpectEndedByClose(p.ok, p.error, p.frame.Status(), HGW_L2C_WAIT_ENDED);
        } else {
            ASSERT_TRUE(p.ok);
            EXPECT_EQ(p.frame.Message(), 340u);
            EXPECT_EQ(p.frame.Status(), static_cast<DWORD>(HGW_L2C_WAIT_ENDED));
            // Brings the stack back for the closing pass, which registers again on a new handle.
            Stack().Start();
            Close(h);
        }
    }
}

TEST_F(StackgateWaits, ScoPcmWaitEndsOnStopAndOnClose) {
    for (bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "close" : "stop");
        HANDLE h = Open();
        Frame open(HGW_SCO_OPEN, 0x5C0);
        open.U32(20, 0);
        ASSERT_TRUE(open.Call(h, IOCTL_HGW_SCO_PCM));
        ASSERT_EQ(open.Status(), 0u);
        Pending p;
        // Carries the same handle value, 0x5C0, as the open request, which ties the wait to that
        // opened channel.
        p.frame = Frame(HGW_SCO_WAIT, 0x5C0, 64);
        auto waiter = StartFramedWait(h, IOCTL_HGW_SCO_PCM, p);
        if (byClose)
            Close(h);
        else
            Stack().Stop();
        ASSERT_TRUE(waiter->Join());
        // Stop and close share one status here, so the branch follows the call's result; only a
        // close may make the call itself fail.
        if (p.ok) {
            EXPECT_EQ(p.frame.Message(), 720u);
            EXPECT_EQ(p.frame.Status(), static_cast<DWORD>(HGW_SCO_WAIT_FAILED));
        } else {
            EXPECT_TRUE(byClose);
            EXPECT_EQ(p.error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
        }
        if (!byClose) {
            Stack().Start();
            Close(h);
        }
    }
}

TEST_F(StackgateWaits, UnloadingTheDriverEndsEveryWait) {
    HANDLE btv = Connected(), l2c = Open();
    Frame reg(HGW_L2C_REGISTER);
    reg.U16(20, 0x1001);
    ASSERT_TRUE(reg.Call(l2c, IOCTL_HGW_L2C));
    Pending a, b;
    b.frame = Frame(HGW_L2C_WAIT_EVENT, reg.Handle(), 256);
    auto first = StartBtvWait(btv, a);
    auto second = StartFramedWait(l2c, IOCTL_HGW_L2C, b);
    EXPECT_TRUE(DeactivateDevice(device_));
    // Keeps TearDown from unloading the driver twice. Both device handles are still listed as open
    // and are closed there, after the unload.
    device_ = nullptr;
    // How the two requests ended is left open; what counts is that both threads return and no
    // registration remains.
    ASSERT_TRUE(first->Join());
    ASSERT_TRUE(second->Join());
    EXPECT_TRUE(Stack().Handles(CORVEX_INTERFACE_BTV).empty());
    EXPECT_TRUE(Stack().Handles(CORVEX_INTERFACE_L2C).empty());
}

TEST_F(StackgateWaits, OneClientsWaitDoesNotHoldUpAnother) {
    HANDLE waiting = Connected(), working = Open();
    Pending p;
    auto waiter = StartBtvWait(waiting, p);
    Frame reg(HGW_HCI_REGISTER);
    reg.U32(20, 0);
    ASSERT_TRUE(reg.Call(working, IOCTL_HGW_HCI));
    EXPECT_EQ(reg.Status(), 0u);
    Frame op(HGW_HCI_OP5, reg.Handle());
    op.U32(20, 1).U32(24, 2);
    ASSERT_TRUE(op.Call(working, IOCTL_HGW_HCI));
    EXPECT_EQ(op.Status(), 0u);
    // Set only after the other client's requests have completed, so the cancelled status below
    // shows that nothing had ended the wait earlier.
    SetEvent(cancel_);
    ASSERT_TRUE(waiter->Join());
    EXPECT_EQ(p.btv.Status(), static_cast<DWORD>(CORVEX_ERR_CANCELLED));
}

}  // namespace
}  // namespace sgtest
