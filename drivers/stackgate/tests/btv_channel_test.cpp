// The Btv channel through the device manager, as the port driver uses it.
#include <corvex.h>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "stackgate_harness.h"

namespace sgtest {
namespace {

class StackgateBtv : public StackgateTest {};

// For queued messages whose modem lines the test does not look at.
constexpr BYTE kNoLines[6] = {};

TEST_F(StackgateBtv, ConnectOnAFreshHandleRegistersAUser) {
    HANDLE h = Open();
    BtvResult r = BtvConnect(h);
    ASSERT_TRUE(r.ok) << r.error;
    // 93 bytes is a record without payload; any payload starts at offset 93.
    EXPECT_EQ(r.returned, 93u);
    EXPECT_EQ(r.Status(), 0u);
    EXPECT_EQ(r.Type(), 0u) << "replies that the driver builds carry type 0";
    EXPECT_EQ(r.Flag(), 1) << "the stack's flag: this port needs no link";
    EXPECT_EQ(r.Length(), 0u);
    // The harness fills the output with 0xCC beforehand, so an unchanged byte here shows that the
    // driver stopped at the end of the record.
    EXPECT_EQ(r.out[93], 0xCC) << "nothing beyond the record";
    // The empty prefix matches all calls, so this checks their full order: the interface is got,
    // the user opened, and then the connect message itself is sent.
    EXPECT_EQ(CallsStartingWith(""), (std::vector<std::string>{"GetBtvInterface", "IBtv::Open", "IBtv::Send"}));
    EXPECT_EQ(Stack().Handles(CORVEX_INTERFACE_BTV).size(), 1u);
}

TEST_F(StackgateBtv, RequestsBeforeConnectReachNoStack) {
    HANDLE h = Open();
    struct Case {
        DWORD type;
        BOOL ok;
        DWORD status;
    };
    // Most requests succeed as calls and carry the refusal in the record's status. Receive is the
    // exception: the call itself fails and no record comes back.
    constexpr Case kCases[] = {
        {BTV_DATA, TRUE, HGW_CLIENT_NO_INTERFACE},
        {BTV_MODEM_LINES, TRUE, HGW_CLIENT_NO_INTERFACE},
        {BTV_PORT_SETTINGS, TRUE, HGW_CLIENT_NO_INTERFACE},
        {5, TRUE, HGW_CLIENT_NO_INTERFACE},
        {BTV_WAIT, TRUE, HGW_CLIENT_NO_INTERFACE},
        {BTV_RECEIVE, FALSE, 0},
        {BTV_DISCONNECT, TRUE, 0},  // the release of nothing
    };
    // The cases share one handle, so none of them may leave an interface behind that would change
    // the next one's answer.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        BtvResult r = BtvCallType(h, c.type);
        EXPECT_EQ(r.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(r.returned, 93u);
            EXPECT_EQ(r.Status(), c.status);
            EXPECT_EQ(r.Type(), 0u);
        } else {
            EXPECT_EQ(r.returned, 0u);
            EXPECT_EQ(r.out, Bytes(256, 0xCC)) << "nothing written";
        }
    }
    EXPECT_TRUE(Stack().Calls().empty());
}

TEST_F(StackgateBtv, TypesOutsideTheTableFailWithoutAStackCall) {
    HANDLE h = Open();
    // Connected first, so that a refusal can only come from the type and not from a missing
    // interface.
    ASSERT_TRUE(BtvConnect(h).ok);
    Stack().ClearCalls();
    // 0 and 1 lie below the accepted types and 12 lies just above. The largest DWORD would be -1
    // if the type were compared as a signed number.
    for (DWORD type : {0u, 1u, 12u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(type);
        BtvResult r = BtvCallType(h, type);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(r.returned, 0u);
        EXPECT_EQ(r.out, Bytes(256, 0xCC));
    }
    EXPECT_TRUE(Stack().Calls().empty());
}

TEST_F(StackgateBtv, DataIsHandedOverAndAnsweredWithTheBytesAccepted) {
    HANDLE h = Open();
    ASSERT_TRUE(BtvConnect(h).ok);
    BtvMessage data;
    const BYTE bytes[10] = {'h', 'e', 'l', 'l', 'o', ' ', 'p', 'o', 'r', 't'};
    data.SetPayload(bytes, sizeof bytes);
    // Preset to a value other than the payload's 10 bytes, so the 10 in the reply cannot be the
    // caller's own number coming back.
    data.m_dwAux = 0x77;
    BtvResult r = BtvCall(h, data, 100);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.returned, 93u);
    EXPECT_EQ(r.Status(), 0u);
    EXPECT_EQ(r.Type(), 0u);
    EXPECT_EQ(r.Aux(), 10u) << "aux as the stack left it in the request";
    EXPECT_EQ(r.Length(), 0u);
    auto calls = Stack().Calls();
    ASSERT_EQ(calls.back().op, "IBtv::Send");
    EXPECT_EQ(calls.back().bytes, Bytes(bytes, bytes + 10));
}

// Modem lines, port settings and the stack's own types 5, 8 and 10 reach
// the stack as sent; the reply is a new record that carries only the status.
TEST_F(StackgateBtv, OtherTypesPassToTheStackAndAnswerAnEmptyRecord) {
    HANDLE h = Open();
    ASSERT_TRUE(BtvConnect(h).ok);
    DWORD user = NewestHandle(CORVEX_INTERFACE_BTV);
    const BYTE lines[6] = {1, 1, 0, 1, 0, 1};
    for (DWORD type : {DWORD{BTV_MODEM_LINES}, DWORD{5}, DWORD{8}, DWORD{BTV_PORT_SETTINGS}, DWORD{10}}) {
        SCOPED_TRACE(type);
        // Each type runs once with the stack succeeding and once with it failing. Both must give
        // the same empty record, apart from the status.
        for (DWORD failure : {DWORD{0}, DWORD{CORVEX_ERR_NO_LINK}}) {
            SCOPED_TRACE(failure);
            Stack().ClearCalls();
            // The 1 limits the failure to a single call, so it does not spill over into the next
            // round.
            if (failure != 0) Stack().FailCall("IBtv::Send", failure, 1);
            BtvMessage m;
            m.m_dwType = type;
            // Flag, aux, lines and settings are all nonzero in the request, so a reply that reused
            // the request record would be caught by the zero checks below.
            m.m_bFlag = 0x5A;
            m.m_dwAux = 0x77;
            memcpy(m.m_abLines, lines, sizeof lines);
            BYTE* dcb = reinterpret_cast<BYTE*>(&m.m_Settings);
            // Gives the 28 settings bytes the distinct values 0x80 to 0x9B, so a shifted or
            // swapped byte fails the comparison.
            for (int i = 0; i < 28; ++i) dcb[i] = static_cast<BYTE>(0x80 + i);
            BtvResult r = BtvCall(h, m);
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.returned, 93u);
            EXPECT_EQ(r.Status(), failure) << "the stack's result";
            EXPECT_EQ(r.Type(), 0u);
            EXPECT_EQ(r.Flag(), 0);
            EXPECT_EQ(r.Aux(), 0u);
            EXPECT_EQ(r.Length(), 0u);
            // Offsets 74 to 79 hold the six modem lines.
            EXPECT_EQ(Bytes(r.out.begin() + 74, r.out.begin() + 80), Bytes(6, 0)) << "an empty record";
            auto calls = Stack().Calls();
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].op, "IBtv::Send");
            // The user passed to the stack is the one that connect opened, although the request
            // never names it.
            EXPECT_EQ(calls[0].args, (std::vector<ULONG_PTR>{user, type}));
            EXPECT_EQ(Bytes(calls[0].lines.begin(), calls[0].lines.end()), Bytes(lines, lines + 6));
            EXPECT_EQ(0, memcmp(&calls[0].settings, dcb, 28)) << "the settings as sent";
        }
    }
}

TEST_F(StackgateBtv, ReceiveHandsOutTheStacksMessage) {
    HANDLE h = Open();
    ASSERT_TRUE(BtvConnect(h).ok);
    const BYTE lines[6] = {1, 0, 1, 1, 0, 1};
    ASSERT_EQ(Stack().QueueBtv(NewestHandle(CORVEX_INTERFACE_BTV), BTV_MODEM_LINES, {}, lines), 0u);
    // Queued second and expected second: the receives below must hand the messages out in order,
    // one per call.
    ASSERT_EQ(Stack().QueueBtv(NewestHandle(CORVEX_INTERFACE_BTV), BTV_DATA, {1, 2, 3}, lines), 0u);

    BtvResult r = BtvCallType(h, BTV_RECEIVE);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.returned, 93u);
    EXPECT_EQ(r.Type(), static_cast<DWORD>(BTV_MODEM_LINES)) << "the stack's type is kept";
    EXPECT_EQ(Bytes(r.out.begin() + 74, r.out.begin() + 80), Bytes(lines, lines + 6));

    r = BtvCallType(h, BTV_RECEIVE);
    ASSERT_TRUE(r.ok);
    // 93 bytes of record plus 3 of payload.
    EXPECT_EQ(r.returned, 96u);
    EXPECT_EQ(r.Type(), static_cast<DWORD>(BTV_DATA));
    EXPECT_EQ(r.Length(), 3u);
    EXPECT_EQ(Bytes(r.out.begin() + 93, r.out.begin() + 96), (Bytes{1, 2, 3}));
    EXPECT_EQ(r.Status(), 0u);

    r = BtvCallType(h, BTV_RECEIVE);
    EXPECT_TRUE(r.ok) << "nothing held is a success";
    // An empty queue is told apart from a message by the returned size alone, since the call
    // succeeds and the buffer stays as it was.
    EXPECT_EQ(r.returned, 0u);
    EXPECT_EQ(r.out, Bytes(256, 0xCC));
}

TEST_F(StackgateBtv, AReceivedMessageThatDoesNotFitIsDropped) {
    HANDLE h = Open();
    ASSERT_TRUE(BtvConnect(h).ok);
    DWORD user = NewestHandle(CORVEX_INTERFACE_BTV);
    struct Case {
        DWORD payload;
        DWORD cbOut;
        BOOL ok;
    };
    // The output must hold 93 bytes plus the payload: 10 bytes need 103 and 5000 need 5093. The
    // failing 5092 is one byte short, while 93 has room for the record but for no payload.
    constexpr Case kCases[] = {
        {10, 93, FALSE},
        {10, 103, TRUE},
        {5000, 5092, FALSE},
        {5000, 5093, TRUE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.payload << " into " << c.cbOut);
        ASSERT_EQ(Stack().QueueBtv(user, BTV_DATA, Bytes(c.payload, 0x5A), kNoLines), 0u);
        BtvResult r = BtvCallType(h, BTV_RECEIVE, c.cbOut);
        EXPECT_EQ(r.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(r.returned, 93 + c.payload);
        } else {
            EXPECT_EQ(r.error, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
            EXPECT_EQ(r.out, Bytes(c.cbOut, 0xCC)) << "nothing written";
        }
        // 6000 bytes would hold either payload, so an empty answer means the message was taken
        // from the stack by the first receive, even when that one failed for lack of room.
        BtvResult again = BtvCallType(h, BTV_RECEIVE, 6000);
        EXPECT_TRUE(again.ok);
        EXPECT_EQ(again.returned, 0u) << "the message is gone either way";
    }
}

TEST_F(StackgateBtv, DisconnectTwiceReleasesOnce) {
    HANDLE h = Open();
    ASSERT_TRUE(BtvConnect(h).ok);
    Stack().ClearCalls();
    BtvResult r = BtvCallType(h, BTV_DISCONNECT);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Status(), 0u);
    // The disconnect message must reach the stack while the user is still open, and the user must
    // be closed before its interface is released.
    EXPECT_EQ(CallsStartingWith(""), (std::vector<std::string>{"IBtv::Send", "IBtv::Close", "ReleaseBtvInterface"}));
    Stack().ClearCalls();
    r = BtvCallType(h, BTV_DISCONNECT);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.Status(), 0u);
    // The second disconnect reports success without touching the stack, so callers may repeat it.
    EXPECT_TRUE(Stack().Calls().empty());
    // The handle can connect again.
    EXPECT_EQ(BtvConnect(h).Status(), 0u);
}

TEST_F(StackgateBtv, ASecondConnectKeepsTheFirstUser) {
    HANDLE h = Open();
    ASSERT_TRUE(BtvConnect(h).ok);
    BtvResult r = BtvConnect(h);
    ASSERT_TRUE(r.ok);
    // The refusal is in the status, while the call itself succeeds. The counts below show that no
    // second user was opened and the interface was not got again.
    EXPECT_EQ(r.Status(), static_cast<DWORD>(HGW_CLIENT_BTV_USER_EXISTS));
    EXPECT_EQ(Stack().Handles(CORVEX_INTERFACE_BTV).size(), 1u);
    EXPECT_EQ(CountCalls("GetBtvInterface"), 1u);
}

TEST_F(StackgateBtv, ClosingTheHandleClosesTheUserThenReleases) {
    HANDLE h = Open();
    ASSERT_TRUE(BtvConnect(h).ok);
    Stack().ClearCalls();
    Close(h);
    // Unlike a disconnect request, closing the handle sends no message to the stack; it only
    // closes the user and gives the interface back.
    EXPECT_EQ(CallsStartingWith(""), (std::vector<std::string>{"IBtv::Close", "ReleaseBtvInterface"}));
    EXPECT_TRUE(Stack().Handles(CORVEX_INTERFACE_BTV).empty());
}

TEST_F(StackgateBtv, ConnectWhenTheInterfaceCannotBeGot) {
    HANDLE h = Open();
    // Fails just the first get, so the second connect on the same handle can succeed.
    Stack().FailCall("GetBtvInterface", CORVEX_ERR_STACK_DOWN, 1);
    BtvResult r = BtvConnect(h);
    ASSERT_TRUE(r.ok);
    // The driver answers with its own status here, not with the stack's error.
    EXPECT_EQ(r.Status(), static_cast<DWORD>(HGW_CLIENT_NO_INTERFACE));
    // Nothing is held, so the next connect gets the interface afresh.
    r = BtvConnect(h);
    EXPECT_EQ(r.Status(), 0u);
    // One failed get and one successful get: the failure was not remembered.
    EXPECT_EQ(CountCalls("GetBtvInterface"), 2u);
}

TEST_F(StackgateBtv, RecordsThatDoNotFitTheirBuffersAreRefused) {
    HANDLE h = Open();
    ASSERT_TRUE(BtvConnect(h).ok);
    Stack().ClearCalls();

    // A length that claims more payload than the input holds.
    Bytes in(93 + 4, 0);
    HgwStore32(&in[1], BTV_DATA);
    // The type is at offset 1 and the payload length at 85. The input has 97 bytes, room for 4 of
    // payload, so a length of 5 is one too many.
    HgwStore32(&in[85], 5);
    Bytes out(128, 0xCC);
    // Starts nonzero, so the zero expected below must have been written by the driver.
    DWORD returned = 7;
    SetLastError(0);
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_HGW_BTV, in.data(), 97, out.data(), 128, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(returned, 0u);
    // An input shorter than a header.
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_HGW_BTV, in.data(), 92, out.data(), 128, &returned, nullptr));
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_HGW_BTV, nullptr, 0, out.data(), 128, &returned, nullptr));
    EXPECT_TRUE(Stack().Calls().empty()) << "refused before the stack sees them";

    // An output shorter than a reply header: refused before the send.
    HgwStore32(&in[85], 4);
    SetLastError(0);
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_HGW_BTV, in.data(), 97, out.data(), 92, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(out, Bytes(128, 0xCC));
    // The check comes before the send, so data is not handed to the stack when its reply could not
    // be returned.
    EXPECT_TRUE(Stack().Calls().empty());
}

TEST_F(StackgateBtv, AClientProcessConnectsSendsAndReceives) {
    RunAsClientProcess([] {
        HANDLE h = OpenStackgate();
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ASSERT_EQ(BtvConnect(h).Status(), 0u);
        // Queued before the wait, so the wait has a message to find and does not block.
        ASSERT_EQ(Stack().QueueBtv(NewestHandle(CORVEX_INTERFACE_BTV), BTV_DATA, {9}, kNoLines), 0u);
        BtvMessage wait;
        wait.m_dwType = BTV_WAIT;
        EXPECT_EQ(BtvCall(h, wait).Status(), 0u) << "a message is held";
        BtvResult r = BtvCallType(h, BTV_RECEIVE);
        EXPECT_EQ(r.Length(), 1u);
        EXPECT_EQ(r.out[93], 9);
        EXPECT_EQ(BtvCallType(h, BTV_DISCONNECT).Status(), 0u);
        CloseHandle(h);
    });
}

// Requests find their client without the registry's lock while other
// threads open and close handles: with more handles open than the index has
// slots, some share a slot and are found through the list, and a slot that
// a close frees is taken by the next request of a client that shares it.
TEST_F(StackgateBtv, EachHandleFindsItsClientWhileOthersOpenAndClose) {
    // Each thread settles at 90 open handles, so the four together hold up to about 360. The first
    // 90 rounds only open; each of the other 110 also closes the oldest.
    constexpr int kThreads = 4, kRounds = 200, kKeptOpen = 90;
    // The threads only count failures, and the test thread checks the total after joining them.
    std::atomic<int> failures{0};
    auto run = [&failures] {
        std::deque<HANDLE> open;
        const BYTE byte = 'x';
        for (int round = 0; round < kRounds; ++round) {
            HANDLE h = OpenStackgate();
            if (h == INVALID_HANDLE_VALUE || !BtvConnect(h).ok) ++failures;
            open.push_back(h);
            // Uses the oldest and the newest handle in each round: one whose neighbours have come
            // and gone, and one that was just added. In the first round they are the same handle.
            for (HANDLE each : {open.front(), h}) {
                BtvMessage data;
                data.SetPayload(&byte, 1);
                BtvResult r = BtvCall(each, data, 100);
                if (!r.ok || r.Status() != 0) ++failures;
            }
            if (open.size() > kKeptOpen) {
                // Closing from the front frees the handle that has been open longest, while the
                // other threads go on sending.
                CloseHandle(open.front());
                open.pop_front();
            }
        }
        for (HANDLE h : open) CloseHandle(h);
    };
    std::vector<std::unique_ptr<ClientThread>> threads;
    for (int i = 0; i < kThreads; ++i) threads.push_back(std::make_unique<ClientThread>(run));
    for (auto& thread : threads) EXPECT_TRUE(thread->Join(60000));
    EXPECT_EQ(failures.load(), 0);
}

// Data requests read the client's Btv interface and user without its lock
// while another thread of the caller disconnects and connects the same
// handle: each request either reaches a user of the interface it found or
// is refused, and every interface the handle got goes back to the stack
// exactly once, after the last request that used it.
TEST_F(StackgateBtv, DataRacesDisconnectAndConnectOnOneHandle) {
    constexpr int kCycles = 300, kSenders = 3;
    HANDLE h = Open();
    ASSERT_EQ(BtvConnect(h).Status(), 0u);
    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    auto send = [&] {
        const BYTE byte = 'x';
        while (!done.load()) {
            BtvMessage data;
            data.SetPayload(&byte, 1);
            BtvResult r = BtvCall(h, data, 100);
            // The status is left unchecked, because a request that falls between a disconnect and
            // the next connect is rightly refused in its record. A failing call would be an error
            // at any moment.
            if (!r.ok) ++unexpected;
        }
    };
    std::vector<std::unique_ptr<ClientThread>> senders;
    for (int i = 0; i < kSenders; ++i) senders.push_back(std::make_unique<ClientThread>(send));
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        // The handle is connected when each cycle begins and again when it ends, so both requests
        // must succeed however the senders interleave.
        EXPECT_EQ(BtvCallType(h, BTV_DISCONNECT).Status(), 0u);
        EXPECT_EQ(BtvConnect(h).Status(), 0u);
    }
    // Must come before the joins, since the senders loop until they see it.
    done = true;
    for (auto& sender : senders) EXPECT_TRUE(sender->Join());
    EXPECT_EQ(unexpected.load(), 0);
    // Counted only after the senders have ended, as a release has to wait for the last request
    // using that interface. The 300 cycles released 300 interfaces, and the one from the last
    // connect is still held.
    EXPECT_EQ(CountCalls("ReleaseBtvInterface"), static_cast<size_t>(kCycles));
    Close(h);
    // Closing the handle gives back that last interface, so gets and releases both reach 301.
    EXPECT_EQ(CountCalls("GetBtvInterface"), CountCalls("ReleaseBtvInterface"));
    EXPECT_TRUE(Stack().Handles(CORVEX_INTERFACE_BTV).empty());
}

}  // namespace
}  // namespace sgtest
