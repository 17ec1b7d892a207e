// The HCI channel: registration, packets built from requests, and packets
// read back into replies.
#include <corvex.h>
#include <sarchive.h>

#include "stackgate_harness.h"

namespace sgtest {
namespace {

// Drives the HCI channel in both directions. A registration yields the stack's handle, which later
// requests carry in their handle word. A send holds a packet kind at offset 20 and the raw packet
// from 24, which the driver turns into a packet object for the stack; a read turns a queued object
// back into a kind and bytes. The stack records the calls it gets and can be given packets or
// failures beforehand. Parsing and stack errors come back in the reply's status word, while a
// caller's buffer that is too small makes the call itself fail.
class StackgateHci : public StackgateTest {
protected:
    // A handle with an HCI user; returns the stack's handle.
    DWORD Register(HANDLE h) {
        Frame f(HGW_HCI_REGISTER);
        f.U32(20, 5);
        // EXPECT is used because the ASSERT macros need a function returning void. After a failure
        // here the test goes on with whatever handle came back.
        EXPECT_TRUE(f.Call(h, IOCTL_HGW_HCI));
        EXPECT_EQ(f.Status(), 0u);
        return f.Handle();
    }

    // A 206 request carrying a packet of a kind.
    static Frame SendRequest(DWORD handle, DWORD kind, const Bytes& packet) {
        Frame f(HGW_HCI_SEND, handle);
        // The kind fills bytes 20 to 23, so a three-byte reset command lies at 24 to 26.
        f.U32(20, kind).Put(24, packet);
        return f;
    }
};

TEST_F(StackgateHci, RegisterAndUnregisterAnswerInTheOutputBuffer) {
    HANDLE h = Open();
    // Two buffers with different fills, passed directly to DeviceIoControl, show which of them
    // receives the reply.
    Bytes in(64, 0), out(64, 0xCC);
    HgwStore32(&in[0], HGW_HCI_REGISTER);
    // The length counts the payload alone: one four-byte word, the parameter 5.
    HgwStore32(&in[16], 4);
    HgwStore32(&in[20], 5);
    Bytes request = in;
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_HGW_HCI, in.data(), 64, out.data(), 64, &returned, nullptr));
    EXPECT_EQ(in, request) << "the input stays as it was";
    EXPECT_EQ(returned, 20u);
    EXPECT_EQ(HgwLoad32(&out[0]), 201u);
    EXPECT_EQ(HgwLoad32(&out[8]), 0u);
    DWORD handle = HgwLoad32(&out[12]);
    // The handle in the reply must be the one the stack holds, and there must be just one.
    EXPECT_EQ(Stack().Handles(CORVEX_INTERFACE_HCI), std::vector<DWORD>{handle});
    EXPECT_EQ(HgwLoad32(&out[16]), 0u);
    EXPECT_EQ(out[20], 0xCC);
    auto calls = Stack().Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].op, "IHci::Register");
    EXPECT_EQ(calls[1].args[0], 5u) << "payload word 0 is the parameter";

    // The input is used again, and only its message and handle words change.
    HgwStore32(&in[0], HGW_HCI_UNREGISTER);
    HgwStore32(&in[12], handle);
    // Refilled so that the 203 reply cannot be mistaken for remains of the 201 reply.
    std::fill(out.begin(), out.end(), 0xCC);
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_HGW_HCI, in.data(), 64, out.data(), 64, &returned, nullptr));
    EXPECT_EQ(HgwLoad32(&out[0]), 203u);
    EXPECT_EQ(HgwLoad32(&out[8]), 0u);
    EXPECT_EQ(returned, 20u);
    // Unregistering also gives the interface back, and does so once.
    EXPECT_EQ(CountCalls("ReleaseHciInterface"), 1u);
}

TEST_F(StackgateHci, AFailedRegisterLeavesNothingHeld) {
    HANDLE h = Open();
    Stack().FailCall("IHci::Register", CORVEX_ERR_STACK_DOWN, 1);
    Frame f(HGW_HCI_REGISTER);
    f.U32(20, 0);
    ASSERT_TRUE(f.Call(h, IOCTL_HGW_HCI));
    EXPECT_EQ(f.Message(), 201u);
    // The stack's error is passed on in the status word; the device call itself succeeds.
    EXPECT_EQ(f.Status(), static_cast<DWORD>(CORVEX_ERR_STACK_DOWN));
    EXPECT_EQ(f.Handle(), 0u);
    // The interface must be given back even though registration failed, or the client would keep
    // one with no user on it.
    EXPECT_EQ(CountCalls("ReleaseHciInterface"), 1u);
    // Unregister finds no interface now.
    Frame un(HGW_HCI_UNREGISTER);
    ASSERT_TRUE(un.Call(h, IOCTL_HGW_HCI));
    // The status is now the driver's own and not the earlier stack error: the client has forgotten
    // the interface.
    EXPECT_EQ(un.Status(), static_cast<DWORD>(HGW_CLIENT_NO_INTERFACE));
}

TEST_F(StackgateHci, SendBuildsThePacketOfEachKind) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    struct Case {
        const char* name;
        DWORD kind;
        Bytes packet;
        DWORD status;
        const char16_t* sent;  // class the stack received, or null when nothing was sent
    };
    // Bytes 03 0C 00 are opcode 0x0C03, low byte first, and a parameter length of 0. Opcode 0xFC99
    // arrives as the general command class. The cut command announces 5 parameter bytes and has 1,
    // and the cut ACL packet announces 9 and has 1. Both give the archive's end-of-buffer error,
    // whereas an unknown kind gives HGW_HCI_BAD_PACKET.
    const Case kCases[] = {
        {"reset command", 0, {0x03, 0x0C, 0x00}, 0, u"CHciResetCommand"},
        {"unknown command", 0, {0x99, 0xFC, 0x01, 0x42}, 0, u"CHciCommand"},
        {"command complete", 1, {0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00}, 0, u"CHciCommandCompleteEvent"},
        {"ACL data", 2, {0x01, 0x20, 0x03, 0x00, 0xAA, 0xBB, 0xCC}, 0, u"CHciAcl"},
        {"SCO data", 3, {0x02, 0x00, 0x02, 0x11, 0x22}, 0, u"CHciSco"},
        {"kind 4", 4, {0x03, 0x0C, 0x00}, HGW_HCI_BAD_PACKET, nullptr},
        {"cut command", 0, {0x03, 0x0C, 0x05, 0x01}, ARC_ERR_END_OF_BUFFER, nullptr},
        {"cut ACL", 2, {0x01, 0x20, 0x09, 0x00, 0xAA}, ARC_ERR_END_OF_BUFFER, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Drops the calls of the registration or of the case before, so that a good send leaves
        // exactly one.
        Stack().ClearCalls();
        Frame f = SendRequest(handle, c.kind, c.packet);
        Bytes out(32, 0xCC);
        DWORD returned = 0;
        ASSERT_TRUE(DeviceIoControl(h, IOCTL_HGW_HCI, f.data(), f.RequestSize(), out.data(), 32, &returned, nullptr));
        EXPECT_EQ(returned, 20u);
        EXPECT_EQ(HgwLoad32(&out[0]), 207u) << "the reply goes to the output buffer";
        EXPECT_EQ(HgwLoad32(&out[8]), c.status);
        auto calls = Stack().Calls();
        // A packet that cannot be built is still answered with a 207 reply, checked above, but
        // must not reach the stack.
        if (c.sent == nullptr) {
            EXPECT_EQ(CountCalls("IHci::Send"), 0u);
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].op, "IHci::Send");
        ASSERT_NE(calls[0].object, nullptr);
        EXPECT_TRUE(calls[0].object->IsA(c.sent));
    }
}

TEST_F(StackgateHci, ReadEventAnswersTheSerialisedEvent) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    // The reset makes the stack queue a Command Complete event, which is what the read below
    // fetches.
    Frame reset = SendRequest(handle, 0, {0x03, 0x0C, 0x00});
    ASSERT_TRUE(reset.Call(h, IOCTL_HGW_HCI));
    ASSERT_EQ(reset.Status(), 0u);

    Frame read(HGW_HCI_READ_EVENT, handle);
    DWORD returned = 0;
    ASSERT_TRUE(read.Call(h, IOCTL_HGW_HCI, &returned));
    EXPECT_EQ(read.Message(), 217u);
    EXPECT_EQ(read.Status(), 0u);
    EXPECT_EQ(read.Handle(), handle);
    // The kind word takes 4 bytes and the event 6, which makes 10; the 20-byte header brings the
    // returned count to 30.
    EXPECT_EQ(read.Length(), 10u);
    EXPECT_EQ(returned, 30u);
    EXPECT_EQ(read.D(20), 1u) << "packet kind: event";
    // Command Complete: code, length, packets, opcode 0x0C03, status.
    EXPECT_EQ(read.Range(24, 6), (Bytes{0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00}));

    // Nothing more queued: the stack's result, no payload.
    Frame again(HGW_HCI_READ_EVENT, handle);
    ASSERT_TRUE(again.Call(h, IOCTL_HGW_HCI, &returned));
    EXPECT_EQ(again.Message(), 217u);
    // An empty queue is no failed call. The reply has length 0, so even the kind word is left out.
    EXPECT_EQ(again.Status(), static_cast<DWORD>(CORVEX_ERR_NO_MESSAGE));
    EXPECT_EQ(again.Length(), 0u);
    EXPECT_EQ(returned, 20u);
}

TEST_F(StackgateHci, ReadsOfDataPackets) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    const BYTE a[] = {1, 2, 3}, b[] = {4, 5};
    // The order matters for the reads below: the single ACL read takes the first ACL packet, which
    // leaves two for the read of all.
    ASSERT_EQ(Stack().QueueHci(handle, new CHciSco(0x0002, a, 3)), 0u);
    ASSERT_EQ(Stack().QueueHci(handle, new CHciAcl(0x0001, 2, 0, a, 3)), 0u);
    ASSERT_EQ(Stack().QueueHci(handle, new CHciAcl(0x0001, 1, 0, b, 2)), 0u);
    ASSERT_EQ(Stack().QueueHci(handle, new CHciAcl(0x0003, 2, 0, b, 2)), 0u);

    Frame sco(HGW_HCI_READ_SCO, handle);
    ASSERT_TRUE(sco.Call(h, IOCTL_HGW_HCI));
    EXPECT_EQ(sco.Message(), 221u);
    EXPECT_EQ(sco.D(20), 3u);
    // The kind word, then a two-byte connection handle, one length byte and three data bytes.
    EXPECT_EQ(sco.Length(), 4u + 6);
    EXPECT_EQ(sco.Range(24, 6), (Bytes{0x02, 0x00, 0x03, 1, 2, 3}));

    Frame acl(HGW_HCI_READ_ACL, handle);
    ASSERT_TRUE(acl.Call(h, IOCTL_HGW_HCI));
    EXPECT_EQ(acl.Message(), 219u);
    EXPECT_EQ(acl.D(20), 2u);
    // Handle 0x0001 and flag 2 share one word, 0x2001, stored as 01 20. The two-byte data length
    // follows.
    EXPECT_EQ(acl.Range(24, 7), (Bytes{0x01, 0x20, 0x03, 0x00, 1, 2, 3}));

    Frame all(HGW_HCI_READ_ACL_ALL, handle);
    DWORD returned = 0;
    ASSERT_TRUE(all.Call(h, IOCTL_HGW_HCI, &returned));
    EXPECT_EQ(all.Message(), 223u);
    EXPECT_EQ(all.Status(), 0u);
    EXPECT_EQ(all.D(20), 2u) << "kind";
    EXPECT_EQ(all.D(24), 2u) << "count";
    // This reply has two leading words, kind and count. Each packet has 4 header bytes and 2 data
    // bytes, so 8 + 6 + 6 = 20.
    EXPECT_EQ(all.Length(), 8u + 6 + 6);
    EXPECT_EQ(returned, 20u + 20);
    // The packets follow each other without padding or a kind of their own, so a reader finds the
    // second one through the first one's length field.
    EXPECT_EQ(all.Range(28, 12), (Bytes{0x01, 0x10, 0x02, 0x00, 4, 5, 0x03, 0x20, 0x02, 0x00, 4, 5}));
}

TEST_F(StackgateHci, APacketTooBigForTheReplyIsAnError) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    // With its 4 header bytes the packet comes to 3004 bytes, more than a reply may carry.
    Bytes data(3000, 0x42);
    ASSERT_EQ(Stack().QueueHci(handle, new CHciAcl(0x0001, 2, 0, data.data(), 3000)), 0u);
    Frame acl(HGW_HCI_READ_ACL, handle);
    ASSERT_TRUE(acl.Call(h, IOCTL_HGW_HCI));
    // A packet over the protocol's limit is reported in the status of a successful call. The next
    // test covers a caller's buffer that is too small, where the call fails instead.
    EXPECT_EQ(acl.Status(), static_cast<DWORD>(HGW_HCI_TOO_BIG));
    EXPECT_LE(acl.Length(), static_cast<DWORD>(HGW_MAX_PAYLOAD));
}

TEST_F(StackgateHci, AReplyThatDoesNotFitTheCallersBufferIsNotWritten) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    Frame reset = SendRequest(handle, 0, {0x03, 0x0C, 0x00});
    ASSERT_TRUE(reset.Call(h, IOCTL_HGW_HCI));
    Frame read(HGW_HCI_READ_EVENT, handle, 29);  // the reply needs 30
    Bytes before = read.Range(0, 29);
    DWORD returned = 3;
    SetLastError(0);
    // The request itself fits in 29 bytes. What does not fit is the reply, whose size depends on
    // the event, and no part of it may be written.
    EXPECT_FALSE(read.Call(h, IOCTL_HGW_HCI, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(read.Range(0, 29), before);
}

TEST_F(StackgateHci, OperationsPassTheirWords) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    struct Case {
        DWORD message;
        const char* op;
        DWORD reply;
        DWORD length;
    };
    // Op8 alone answers with a payload word; the other three return just the header.
    constexpr Case kCases[] = {
        {HGW_HCI_OP5, "IHci::Op5", 209, 0},
        {HGW_HCI_OP6, "IHci::Op6", 211, 0},
        {HGW_HCI_OP7, "IHci::Op7", 213, 0},
        {HGW_HCI_OP8, "IHci::Op8", 215, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.op);
        Stack().ClearCalls();
        Frame f(c.message, handle);
        f.U32(20, 0x101).U32(24, 0x202).U32(28, 0x303);
        // The offset is 32, right after the last request word at 28. The longest reply here ends
        // at 24, so this word must survive.
        f.U32(24 + 4 * 2, 0xFEEDFACE);  // a word beyond the request, kept
        DWORD returned = 0;
        ASSERT_TRUE(f.Call(h, IOCTL_HGW_HCI, &returned));
        EXPECT_EQ(f.Message(), c.reply);
        EXPECT_EQ(f.Status(), 0u);
        EXPECT_EQ(f.Length(), c.length);
        EXPECT_EQ(returned, 20 + c.length);
        if (c.length == 4) {
            // The request had 0x101 in this place, so a 0 shows that the word was written.
            EXPECT_EQ(f.D(20), 0u) << "the stack's out value";
        }
        EXPECT_EQ(f.D(32), 0xFEEDFACEu) << "bytes past the reply keep the request's";
        auto calls = Stack().Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].op, c.op);
        // The stack gets the frame's handle first and the payload words after it, so the word at
        // offset 20 becomes argument 1.
        EXPECT_EQ(calls[0].args[0], handle);
        EXPECT_EQ(calls[0].args[1], 0x101u);
        EXPECT_EQ(calls[0].args[2], 0x202u);
    }
}

}  // namespace
}  // namespace sgtest
