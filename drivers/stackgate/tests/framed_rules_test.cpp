// What every framed channel shares: messages it does not serve, requests
// and replies that do not fit the caller's buffers, clients without the
// channel's interface, and the entry points' own answers.
#include <corvex.h>

#include "stackgate_harness.h"

namespace sgtest {
namespace {

// Sends frames through a client handle, or straight to the driver's entry points, and checks the
// rules that do not depend on one channel. A frame holds its message number at offset 0, a status
// at 8, a handle at 12, the payload length at 16 and the payload from 20. Requests end in one of
// three ways: ignored with success and no bytes, refused with a last error and untouched buffers,
// or answered by a reply whose status word holds the result. The stack's list of calls shows
// whether a request got past the driver.
class StackgateFramed : public StackgateTest {};

TEST_F(StackgateFramed, MessagesAChannelDoesNotServeAreIgnored) {
    HANDLE h = Open();
    struct Case {
        DWORD code;
        DWORD message;
    };
    // The control code picks the channel, not the message number: 100 is a request on the RFC code
    // in the next test, but on the L2C code it is ignored.
    constexpr Case kCases[] = {
        {IOCTL_HGW_L2C, 338}, {IOCTL_HGW_L2C, 301},        {IOCTL_HGW_L2C, 100},        {IOCTL_HGW_RFC, 110},
        {IOCTL_HGW_HCI, 204}, {IOCTL_HGW_SDP_CLIENT, 412}, {IOCTL_HGW_SDP_SERVER, 508}, {IOCTL_HGW_SCO_PCM, 718},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        // Nonzero handle and payload words make any rewriting of the frame visible.
        Frame f(c.message, 0x11223344, 64);
        f.U32(20, 0xAABBCCDD);
        Bytes before = f.Range(0, 64);
        DWORD returned = 0;
        // An ignored message is a success. The caller can tell it from an answered one by the byte
        // count of 0 and the unchanged message word.
        EXPECT_TRUE(f.Call(h, c.code, &returned));
        EXPECT_EQ(returned, 0u);
        EXPECT_EQ(f.Range(0, 64), before) << "buffer unchanged";
    }
    EXPECT_TRUE(Stack().Calls().empty());
}

TEST_F(StackgateFramed, RequestsShorterThanTheirMessageAreRefused) {
    HANDLE h = Open();
    struct Case {
        DWORD code;
        DWORD message;
        DWORD cbIn;  // one byte short of what the message reads
    };
    // Message 300 is cut twice: 19 bytes do not hold the 20-byte header, while 21 hold the header
    // but only half of the two-byte word after it.
    constexpr Case kCases[] = {
        {IOCTL_HGW_L2C, 300, 19},     {IOCTL_HGW_L2C, 300, 21},        {IOCTL_HGW_L2C, 306, 27},
        {IOCTL_HGW_L2C, 308, 32},     {IOCTL_HGW_L2C, 310, 55},        {IOCTL_HGW_L2C, 318, 25},
        {IOCTL_HGW_RFC, 100, 20},     {IOCTL_HGW_RFC, 104, 31},        {IOCTL_HGW_HCI, 200, 23},
        {IOCTL_HGW_HCI, 214, 31},     {IOCTL_HGW_SDP_CLIENT, 400, 25}, {IOCTL_HGW_SDP_SERVER, 506, 27},
        {IOCTL_HGW_SCO_PCM, 704, 23}, {IOCTL_HGW_SCO_PCM, 719, 19},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.message << " with " << c.cbIn << " bytes");
        // The frame has 64 bytes in memory whatever cbIn says, and 64 are offered for output, so
        // only the declared input length can cause the refusal.
        Frame f(c.message, 0, 64);
        Bytes before = f.Range(0, 64);
        // The count and the last error start at values the checks do not expect, so the call
        // itself must set both.
        DWORD returned = 5;
        SetLastError(0);
        EXPECT_FALSE(f.CallWith(h, c.code, c.cbIn, 64, &returned));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(returned, 0u);
        EXPECT_EQ(f.Range(0, 64), before);
    }
    EXPECT_TRUE(Stack().Calls().empty());
}

TEST_F(StackgateFramed, RepliesThatDoNotFitAreRefusedBeforeTheStackIsCalled) {
    HANDLE h = Open();
    struct Case {
        DWORD code;
        DWORD message;
        DWORD cbIn;
        DWORD cbOut;
    };
    // For 100 and 200 the request is long enough, one byte more than the length refused above, so
    // the reply is what fails. Replies 101 and 501 are written over the request, so cbIn limits
    // them and 64 output bytes do not help.
    constexpr Case kCases[] = {
        {IOCTL_HGW_RFC, 100, 21, 64},         // 101 is 24 bytes over the request
        {IOCTL_HGW_HCI, 200, 24, 19},         // 201 goes to the output buffer
        {IOCTL_HGW_SDP_SERVER, 500, 23, 64},  // 501 is 24 bytes
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        Frame f(c.message, 0, 256);
        Bytes before = f.Range(0, 256);
        DWORD returned = 5;
        SetLastError(0);
        EXPECT_FALSE(f.CallWith(h, c.code, c.cbIn, c.cbOut, &returned));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(returned, 0u);
        EXPECT_EQ(f.Range(0, 256), before);
    }
    // The size check has to come first: a registration made before it would leave a stack handle
    // that the caller never receives.
    EXPECT_TRUE(Stack().Calls().empty());
}

TEST_F(StackgateFramed, ClientsWithoutTheChannelsInterfaceGetItsStatus) {
    HANDLE h = Open();
    struct Case {
        DWORD code;
        DWORD message;
        DWORD reply;
        DWORD status;
        DWORD length;  // the reply's fixed payload on L2CAP and HCI
        bool output;   // the reply goes to the output buffer
    };
    // A refused request still gets a reply of its usual shape. Message 306 is answered by 307 with
    // 6 zeroed payload bytes, so 26 bytes are returned. Message 719 is answered under its own
    // number.
    constexpr Case kCases[] = {
        {IOCTL_HGW_L2C, 302, 303, HGW_L2C_NO_INTERFACE, 0, false},
        {IOCTL_HGW_L2C, 306, 307, HGW_L2C_NO_INTERFACE, 6, false},
        {IOCTL_HGW_L2C, 310, 311, HGW_L2C_NO_INTERFACE, 8, false},
        {IOCTL_HGW_L2C, 314, 315, HGW_L2C_NO_INTERFACE, 2, false},
        {IOCTL_HGW_RFC, 102, 103, HGW_RFC_NO_INTERFACE, 0, false},
        {IOCTL_HGW_RFC, 106, 107, HGW_RFC_NO_INTERFACE, 0, false},
        {IOCTL_HGW_HCI, 202, 203, HGW_CLIENT_NO_INTERFACE, 0, true},
        {IOCTL_HGW_HCI, 214, 215, HGW_CLIENT_NO_INTERFACE, 4, false},
        {IOCTL_HGW_HCI, 216, 217, HGW_CLIENT_NO_INTERFACE, 0, false},
        {IOCTL_HGW_SDP_CLIENT, 402, 403, HGW_SDP_NO_INTERFACE, 0, false},
        {IOCTL_HGW_SDP_CLIENT, 408, 409, HGW_SDP_NO_INTERFACE, 0, false},
        {IOCTL_HGW_SDP_SERVER, 504, 505, HGW_SDP_NO_INTERFACE, 0, false},
        {IOCTL_HGW_SCO_PCM, 706, 707, HGW_SCO_NO_INTERFACE, 0, false},
        {IOCTL_HGW_SCO_PCM, 719, 719, HGW_SCO_NO_INTERFACE, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        // Different fills show which buffer was written and where the reply ends.
        Bytes in(128, 0x5A), out(128, 0xA5);
        HgwStore32(&in[0], c.message);
        HgwStore32(&in[8], 0);
        HgwStore32(&in[12], 0x1234);
        // The request claims 40 payload bytes, a length no reply in the table has, so the reply
        // must set its own.
        HgwStore32(&in[16], 40);
        DWORD returned = 0;
        ASSERT_TRUE(DeviceIoControl(h, c.code, in.data(), 128, out.data(), 128, &returned, nullptr));
        const Bytes& reply = c.output ? out : in;
        EXPECT_EQ(HgwLoad32(&reply[0]), c.reply);
        EXPECT_EQ(HgwLoad32(&reply[8]), c.status);
        EXPECT_EQ(HgwLoad32(&reply[12]), 0x1234u) << "the handle word stays";
        EXPECT_EQ(HgwLoad32(&reply[16]), c.length);
        EXPECT_EQ(returned, 20 + c.length);
        for (DWORD i = 0; i < c.length; ++i) EXPECT_EQ(reply[20 + i], 0) << "payload byte " << i;
        EXPECT_EQ(reply[20 + c.length], c.output ? 0xA5 : 0x5A) << "nothing beyond the reply";
    }
    EXPECT_TRUE(Stack().Calls().empty()) << "no call reaches an absent interface";
}

TEST_F(StackgateFramed, AHandleServesOneChannel) {
    HANDLE h = Open();
    // The Btv connection comes first and binds the handle, which is why the registrations below
    // find no interface.
    ASSERT_EQ(BtvConnect(h).Status(), 0u);
    // Drops the calls made by connecting, so the empty list further down speaks for the two
    // refused registrations alone.
    Stack().ClearCalls();
    Frame l2c(HGW_L2C_REGISTER, 0x99);
    l2c.U16(20, 0x1001);
    ASSERT_TRUE(l2c.Call(h, IOCTL_HGW_L2C));
    EXPECT_EQ(l2c.Status(), static_cast<DWORD>(HGW_L2C_NO_INTERFACE));
    // The L2CAP reply clears the handle word although the request carried 0x99. The RFC reply
    // below instead repeats its 0x77 in payload word 0.
    EXPECT_EQ(l2c.Handle(), 0u);
    Frame rfc(HGW_RFC_REGISTER, 0x77);
    ASSERT_TRUE(rfc.Call(h, IOCTL_HGW_RFC));
    EXPECT_EQ(rfc.Status(), static_cast<DWORD>(HGW_RFC_NO_INTERFACE));
    EXPECT_EQ(rfc.D(20), 0x77u) << "the handle word repeats the frame's";
    EXPECT_TRUE(Stack().Calls().empty());
    BtvMessage data;
    data.SetPayload(reinterpret_cast<const BYTE*>("x"), 1);
    EXPECT_EQ(BtvCall(h, data).Status(), 0u) << "the Btv user is untouched";
}

TEST_F(StackgateFramed, UnknownControlCodesFail) {
    HANDLE h = Open();
    // 0x8000E001 is the Btv code with other method bits, and 0x8000E01C is function 0x807, one
    // past the last channel.
    for (DWORD code : {0x8000E001u, 0x8000E01Cu, 0u, 0xA7100007u}) {
        SCOPED_TRACE(code);
        Frame f(HGW_L2C_REGISTER);
        DWORD returned = 9;
        SetLastError(0);
        // Unlike an unserved message on a known code, an unknown code makes the call itself fail.
        EXPECT_FALSE(f.Call(h, code, &returned));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(returned, 0u);
    }
}

// The entry points called as the device manager calls them, with handle
// values it never handed out.
TEST_F(StackgateFramed, EntryPointsRefuseHandlesThatAreNotClients) {
    // The DLL is called directly because these values stand where the device manager passes the
    // driver's own context, which a file handle would not let the test choose.
    HMODULE module = LoadLibraryW(u"Stackgate.dll");
    ASSERT_NE(module, nullptr);
    using IoControl = BOOL (*)(DWORD_PTR, DWORD, PBYTE, DWORD, PBYTE, DWORD, PDWORD);
    using Close = BOOL (*)(DWORD_PTR);
    auto io = reinterpret_cast<IoControl>(GetProcAddressW(module, u"HGW_IOControl"));
    auto close = reinterpret_cast<Close>(GetProcAddressW(module, u"HGW_Close"));
    ASSERT_NE(io, nullptr);
    ASSERT_NE(close, nullptr);
    // The frame and the control code are valid, so the handle is the only thing wrong.
    Frame f(HGW_L2C_REGISTER);
    Bytes before = f.Range(0, f.capacity());
    for (DWORD_PTR handle : {DWORD_PTR{0}, DWORD_PTR{1}, DWORD_PTR{0x12345678}, ~DWORD_PTR{0}}) {
        DWORD returned = 77;
        SetLastError(0);
        EXPECT_FALSE(io(handle, IOCTL_HGW_L2C, f.data(), f.capacity(), f.data(), f.capacity(), &returned));
        EXPECT_EQ(returned, 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        // Closing an unknown handle reports success, while a control call on it fails.
        EXPECT_TRUE(close(handle));
    }
    // One buffer served as input and output in all four rounds, so a single comparison covers
    // them.
    EXPECT_EQ(f.Range(0, f.capacity()), before);
    FreeLibrary(module);
}

TEST_F(StackgateFramed, ReadWriteAndSeekAreNotServed) {
    HANDLE h = Open();
    BYTE buffer[4] = {};
    DWORD n = 9;
    // Reads and writes succeed with a count of 0 rather than fail; only the seek reports an error.
    EXPECT_TRUE(ReadFile(h, buffer, 4, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(WriteFile(h, buffer, 4, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
}

}  // namespace
}  // namespace sgtest
