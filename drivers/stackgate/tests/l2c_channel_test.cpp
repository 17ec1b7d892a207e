// The L2CAP channel: primitives, indications collected through 340, and
// the waiters' life time.
#include <corvex.h>

#include <atomic>

#include "host_testing/device.h"
#include "stackgate_harness.h"

namespace sgtest {
namespace {

// Drives the L2CAP requests of IOCTL_HGW_L2C through a real DeviceIoControl and checks both sides:
// the reply frame, and the calls the controllable stack recorded. A test opens the device,
// registers for a handle and puts that handle in its later frames. For indications the order
// matters: callbacks are installed, the stack fires an indication, and a 340 request collects the
// resulting 200-byte record from a separate output buffer. Firing does not wait for the callback,
// so a test that depends on callbacks having finished fences first. The driver's share of the
// stack interface is checked by counting its get and release calls.
class StackgateL2c : public StackgateTest {
protected:
    // 300 on a handle: the stack's L2CAP handle.
    static DWORD Register(HANDLE h, WORD psm = 0x1001) {
        // The PSM travels at 20, but the new handle comes back in the header's handle field, not
        // in the payload.
        Frame f(HGW_L2C_REGISTER);
        f.U16(20, psm);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value. After a failure the caller still goes on with whatever handle the
        // frame holds.
        EXPECT_TRUE(f.Call(h, IOCTL_HGW_L2C));
        EXPECT_EQ(f.Message(), 301u);
        EXPECT_EQ(f.Status(), 0u);
        return f.Handle();
    }
    static Frame Request(DWORD message, DWORD handle) { return Frame(message, handle); }
    // 304 for every indication kind.
    static void InstallCallbacks(HANDLE h, DWORD handle) {
        // Each request names one kind in the word at 22, so four requests are needed. The same
        // numbers, 1 to 4, come back as byte 0 of the event records.
        for (WORD kind = 1; kind <= 4; ++kind) {
            Frame f(HGW_L2C_INSTALL_CALLBACK, handle);
            f.U16(22, kind);
            // A failed ASSERT leaves only this helper, not the test that called it.
            ASSERT_TRUE(f.Call(h, IOCTL_HGW_L2C));
            EXPECT_EQ(f.Status(), 0u);
            EXPECT_EQ(f.Length(), 2u);
        }
    }
    // Every callback fired so far has run: a spare handle's unregistration
    // waits for the interface's callbacks.
    static void FenceCallbacks(HANDLE h) {
        // The spare handle is registered and dropped again, so the caller's own registrations are
        // unchanged. Both calls do land in the stack's record, which matters to a test that
        // inspects the calls after a fence.
        Frame un(HGW_L2C_UNREGISTER, Register(h, 0x0F0F));
        ASSERT_TRUE(un.Call(h, IOCTL_HGW_L2C));
    }
    // 340 into a separate output buffer.
    static BOOL WaitEvent(HANDLE h, DWORD handle, Frame* in, Bytes* out, DWORD* returned) {
        *in = Frame(HGW_L2C_WAIT_EVENT, handle, 64);
        // The 0xCC fill shows which bytes the driver wrote. At 256 bytes the buffer is longer than
        // the 200-byte record, so a write past the record's end would show too.
        out->assign(256, 0xCC);
        // The two results arrive in different places: message and status are read from the request
        // in `in`, the event record from `out`.
        return DeviceIoControl(h, IOCTL_HGW_L2C, in->data(), 64, out->data(), 256, returned, nullptr);
    }
};

TEST_F(StackgateL2c, RegisterAndUnregister) {
    HANDLE h = Open();
    DWORD handle = Register(h, 0x1003);
    // The handle given to the caller is the stack's own value, with no translation in between.
    EXPECT_EQ(Stack().Handles(CORVEX_INTERFACE_L2C), std::vector<DWORD>{handle});
    auto calls = Stack().Calls();
    // Registering the first handle takes two calls into the stack: the interface has to be got
    // before Register can be called on it.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].op, "IL2c::Register");
    EXPECT_EQ(calls[1].args[0], 0x1003u);

    Frame un(HGW_L2C_UNREGISTER, handle);
    DWORD returned = 0;
    ASSERT_TRUE(un.Call(h, IOCTL_HGW_L2C, &returned));
    EXPECT_EQ(un.Message(), 303u);
    EXPECT_EQ(un.Status(), 0u);
    // 20 bytes is the bare frame header, so this reply has no payload.
    EXPECT_EQ(returned, 20u);
    EXPECT_EQ(CountCalls("ReleaseL2cInterface"), 1u);
}

TEST_F(StackgateL2c, TwoOpensShareTheInterfaceUntilTheLastCloses) {
    HANDLE h = Open();
    // The second registration takes another acquire on the interface already held, so the stack is
    // asked for it only once.
    DWORD a = Register(h), b = Register(h);
    EXPECT_EQ(CountCalls("GetL2cInterface"), 1u);
    Frame un(HGW_L2C_UNREGISTER, a);
    ASSERT_TRUE(un.Call(h, IOCTL_HGW_L2C));
    EXPECT_EQ(CountCalls("ReleaseL2cInterface"), 0u) << "one acquire remains";
    // A request on b after a has gone shows that the interface still works, not merely that no
    // release was counted.
    Frame disconnect(HGW_L2C_DISCONNECT_REQ, b);
    disconnect.U16(20, 0x40);
    ASSERT_TRUE(disconnect.Call(h, IOCTL_HGW_L2C));
    EXPECT_EQ(disconnect.Status(), 0u);
    // b is never unregistered, so its acquire is dropped by closing the device, and that is the
    // one that releases the interface.
    Close(h);
    EXPECT_EQ(CountCalls("ReleaseL2cInterface"), 1u);
}

TEST_F(StackgateL2c, WaitWithoutARegisteredHandle) {
    HANDLE h = Open();
    // The first pass has no registration at all. The second has one, but under a handle other than
    // the 0x4242 waited for. Both must give the same answer without blocking.
    for (bool registered : {false, true}) {
        SCOPED_TRACE(registered);
        if (registered) Register(h);
        Frame in(0, 0);
        Bytes out;
        DWORD returned = 0;
        Frame wait(HGW_L2C_WAIT_EVENT, 0x4242, 64);
        wait.U32(20, 0x11).U32(24, 0x22);  // a request with 8 payload bytes
        out.assign(256, 0xCC);
        // The call is made directly because WaitEvent builds a request without payload, and here
        // the payload has to be seen surviving: 20 header bytes + 8 = 28 returned.
        ASSERT_TRUE(DeviceIoControl(h, IOCTL_HGW_L2C, wait.data(), 64, out.data(), 256, &returned, nullptr));
        EXPECT_EQ(wait.Message(), 340u) << "the message number stays";
        EXPECT_EQ(wait.Status(), static_cast<DWORD>(HGW_L2C_NO_WAITER));
        EXPECT_EQ(wait.Length(), 8u);
        EXPECT_EQ(returned, 28u) << "the request's size";
        EXPECT_EQ(out, Bytes(256, 0xCC));
    }
}

TEST_F(StackgateL2c, IndicationsBecomeEventRecords) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    InstallCallbacks(h, handle);
    // The flow bytes run from 1 to 28, all different, so a shifted or truncated copy cannot match.
    BYTE flow[28];
    for (int i = 0; i < 28; ++i) flow[i] = static_cast<BYTE>(i + 1);
    // Without a flow specification its 28 bytes are filled with 0xFF instead of being left out, so
    // the configure record keeps its length of 34: 2 + 2 + 2 + 28.
    Bytes ffff(28, 0xFF);

    struct Case {
        const char* name;
        stack_control::L2cIndication indication;
        Bytes record;  // from byte 0: kind, count, status, (12) 0, length, parameters
    };
    // Builds the 20-byte head: kind at 0, count at 4, status at 8, zero at 12, length at 16. The
    // count is of parameters, not bytes: a connect has 4 (CID, PSM, identifier, address) in 2 + 2
    // + 1 + 6 = 11 bytes.
    auto head = [](BYTE kind, BYTE count, BYTE length) {
        return Bytes{kind, 0, 0, 0, count, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, length, 0, 0, 0};
    };
    std::vector<Case> cases;
    {
        stack_control::L2cIndication ind;
        ind.kind = L2C_IND_CONNECT;
        ind.cid = 0x0040;
        ind.psm = 0x1001;
        ind.identifier = 7;
        ind.lap = 0x012345;
        ind.uap = 0x5B;
        ind.nap = 0x0002;
        Bytes r = head(1, 4, 11);
        // Parameters are packed without padding, low byte first: PSM 0x1001 is 01 10, and LAP
        // 0x012345 is 45 23 01, followed by the UAP 5B and the NAP 02 00.
        for (BYTE b : {0x40, 0x00, 0x01, 0x10, 0x07, 0x45, 0x23, 0x01, 0x5B, 0x02, 0x00}) r.push_back(b);
        cases.push_back({"connect", ind, r});
    }
    for (bool withFlow : {false, true}) {
        stack_control::L2cIndication ind;
        ind.kind = L2C_IND_CONFIGURE;
        ind.cid = 0x0041;
        ind.mtu = 672;
        ind.flushTimeout = 0xFFFF;
        ind.hasFlow = withFlow;
        // The flow bytes are set in both passes, so the pass without flow proves that hasFlow
        // decides and not the contents.
        memcpy(ind.flow, flow, 28);
        Bytes r = head(2, 4, 34);
        // The MTU 672 is 0x02A0, hence A0 02.
        for (BYTE b : {0x41, 0x00, 0xA0, 0x02, 0xFF, 0xFF}) r.push_back(b);
        if (withFlow)
            r.insert(r.end(), flow, flow + 28);
        else
            r.insert(r.end(), ffff.begin(), ffff.end());
        cases.push_back({withFlow ? "configure with flow" : "configure without flow", ind, r});
    }
    {
        stack_control::L2cIndication ind;
        ind.kind = L2C_IND_DISCONNECT;
        ind.cid = 0x0042;
        Bytes r = head(3, 1, 2);
        r.push_back(0x42);
        r.push_back(0x00);
        cases.push_back({"disconnect", ind, r});
    }
    {
        stack_control::L2cIndication ind;
        ind.kind = L2C_IND_QOS_VIOLATION;
        ind.lap = 0xABCDEF;
        ind.uap = 0x12;
        ind.nap = 0x3456;
        // A QoS violation names no channel: its one parameter is the 6-byte device address.
        Bytes r = head(4, 1, 6);
        for (BYTE b : {0xEF, 0xCD, 0xAB, 0x12, 0x56, 0x34}) r.push_back(b);
        cases.push_back({"QoS violation", ind, r});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One indication is fired and collected per pass, so none can overwrite another. No fence
        // is needed, because the wait itself lasts until the callback has delivered the record.
        ASSERT_EQ(Stack().FireL2c(handle, c.indication), 0u);
        Frame in(0, 0);
        Bytes out;
        // Starting from 5 makes the 0 below prove that the call wrote the value.
        DWORD returned = 5;
        ASSERT_TRUE(WaitEvent(h, handle, &in, &out, &returned));
        EXPECT_EQ(returned, 0u) << "the record is read from the buffer";
        Bytes expected = c.record;
        // The rest of the record must be zeroed. A connect fills 20 + 11 = 31 bytes, so the 169 up
        // to byte 200 are expected to be 0.
        expected.resize(200, 0);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 200), expected);
        EXPECT_EQ(out[200], 0xCC) << "200 bytes exactly";
        EXPECT_EQ(in.Message(), 340u) << "the request is left alone";
    }
}

TEST_F(StackgateL2c, OnlyTheNewestIndicationIsKept) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    InstallCallbacks(h, handle);
    // Both indications are fired with no wait between them, so the waiter has to deal with the
    // second while the first is uncollected.
    for (WORD cid : {0x0050, 0x0051}) {
        stack_control::L2cIndication ind;
        ind.kind = L2C_IND_DISCONNECT;
        ind.cid = cid;
        ASSERT_EQ(Stack().FireL2c(handle, ind), 0u);
    }
    // Without the fence the wait could run between the two callbacks and correctly return 0x0050,
    // which would fail the test.
    FenceCallbacks(h);
    Frame in(0, 0);
    Bytes out;
    DWORD returned = 0;
    ASSERT_TRUE(WaitEvent(h, handle, &in, &out, &returned));
    // Byte 20 is the first byte after the head, where a disconnect record has its CID.
    EXPECT_EQ(HgwLoad16(&out[20]), 0x0051) << "the second overwrote the first";
}

TEST_F(StackgateL2c, AnIndicationAfterUnregisterReachesNoWaiter) {
    HANDLE h = Open();
    DWORD keep = Register(h);  // keeps the interface and its callback thread
    DWORD handle = Register(h);
    InstallCallbacks(h, handle);
    stack_control::L2cIndication ind;
    ind.kind = L2C_IND_DISCONNECT;
    ind.cid = 1;
    // Twenty in a row make it likely that callbacks are still outstanding when the unregister
    // arrives. The results are not checked, since only the state afterwards matters.
    for (int i = 0; i < 20; ++i) Stack().FireL2c(handle, ind);
    Frame un(HGW_L2C_UNREGISTER, handle);
    ASSERT_TRUE(un.Call(h, IOCTL_HGW_L2C));
    EXPECT_EQ(un.Status(), 0u);
    // Any callback still to run for the dropped handle has finished after this, so the wait below
    // also covers a late callback that might have revived the waiter.
    FenceCallbacks(h);
    Frame in(0, 0);
    Bytes out;
    DWORD returned = 0;
    ASSERT_TRUE(WaitEvent(h, handle, &in, &out, &returned));
    // An event that was already pending went with the waiter: the wait reports that there is none
    // instead of handing out an old record.
    EXPECT_EQ(in.Status(), static_cast<DWORD>(HGW_L2C_NO_WAITER));
    EXPECT_NE(keep, 0u);
}

TEST_F(StackgateL2c, PrimitivesPassTheirFieldsAndAnswerInPlace) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    Stack().ClearCalls();

    Frame connect(HGW_L2C_CONNECT_REQ, handle);
    // The address takes 6 bytes, LAP 3, UAP 1 and NAP 2, so it fills 22 to 27.
    connect.U16(20, 0x0003).Address(22, 0x012345, 0x5B, 0x0002);
    DWORD returned = 0;
    ASSERT_TRUE(connect.Call(h, IOCTL_HGW_L2C, &returned));
    EXPECT_EQ(connect.Message(), 307u);
    EXPECT_EQ(connect.Length(), 6u);
    EXPECT_EQ(returned, 26u);
    // The reply puts the CID where the request had its PSM, so a value other than 0 could also be
    // the old 3. Comparing it with the last recorded argument below settles that.
    EXPECT_NE(connect.W(20), 0) << "the new CID";
    auto calls = Stack().Calls();
    EXPECT_EQ(calls.back().args, (std::vector<ULONG_PTR>{handle, 3, 0x012345, 0x5B, 0x0002, connect.W(20)}));

    // ConnectRsp: a byte identifier puts the words after it off alignment.
    Frame rsp(HGW_L2C_CONNECT_RSP, handle);
    // The address fills 20 to 25 and the identifier byte 26, so the words start at 27, 29 and 31.
    rsp.Address(20, 1, 2, 3).U8(26, 0x09).U16(27, 0x0044).U16(29, 0x0001).U16(31, 0x0002);
    ASSERT_TRUE(rsp.Call(h, IOCTL_HGW_L2C, &returned));
    EXPECT_EQ(rsp.Message(), 309u);
    EXPECT_EQ(returned, 22u);
    calls = Stack().Calls();
    // The stack takes the fields in another order than the request: identifier, the three words,
    // then the address. The 1, 2 in the middle are the words at 29 and 31; the final 1, 2, 3 are
    // the address.
    EXPECT_EQ(calls.back().args, (std::vector<ULONG_PTR>{handle, 9, 0x44, 1, 2, 1, 2, 3}));

    // ConfigReq: out values result, MTU, link time-out, flush time-out.
    Frame config(HGW_L2C_CONFIG_REQ, handle);
    // The flow specification fills 24 to 51. Only its first word is set here, and the two
    // time-outs follow at 52 and 54.
    config.U16(20, 0x0044).U16(22, 672).U32(24, 0).U16(52, 100).U16(54, 200);
    ASSERT_TRUE(config.Call(h, IOCTL_HGW_L2C, &returned));
    EXPECT_EQ(config.Message(), 311u);
    EXPECT_EQ(returned, 28u);
    // 672 returns as A0 02. The time-outs change places on the way: the 200 sent at 54 returns at
    // 24, and the 100 sent at 52 returns at 26.
    EXPECT_EQ(config.Range(20, 8), (Bytes{0, 0, 0xA0, 0x02, 200, 0, 100, 0}));

    Frame write(HGW_L2C_DATA_WRITE, handle);
    write.U16(20, 0x0044).U16(22, 5).Put(24, {1, 2, 3, 4, 5});
    ASSERT_TRUE(write.Call(h, IOCTL_HGW_L2C, &returned));
    EXPECT_EQ(write.Message(), 317u);
    EXPECT_EQ(write.W(20), 5) << "count";
    // The reply is the header and 4 bytes; the written data is not counted in it.
    EXPECT_EQ(returned, 24u);
    EXPECT_EQ(Stack().Calls().back().bytes, (Bytes{1, 2, 3, 4, 5}));
}

TEST_F(StackgateL2c, AFlowSpecificationIsPassedWhenItsFirstWordIsZero) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    struct Case {
        DWORD message;
        DWORD firstWord;
        ULONG_PTR passed;
    };
    // The zero test must cover the whole 32-bit word. 0x01000000 has its only non-zero byte at
    // offset 27, so a test of just the first byte or first 16 bits would take it for zero and pass
    // a flow specification.
    constexpr Case kCases[] = {
        {HGW_L2C_CONFIG_REQ, 0, 1},
        {HGW_L2C_CONFIG_REQ, 1, 0},
        {HGW_L2C_CONFIG_RSP, 0, 1},
        {HGW_L2C_CONFIG_RSP, 0x01000000, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.message << " first word " << c.firstWord);
        Frame f(c.message, handle);
        f.U16(20, 0x40).U16(22, 0).U32(24, c.firstWord).U16(52, 0).U16(54, 0);
        ASSERT_TRUE(f.Call(h, IOCTL_HGW_L2C));
        EXPECT_EQ(f.Status(), 0u);
        auto calls = Stack().Calls();
        // Argument 3 comes after the handle, the CID and the word at 22, in both ConfigReq and
        // ConfigRsp.
        EXPECT_EQ(calls.back().args[3], c.passed) << "whether a flow specification reached the stack";
    }
}

TEST_F(StackgateL2c, DataReadSplitsItsReply) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    // The four bytes stay queued through the empty read that follows; the second read still gets
    // them all.
    ASSERT_EQ(Stack().QueueL2cData(handle, 0x44, {9, 8, 7, 6}), 0u);

    // Asking for nothing: the stack is called without a buffer.
    Frame none(HGW_L2C_DATA_READ, handle);
    none.U16(22, 0x44).U16(24, 0);
    ASSERT_TRUE(none.Call(h, IOCTL_HGW_L2C));
    EXPECT_EQ(none.Message(), 319u);
    EXPECT_EQ(none.Length(), 4u);
    EXPECT_EQ(Stack().Calls().back().args[2], 0u);

    // Separate input and output buffers show how the reply is split: the header goes over the
    // request, the count and data into the output.
    Bytes in(64, 0), out(64, 0xCC);
    HgwStore32(&in[0], HGW_L2C_DATA_READ);
    HgwStore32(&in[12], handle);
    HgwStore16(&in[22], 0x44);
    HgwStore16(&in[24], 10);
    DWORD returned = 0;
    // The output size given is 34, the least that will do for a request of 10 bytes: 24 + 10. The
    // vector is longer so that a write past the data can be seen.
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_HGW_L2C, in.data(), 64, out.data(), 34, &returned, nullptr));
    EXPECT_EQ(HgwLoad32(&in[0]), 319u) << "the frame goes over the request";
    EXPECT_EQ(HgwLoad32(&in[8]), 0u);
    EXPECT_EQ(HgwLoad32(&in[16]), 8u) << "count + 4";
    EXPECT_EQ(returned, 28u) << "count + 24";
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 20), Bytes(20, 0xCC)) << "the output's frame part is not written";
    EXPECT_EQ(Bytes(out.begin() + 20, out.begin() + 28), (Bytes{4, 0, 0, 0, 9, 8, 7, 6}));
    EXPECT_EQ(out[28], 0xCC);

    // An output that cannot hold what is asked for: refused before the read.
    HgwStore32(&in[0], HGW_L2C_DATA_READ);
    Stack().ClearCalls();
    SetLastError(0);
    // 33 is one byte short of 24 + 10. The check goes by the 10 bytes asked for, not by what is
    // queued, and the stack is not called, so a refused read cannot lose data.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_HGW_L2C, in.data(), 64, out.data(), 33, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_TRUE(Stack().Calls().empty());
}

// The primitives with a short fixed reply: each reaches its operation with
// the request's fields and answers over the request with its own number,
// the stack's result as status and the fixed payload.
TEST_F(StackgateL2c, ShortPrimitivesAnswerWithTheirNumberAndFixedLength) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    constexpr DWORD kLap = 0x0A0B0C, kUap = 0x0D, kNap = 0x0E0F;
    struct Case {
        DWORD message;
        const char* op;
        WORD word20;                  // the u16 at 20
        bool address;                 // a device address at 22
        WORD word22;                  // else a u16 at 22 (0: none)
        std::vector<ULONG_PTR> args;  // after the handle
        DWORD length;                 // the reply's payload
    };
    // For ConfigRsp the last expected argument, 0, says that no flow specification was passed.
    const Case kCases[] = {
        {HGW_L2C_CONFIG_RSP, "IL2c::ConfigRsp", 0x41, false, 0x07, {0x41, 0x07, 0}, 2},
        {HGW_L2C_DISCONNECT_REQ, "IL2c::DisconnectReq", 0x42, false, 0, {0x42}, 2},
        {HGW_L2C_GROUP_CREATE, "IL2c::GroupCreate", 0x1005, false, 0, {0x1005}, 2},
        {HGW_L2C_GROUP_CLOSE, "IL2c::GroupClose", 0x43, false, 0, {0x43}, 2},
        {HGW_L2C_GROUP_ADD, "IL2c::GroupAdd", 0x44, true, 0, {0x44, kLap, kUap, kNap}, 2},
        {HGW_L2C_GROUP_REMOVE, "IL2c::GroupRemove", 0x45, true, 0, {0x45, kLap, kUap, kNap}, 2},
        {HGW_L2C_INFO_REQ, "IL2c::InfoReq", 0x0002, true, 0, {0x0002, kLap, kUap, kNap}, 4},
        {HGW_L2C_DISABLE_CLT, "IL2c::DisableCLT", 0x1007, false, 0, {0x1007}, 2},
        {HGW_L2C_ENABLE_CLT, "IL2c::EnableCLT", 0x1009, false, 0, {0x1009}, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.op);
        // Each operation gets a failure value of its own, so a status left over from another case
        // cannot pass for the right one.
        const DWORD failure = 0x4000 + c.message;  // passed through as the status
        Stack().FailCall(c.op, failure, 1);
        // Clearing the recorded calls does not cancel the failure just planned: the status below
        // still shows it.
        Stack().ClearCalls();
        Frame f(c.message, handle, 64);
        f.U16(20, c.word20);
        // The address and the word share offset 22, so a case sets one or the other.
        if (c.address)
            f.Address(22, kLap, kUap, kNap);
        else if (c.word22 != 0)
            f.U16(22, c.word22);
        // A first word of 1 at 24 marks the flow specification as absent.
        if (!c.address) f.U32(24, 1).U16(52, 0);  // ConfigRsp: a flow specification that is not passed
        f.U32(56, 0xFEEDFACE);
        DWORD returned = 0;
        ASSERT_TRUE(f.Call(h, IOCTL_HGW_L2C, &returned));
        EXPECT_EQ(f.Message(), c.message + 1);
        EXPECT_EQ(f.Status(), failure);
        EXPECT_EQ(f.Handle(), handle);
        EXPECT_EQ(f.Length(), c.length);
        EXPECT_EQ(returned, 20 + c.length);
        EXPECT_EQ(f.D(56), 0xFEEDFACEu) << "bytes past the reply keep the request's";
        auto calls = Stack().Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].op, c.op);
        std::vector<ULONG_PTR> args{handle};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(calls[0].args, args);
    }
}

// A caller may pass a request just large enough for the 318 request and a
// separate output for the data: the size reported is still count + 24.
TEST_F(StackgateL2c, DataReadReportsItsSizeWithASeparateOutput) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    ASSERT_EQ(Stack().QueueL2cData(handle, 0x44, {9, 8, 7, 6}), 0u);
    // 26 bytes is the 20-byte header plus the 6 bytes up to the end of the count at 24. The size
    // reported, 28, is therefore larger than the request itself.
    Bytes in(26, 0), out(64, 0xCC);
    HgwStore32(&in[0], HGW_L2C_DATA_READ);
    HgwStore32(&in[12], handle);
    HgwStore32(&in[16], 6);
    HgwStore16(&in[22], 0x44);
    HgwStore16(&in[24], 10);
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_HGW_L2C, in.data(), 26, out.data(), 64, &returned, nullptr));
    EXPECT_EQ(HgwLoad32(&in[0]), 319u);
    EXPECT_EQ(HgwLoad32(&in[16]), 8u);
    EXPECT_EQ(returned, 28u) << "count + 24";
    EXPECT_EQ(Bytes(out.begin() + 20, out.begin() + 28), (Bytes{4, 0, 0, 0, 9, 8, 7, 6}));
}

TEST_F(StackgateL2c, GroupMembershipListsTheAddresses) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    Frame create(HGW_L2C_GROUP_CREATE, handle);
    create.U16(20, 0x1005);
    ASSERT_TRUE(create.Call(h, IOCTL_HGW_L2C));
    // The reply carries the new group's CID at 20, and every later group request names it there.
    WORD cid = create.W(20);
    for (DWORD lap : {0x111111u, 0x222222u, 0x333333u}) {
        Frame add(HGW_L2C_GROUP_ADD, handle);
        add.U16(20, cid).Address(22, lap, 0x44, 0x5566);
        ASSERT_TRUE(add.Call(h, IOCTL_HGW_L2C));
        EXPECT_EQ(add.Status(), 0u);
    }
    Frame members(HGW_L2C_GROUP_MEMBERSHIP, handle);
    members.U16(20, cid);
    DWORD returned = 0;
    ASSERT_TRUE(members.Call(h, IOCTL_HGW_L2C, &returned));
    EXPECT_EQ(members.Message(), 329u);
    // 4 bytes ahead of the list, then 3 addresses of 6 bytes: 4 + 18 = 22, and 42 with the header.
    // The entries start at 24, 30 and 36, in the order they were added.
    EXPECT_EQ(members.Length(), 22u);
    EXPECT_EQ(returned, 42u);
    EXPECT_EQ(members.W(22), 3);
    EXPECT_EQ(members.Range(24, 6), (Bytes{0x11, 0x11, 0x11, 0x44, 0x66, 0x55}));
    EXPECT_EQ(members.Range(30, 6), (Bytes{0x22, 0x22, 0x22, 0x44, 0x66, 0x55}));
    EXPECT_EQ(members.Range(36, 6), (Bytes{0x33, 0x33, 0x33, 0x44, 0x66, 0x55}));
}

TEST_F(StackgateL2c, PingEchoesFromAReachableDevice) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    stack_control::RemoteDevice peer;
    peer.lap = 0x0A0B0C;
    peer.uap = 0x0D;
    peer.nap = 0x0E0F;
    peer.name = u"peer";
    // The peer has to be known to the stack before the ping, or there is nobody to echo.
    Stack().AddRemoteDevice(peer);
    Frame ping(HGW_L2C_PING, handle);
    // The echo data follows the address at 28 in the request, but starts at 24 in the reply,
    // behind its length at 22. The payload is thus 4 + 4 = 8 bytes.
    ping.U16(20, 4).Address(22, 0x0A0B0C, 0x0D, 0x0E0F).Put(28, {'p', 'i', 'n', 'g'});
    DWORD returned = 0;
    ASSERT_TRUE(ping.Call(h, IOCTL_HGW_L2C, &returned));
    EXPECT_EQ(ping.Message(), 331u);
    EXPECT_EQ(ping.Status(), 0u);
    EXPECT_EQ(ping.W(22), 4) << "reply length";
    EXPECT_EQ(ping.Range(24, 4), (Bytes{'p', 'i', 'n', 'g'}));
    EXPECT_EQ(ping.Length(), 8u);
    EXPECT_EQ(returned, 28u);

    // An echo longer than the request holds is refused.
    Frame lying(HGW_L2C_PING, handle, 40);
    lying.U16(20, 100).Address(22, 0x0A0B0C, 0x0D, 0x0E0F);
    SetLastError(0);
    EXPECT_FALSE(lying.Call(h, IOCTL_HGW_L2C));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(StackgateL2c, UnregisterFromAnotherThreadEndsAWait) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    std::atomic<bool> calling{false};
    Frame in(0, 0);
    Bytes out;
    BOOL ok = FALSE;
    ClientThread waiter([&] {
        DWORD returned = 0;
        // Set just before the call, so the main thread may still unregister before the wait has
        // begun. That is why two statuses are accepted below.
        calling = true;
        ok = WaitEvent(h, handle, &in, &out, &returned);
    });
    ASSERT_TRUE(host_testing::WaitUntil([&] { return calling.load(); }));
    Frame un(HGW_L2C_UNREGISTER, handle);
    ASSERT_TRUE(un.Call(h, IOCTL_HGW_L2C));
    EXPECT_EQ(un.Status(), 0u);
    // ok and in are written by the waiter thread and may be read only once it has been joined.
    ASSERT_TRUE(waiter.Join());
    EXPECT_TRUE(ok);
    EXPECT_EQ(in.Message(), 340u);
    // Before the unregister the wait was cancelled; after it no waiter is left.
    EXPECT_TRUE(in.Status() == HGW_L2C_WAIT_ENDED || in.Status() == HGW_L2C_NO_WAITER) << in.Status();
}

// Waiter keys are the caller's: an SCO PCM open may use a value that is an
// L2CAP handle, and a handle may keep a waiter of a channel it no longer
// holds. A wait finds only a waiter of its own channel.
TEST_F(StackgateL2c, WaitsFindOnlyTheirOwnChannelsWaiters) {
    // An SCO PCM waiter with a pending event, asked for by 340.
    HANDLE sco = Open();
    constexpr DWORD kKey = 0x300;
    Frame open(HGW_SCO_OPEN, kKey);
    open.U32(20, 0);
    ASSERT_TRUE(open.Call(sco, IOCTL_HGW_SCO_PCM));
    ASSERT_EQ(open.Status(), 0u);
    // With an event pending, a 340 that wrongly matched this waiter would have something to
    // collect, so the untouched output below means something.
    ASSERT_EQ(Stack().FireScoPcm(2), 0u);
    Frame in(0, 0);
    Bytes out;
    DWORD returned = 0;
    ASSERT_TRUE(WaitEvent(sco, kKey, &in, &out, &returned));
    EXPECT_EQ(in.Message(), 340u);
    EXPECT_EQ(in.Status(), static_cast<DWORD>(HGW_L2C_NO_WAITER));
    EXPECT_EQ(out, Bytes(256, 0xCC));

    // An L2CAP waiter with a pending indication, left behind when the
    // interface went with a close naming another handle, asked for by 719.
    HANDLE h = Open();
    DWORD handle = Register(h);
    InstallCallbacks(h, handle);
    stack_control::L2cIndication ind;
    ind.kind = L2C_IND_DISCONNECT;
    ind.cid = 0x40;
    ASSERT_EQ(Stack().FireL2c(handle, ind), 0u);
    // The indication must have reached the waiter before the interface goes, or nothing would be
    // pending when 719 asks.
    FenceCallbacks(h);
    // This drops the last acquire, and with it the interface, but names a handle without a waiter,
    // so the waiter under `handle` stays.
    Frame un(HGW_L2C_UNREGISTER, handle + 0x100);
    ASSERT_TRUE(un.Call(h, IOCTL_HGW_L2C));
    ASSERT_EQ(CountCalls("ReleaseL2cInterface"), 1u);
    // Opening a path under a different key gives this device handle a working SCO PCM side, so the
    // wait below fails because of its key and not for want of an open path.
    Frame reopen(HGW_SCO_OPEN, handle + 0x200);
    reopen.U32(20, 0);
    ASSERT_TRUE(reopen.Call(h, IOCTL_HGW_SCO_PCM));
    ASSERT_EQ(reopen.Status(), 0u);
    Frame wait(HGW_SCO_WAIT, handle);
    ASSERT_TRUE(wait.Call(h, IOCTL_HGW_SCO_PCM));
    EXPECT_EQ(wait.Message(), 720u) << "no SCO PCM waiter has that key";
    EXPECT_EQ(wait.Status(), static_cast<DWORD>(HGW_SCO_WAIT_FAILED));
}

TEST_F(StackgateL2c, AnOutputTooShortForTheRecordIsRefusedBeforeWaiting) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    Frame wait(HGW_L2C_WAIT_EVENT, handle, 64);
    // One byte less than the 200-byte record. No indication is ever fired, so a driver that
    // checked the size only after waiting would hang here.
    Bytes out(199, 0xCC);
    DWORD returned = 0;
    SetLastError(0);
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_HGW_L2C, wait.data(), 64, out.data(), 199, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(wait.Message(), 340u);
    EXPECT_EQ(wait.Status(), 0u);
}

}  // namespace
}  // namespace sgtest
