// The virtual port as an application sees it, end to end: the device
// manager, Portweave, Stackgate and the stand-in stack with a scripted
// remote device at the far end of the link.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <future>
#include <thread>

#include "btv_message.h"
#include "commprop_golden.h"
#include "host_testing/device_rig.h"
#include "host_testing/device.h"
#include "port_harness.h"

namespace pwtest {
namespace {

// Reads until `count` bytes came or a read returns nothing.
Bytes ReadAll(HANDLE h, size_t count) {
    // Each pass asks for the bytes still missing and appends them after those already read. The
    // final resize cuts the buffer to what came, so a short read shows up as a size mismatch and
    // not as trailing zeros.
    Bytes bytes(count);
    size_t got = 0;
    while (got < count) {
        DWORD n = 0;
        // A read that times out succeeds with n at 0, so the loop has to stop on the count as well
        // as on failure; otherwise it would spin for as long as no data came.
        if (!ReadFile(h, bytes.data() + got, static_cast<DWORD>(count - got), &n, nullptr) || n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

// What a call made on its own thread returned: its result, its count or
// events, and the last error.
struct Outcome {
    BOOL ok;
    DWORD value;
    DWORD error;
};

// Runs one ReadFile on its own thread so that the test can act while it blocks. The bytes are
// thrown away; the count is what the tests check. The future of std::async waits for its thread
// when destroyed, so a test must make the read end before the future goes out of scope, or it
// hangs there.
std::future<Outcome> StartRead(HANDLE h, DWORD count) {
    return std::async(std::launch::async, [h, count] {
        Bytes bytes(count);
        // A marker that no test expects, so a call that leaves the count alone cannot pass for one
        // that returned 0.
        DWORD n = 0xDEAD;
        BOOL ok = ReadFile(h, bytes.data(), count, &n, nullptr);
        // The last error is kept per thread, so it has to be picked up here and not by the test's
        // thread.
        return Outcome{ok, n, GetLastError()};
    });
}

// The same for WaitCommEvent: value holds the events, and 0 means that the wait ended without one.
std::future<Outcome> StartWait(HANDLE h) {
    return std::async(std::launch::async, [h] {
        DWORD events = 0xDEAD;
        BOOL ok = WaitCommEvent(h, &events, nullptr);
        return Outcome{ok, events, GetLastError()};
    });
}

// Whether the call is still blocked after a moment.
bool Blocked(std::future<Outcome>& call) {
    // Waits up to 100 ms without consuming the result, so get() still works afterwards. A call
    // whose thread has not reached the driver yet also counts as blocked.
    return call.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout;
}

TEST_F(PortweaveEndToEnd, BytesTravelBothWays) {
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    ASSERT_TRUE(WaitConnected(h));

    // 10000 bytes split into three chunks of 2876, which make 8628, and a last one of 1372.
    Bytes out = Pattern(10000);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, out.data(), 10000, &written, nullptr)) << GetLastError();
    EXPECT_EQ(written, 10000u);
    EXPECT_EQ(RemoteReceive(10000), out);
    EXPECT_EQ(SentDataSizes(), (std::vector<size_t>{2876, 2876, 2876, 1372})) << "sent in chunks of at most 2876";

    // A message larger than the link's staging area arrives whole.
    Bytes in = Pattern(5000, 7);
    RemoteSend(in);
    // The arguments follow COMMTIMEOUTS: read interval, read multiplier, read constant, then the
    // write multiplier and constant. Here a read may take 5000 ms in total, however the bytes are
    // spaced.
    SetTimeouts(h, 0, 0, 5000);
    EXPECT_EQ(ReadAll(h, 5000), in);
}

TEST_F(PortweaveEndToEnd, ConnectSendsTheActiveKeyAndWritesParent) {
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    // The connect must be the first message sent. Its payload is the active key's path in UTF-16,
    // and the Key value under that path leads back to the port's own key.
    auto sends = stack_.CallsTo("IBtv::Send");
    ASSERT_FALSE(sends.empty());
    ASSERT_EQ(sends.front().args.at(1), static_cast<ULONG_PTR>(BTV_CONNECT));
    const Bytes& payload = sends.front().bytes;
    ASSERT_GE(payload.size(), 2u);
    // The payload is counted in bytes and the string in 2-byte characters, hence the division.
    std::u16string path(reinterpret_cast<const char16_t*>(payload.data()), payload.size() / 2);
    EXPECT_EQ(path.back(), u'\0') << "the path goes with its NUL";
    path.pop_back();
    EXPECT_EQ(path.rfind(u"Drivers\\Active\\", 0), 0u) << "the active key path";
    EXPECT_EQ(host_testing::RegistryString(HKEY_LOCAL_MACHINE, path, u"Key"), kPortKey);
    EXPECT_TRUE(host_testing::RegistryDword(HKEY_LOCAL_MACHINE, kPortKey, u"Parent").has_value());
}

// A second open that asks for write access is refused while the first holds it, but one with no
// access is let in. Such a watcher may query the modem lines and set a wait mask; reading data or
// the DCB fails with ERROR_INVALID_ACCESS.
TEST_F(PortweaveEndToEnd, AccessRules) {
    HANDLE owner = OpenPort();
    ASSERT_NE(owner, INVALID_HANDLE_VALUE);
    // Cleared first so that an error code left by an earlier call cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(OpenPort(GENERIC_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCESS));
    HANDLE watcher = OpenPort(0);
    ASSERT_NE(watcher, INVALID_HANDLE_VALUE);
    DWORD status = 0;
    EXPECT_TRUE(GetCommModemStatus(watcher, &status));
    EXPECT_TRUE(SetCommMask(watcher, EV_RXCHAR));
    BYTE b;
    DWORD n;
    SetLastError(0);
    EXPECT_FALSE(ReadFile(watcher, &b, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCESS));
    DCB dcb{};
    SetLastError(0);
    EXPECT_FALSE(GetCommState(watcher, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCESS));
}

TEST_F(PortweaveEndToEnd, FirstOpenWithoutWriteAccessDoesNotConnect) {
    // The watcher makes the open count 1, so the owner that follows is not the first open and
    // starts no connection even though it has write access.
    HANDLE watcher = OpenPort(0);
    ASSERT_NE(watcher, INVALID_HANDLE_VALUE);
    HANDLE owner = OpenPort();
    ASSERT_NE(owner, INVALID_HANDLE_VALUE);
    EXPECT_EQ(stack_.CountCalls("IBtv::Open"), 0u) << "only a first open with write access connects";
}

TEST_F(PortweaveEndToEnd, ReceiveRingAcrossOverflowAndWrap) {
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WaitConnected(h));
    // With EV_RING alone in the mask, the 17 data messages cannot end the wait; the marker sent
    // after them does.
    ASSERT_TRUE(SetCommMask(h, EV_RING));
    // 17 messages of 4000 bytes: the ring keeps the first 65535.
    Bytes sent;
    // 17 times 4000 is 68000 bytes, so the last 2465 find no room. Each chunk gets its own seed,
    // so bytes lost or swapped between chunks would show in the comparison.
    for (int i = 0; i < 17; ++i) {
        Bytes chunk = Pattern(4000, 100 + i);
        sent.insert(sent.end(), chunk.begin(), chunk.end());
        RemoteSend(chunk);
    }
    // The ring marker arrives after every data message was processed.
    ASSERT_TRUE(WaitReceived(17));
    // The arguments are DSR, CTS, ring and DCD, in that order; this one turns on ring alone.
    RemoteLines(0, 0, 1, 0);
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(h, &events, nullptr));
    EXPECT_EQ(events, static_cast<DWORD>(EV_RING));
    EXPECT_EQ(InQueue(h), 65535u) << "the ring keeps one byte free; the rest was dropped";
    // MAXDWORD with two zeros makes a read return at once with what is there. ReadAll asks for
    // 70000, gets the 65535 held, and the empty read after them ends its loop.
    SetTimeouts(h, MAXDWORD, 0, 0);
    EXPECT_EQ(ReadAll(h, 70000), Bytes(sent.begin(), sent.begin() + 65535));

    // 65535 bytes have already passed through a ring of 65536, so 3000 more cannot lie in one
    // piece before its end.
    Bytes wrapped = Pattern(3000, 9);
    RemoteSend(wrapped);
    SetTimeouts(h, 0, 0, 5000);
    EXPECT_EQ(ReadAll(h, 3000), wrapped) << "in order across the wrap";
}

TEST_F(PortweaveEndToEnd, ReadTimeouts) {
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WaitConnected(h));
    BYTE buffer[16];
    DWORD n = 99;
    SetTimeouts(h, MAXDWORD, 0, 0);
    ASSERT_TRUE(ReadFile(h, buffer, 10, &n, nullptr));
    EXPECT_EQ(n, 0u) << "returns at once with nothing";

    // The total is 0 ms for each of the 10 bytes plus 60. With no data the read has to last at
    // least that long and then succeed with 0 bytes.
    SetTimeouts(h, 0, 0, 60);
    DWORD start = GetTickCount();
    ASSERT_TRUE(ReadFile(h, buffer, 10, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_GE(GetTickCount() - start, 60u);

    // With interval and multiplier both MAXDWORD, a read ends as soon as any bytes are there and
    // otherwise waits up to the constant. So 3 bytes satisfy a request for 10, long before the
    // 5000 ms are over.
    SetTimeouts(h, MAXDWORD, MAXDWORD, 5000);
    auto read = StartRead(h, 10);
    RemoteSend({1, 2, 3});
    EXPECT_EQ(read.get().value, 3u) << "returns on the first bytes";
}

TEST_F(PortweaveEndToEnd, XonXoffAtTheirThresholds) {
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WaitConnected(h));
    ChangeDcb(h, [](DCB& d) {
        d.fInX = 1;
        d.fOutX = 1;
    });
    // The ring line again marks the end of the data: once its event comes, the queue count is
    // final and can be compared exactly.
    ASSERT_TRUE(SetCommMask(h, EV_RING));
    // 65408 bytes leave exactly XoffLim (128) free: XOFF goes out.
    for (int i = 0; i < 16; ++i) RemoteSend(Bytes(4088, 'A'));
    ASSERT_TRUE(WaitReceived(16));
    RemoteLines(0, 0, 1, 0);
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(h, &events, nullptr));
    // 16 times 4088 is 65408, and 65536 less 65408 is 128, so this sits on the threshold itself
    // and not past it.
    EXPECT_EQ(InQueue(h), 65408u);
    EXPECT_EQ(RemoteReceive(1), Bytes{0x13});
    COMSTAT stat{};
    DWORD errors = 0;
    ASSERT_TRUE(ClearCommError(h, &errors, &stat));
    EXPECT_TRUE(stat.fXoffSent);

    // A read that leaves more than XoffLim free sends XON.
    BYTE b;
    DWORD n = 0;
    SetTimeouts(h, MAXDWORD, 0, 0);
    // One byte read takes the free space from 128 to 129, the smallest step that lies above
    // XoffLim.
    ASSERT_TRUE(ReadFile(h, &b, 1, &n, nullptr));
    EXPECT_EQ(RemoteReceive(1), Bytes{0x11});
    // Drops the 65407 bytes still held, so that the ring is far from its threshold while the
    // output side is tested.
    ASSERT_TRUE(PurgeComm(h, PURGE_RXCLEAR));

    // XOFF from the remote holds writes until its XON.
    RemoteSend({0x13});
    // The XOFF is handled on another thread, so the test polls until the hold is reported; a write
    // issued earlier could still slip out.
    ASSERT_TRUE(host_testing::WaitUntil([&] {
        ClearCommError(h, &errors, &stat);
        return stat.fXoffHold != 0;
    }));
    // Gives writes 80 ms in total. A held write that runs out of time still returns TRUE, so the
    // count of 0 is what shows the hold.
    SetTimeouts(h, MAXDWORD, 0, 0, 0, 80);
    BYTE data[3] = {7, 8, 9};
    ASSERT_TRUE(WriteFile(h, data, 3, &n, nullptr));
    EXPECT_EQ(n, 0u) << "held: nothing goes out before the time-out";
    // Zero write time-outs mean no limit: the next write stays blocked until the XON releases it
    // and cannot pass by timing out.
    SetTimeouts(h, MAXDWORD, 0, 0, 0, 0);
    // The lambda takes data by reference, which holds because get() below waits for the write
    // before data goes out of scope.
    auto write = std::async(std::launch::async, [&] {
        DWORD w = 0;
        WriteFile(h, data, 3, &w, nullptr);
        return w;
    });
    RemoteSend({0x11});
    EXPECT_EQ(write.get(), 3u);
    EXPECT_EQ(RemoteReceive(3), (Bytes{7, 8, 9}));
}

TEST_F(PortweaveEndToEnd, CtsFlowHoldsWritesUntilTheRemoteRaisesCts) {
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WaitConnected(h));
    ChangeDcb(h, [](DCB& d) { d.fOutxCtsFlow = 1; });
    ASSERT_TRUE(SetCommMask(h, EV_CTS));
    RemoteLines(1, 0, 0, 1);  // CTS drops
    // The event shows that the port has processed the CTS drop; without this wait the write could
    // run while CTS still counted as on.
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(h, &events, nullptr));
    EXPECT_EQ(events, static_cast<DWORD>(EV_CTS));
    SetTimeouts(h, MAXDWORD, 0, 0, 0, 60);
    BYTE data[2] = {5, 6};
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, data, 2, &n, nullptr));
    EXPECT_EQ(n, 0u) << "CTS is off";
    // DSR and DCD stay on and CTS comes back, so the second wait again reports EV_CTS alone and
    // the status shows all three lines.
    RemoteLines(1, 1, 0, 1);
    ASSERT_TRUE(WaitCommEvent(h, &events, nullptr));
    EXPECT_EQ(events, static_cast<DWORD>(EV_CTS));
    DWORD status = 0;
    ASSERT_TRUE(GetCommModemStatus(h, &status));
    EXPECT_EQ(status, static_cast<DWORD>(MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON));
    ASSERT_TRUE(WriteFile(h, data, 2, &n, nullptr));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(RemoteReceive(2), (Bytes{5, 6}));
}

// The link's copy of the settings rules output flow control; a new session
// starts from the defaults of its first open, not from what the last
// session's application set.
TEST_F(PortweaveEndToEnd, NewSessionDropsTheLastSessionsFlowControl) {
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WaitConnected(h));
    // Leaves CTS flow control on when the session ends, to see whether the next one inherits it.
    ChangeDcb(h, [](DCB& d) { d.fOutxCtsFlow = 1; });
    ClosePort(h);

    h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WaitConnected(h));
    ASSERT_TRUE(SetCommMask(h, EV_CTS));
    RemoteLines(1, 0, 0, 1);  // CTS drops
    DWORD events = 0;
    // Once the event has come, CTS is known to be off. Had the old flow control survived, the
    // write below would be held for its 5000 ms and return 0 bytes.
    ASSERT_TRUE(WaitCommEvent(h, &events, nullptr));
    SetTimeouts(h, MAXDWORD, 0, 0, 0, 5000);
    BYTE data[2] = {5, 6};
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, data, 2, &n, nullptr));
    EXPECT_EQ(n, 2u) << "the default settings have no CTS flow control";
    EXPECT_EQ(RemoteReceive(2), (Bytes{5, 6}));
}

// Each open has its own mask and its own pending events, so one event can end several waits, and
// each wait reports just the part its mask asks for.
TEST_F(PortweaveEndToEnd, EventsFanOutToSeveralOpens) {
    HANDLE owner = OpenPort();
    ASSERT_NE(owner, INVALID_HANDLE_VALUE);
    HANDLE data_watch = OpenPort(0);
    HANDLE line_watch = OpenPort(0);
    ASSERT_TRUE(WaitConnected(owner));
    ASSERT_TRUE(SetCommMask(owner, EV_RXCHAR));
    ASSERT_TRUE(SetCommMask(data_watch, EV_RXCHAR | EV_DSR));
    ASSERT_TRUE(SetCommMask(line_watch, EV_DSR | EV_RLSD));
    auto a = StartWait(owner);
    auto b = StartWait(data_watch);
    auto c = StartWait(line_watch);
    // EV_RXCHAR is in the first two masks but not in line_watch's, whose wait goes on until the
    // lines change.
    RemoteSend({1, 2, 3});
    EXPECT_EQ(a.get().value, static_cast<DWORD>(EV_RXCHAR));
    EXPECT_EQ(b.get().value, static_cast<DWORD>(EV_RXCHAR));
    RemoteLines(0, 1, 0, 0);  // DSR and DCD drop
    EXPECT_EQ(c.get().value, static_cast<DWORD>(EV_DSR | EV_RLSD));
    DWORD events = 0;
    // No wait was running on data_watch when the lines dropped, so the event stayed pending on
    // that open. EV_RLSD is missing because it is not in this mask.
    ASSERT_TRUE(WaitCommEvent(data_watch, &events, nullptr));
    EXPECT_EQ(events, static_cast<DWORD>(EV_DSR)) << "the line change waited for the next wait";
}

TEST_F(PortweaveEndToEnd, PurgeClearsAndAborts) {
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WaitConnected(h));
    RemoteSendIntoRing(h, Pattern(100));
    ASSERT_TRUE(PurgeComm(h, PURGE_RXCLEAR));
    EXPECT_EQ(InQueue(h), 0u);

    // All read time-outs at zero mean that the read never ends by itself, so its end below can
    // come only from the abort.
    SetTimeouts(h, 0, 0, 0);
    auto read = StartRead(h, 8);
    ASSERT_TRUE(Blocked(read));
    // An abort ends only a read in progress: repeat it until the read has
    // surely started.
    do {
        ASSERT_TRUE(PurgeComm(h, PURGE_RXABORT));
    } while (Blocked(read));
    EXPECT_EQ(read.get().value, 0u);
}

TEST_F(PortweaveEndToEnd, RemoteDisconnectEndsTheLink) {
    // Losing the link must end both kinds of blocked call: the read fails with ERROR_NOT_READY,
    // while the watcher's wait ends normally with EV_RLSD because DCD went away. After that, the
    // modem status and the properties still answer, but writing and reading the DCB are refused.
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WaitConnected(h));
    HANDLE watcher = OpenPort(0);
    ASSERT_TRUE(SetCommMask(watcher, EV_RLSD));

    SetTimeouts(h, 0, 0, 0);
    auto read = StartRead(h, 8);
    ASSERT_TRUE(Blocked(read));
    auto wait = StartWait(watcher);
    // Both calls have to be blocked before the disconnect; a read started after it would test the
    // check on entry and not the wake-up.
    ASSERT_TRUE(Blocked(wait));
    ASSERT_EQ(stack_->RemoteDisconnect(kLap, kUap, kNap), 0u);
    Outcome result = read.get();
    EXPECT_FALSE(result.ok) << "a port that needs its link fails the blocked read";
    EXPECT_EQ(result.error, static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_EQ(wait.get().value, static_cast<DWORD>(EV_RLSD));

    // Set to a value that is not 0, so the 0 checked below must have been written by the call.
    DWORD status = 0xFF;
    EXPECT_TRUE(GetCommModemStatus(h, &status)) << "queries still answer";
    EXPECT_EQ(status, 0u) << "the remote's lines are gone";
    COMMPROP prop{};
    EXPECT_TRUE(GetCommProperties(h, &prop));
    BYTE b = 1;
    DWORD n = 0;
    SetLastError(0);
    EXPECT_FALSE(WriteFile(h, &b, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
    DCB dcb{};
    SetLastError(0);
    EXPECT_FALSE(GetCommState(h, &dcb));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
}

TEST_F(PortweaveEndToEnd, StackStopEndsTheLink) {
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WaitConnected(h));
    SetTimeouts(h, 0, 0, 0);
    auto read = StartRead(h, 8);
    ASSERT_TRUE(Blocked(read));
    stack_->Stop();
    Outcome result = read.get();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, static_cast<DWORD>(ERROR_NOT_READY));
    BYTE b = 1;
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(h, &b, 1, &n, nullptr)) << "no write hangs on a stopped stack";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
    // Closed while the stack is still stopped, so the close itself must also cope without it; the
    // stack runs again afterwards.
    ClosePort(h);
    stack_->Start();
}

TEST_F(PortweaveEndToEnd, StackFailingRightAfterTheConnectEndsTheLink) {
    // The connect has already succeeded when the reader fails, so OpenPort returns a good handle
    // and the loss shows a little later, on another thread. That is why the test polls.
    stack_->FailCall("IBtv::Wait", 7, 1);  // the reader's first wait
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    DCB dcb{};
    EXPECT_TRUE(host_testing::WaitUntil([&] {
        SetLastError(0);
        // Both conditions matter: the call has to fail, and with the error of a lost link. The
        // error is cleared on each poll so that an old one cannot count.
        return !GetCommState(h, &dcb) && GetLastError() == ERROR_NOT_READY;
    })) << "the port does not stay connected over a reader that ended";
}

// Neither the read nor the wait can end by time-out or event here, so their return shows that
// closing a handle wakes the calls blocked on it.
TEST_F(PortweaveEndToEnd, CloseFromAnotherThreadEndsBlockedCalls) {
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    HANDLE watcher = OpenPort(0);
    ASSERT_NE(watcher, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WaitConnected(h));
    SetTimeouts(h, 0, 0, 0);
    ASSERT_TRUE(SetCommMask(watcher, EV_RING));
    auto read = StartRead(h, 8);
    auto wait = StartWait(watcher);
    ASSERT_TRUE(Blocked(read));
    ASSERT_TRUE(Blocked(wait));
    // The closes run on their own thread, so that the test can collect both results while a close
    // may still be waiting for the calls to leave.
    std::thread closer([&] {
        ClosePort(h);
        ClosePort(watcher);
    });
    EXPECT_EQ(read.get().value, 0u);
    EXPECT_EQ(wait.get().value, 0u) << "the closed handle's wait ends with no event";
    closer.join();
    // Polled, since the stack may drop its handle a little after the close has returned.
    EXPECT_TRUE(host_testing::WaitUntil([&] { return stack_->Handles(1).empty(); })) << "the last close disconnects";
}

TEST_F(PortweaveEndToEnd, PropertiesGoldenBytes) {
    HANDLE h = OpenPort(0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    BYTE bytes[64];
    // Bytes the call leaves alone keep the value 0xCC, so the comparison also shows which parts of
    // the 64-byte structure were not written.
    memset(bytes, 0xCC, sizeof bytes);
    ASSERT_TRUE(GetCommProperties(h, reinterpret_cast<COMMPROP*>(bytes)));
    EXPECT_EQ(memcmp(bytes, kCommPropGolden, sizeof bytes), 0);
}

TEST_F(PortweaveEndToEnd, SettingsAndLinesGoToTheStack) {
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WaitConnected(h));
    // Forgets the messages of the connect, so the list below holds just what these calls caused.
    stack_->ClearCalls();
    ChangeDcb(h, [](DCB& d) { d.BaudRate = 57600; });
    ASSERT_TRUE(EscapeCommFunction(h, CLRDTR));
    ASSERT_TRUE(EscapeCommFunction(h, CLRDTR));    // no change: nothing sent
    ASSERT_TRUE(EscapeCommFunction(h, SETBREAK));  // break stays local
    std::vector<ULONG_PTR> types;
    // The four entries are the new settings, DTR raised, RTS raised, and the first CLRDTR. The
    // second CLRDTR and the break add none.
    for (auto& call : stack_.CallsTo("IBtv::Send")) types.push_back(call.args.at(1));
    // SET_DCB sends the settings, then raises DTR and RTS (the first open
    // left them alone); lines go out only when one changed.
    EXPECT_EQ(types, (std::vector<ULONG_PTR>{BTV_PORT_SETTINGS, BTV_MODEM_LINES, BTV_MODEM_LINES, BTV_MODEM_LINES}));
}

TEST_F(PortweaveEndToEnd, RefusedConnectFailsTheOpenAndASecondTryIsHeldBack) {
    // The stack is told to fail one send only, so the second refusal cannot come from it; the
    // unchanged count of opens proves that the port refused by itself.
    stack_->FailCall("IBtv::Send", 3408, 1);
    {
        host_testing::ManualClock clock;  // the retry comes within the same millisecond
        SetLastError(0);
        EXPECT_EQ(OpenPort(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPEN_FAILED));
        size_t opens = stack_.CountCalls("IBtv::Open");
        EXPECT_EQ(OpenPort(), INVALID_HANDLE_VALUE) << "a retry right after a failure is refused";
        EXPECT_EQ(stack_.CountCalls("IBtv::Open"), opens) << "without reaching the stack";
    }
    HANDLE h = OpenPort();
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "the third attempt goes through";
}

TEST_F(PortweaveEndToEnd, StackGoneFailsTheOpen) {
    stack_->Vanish();
    SetLastError(0);
    EXPECT_EQ(OpenPort(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPEN_FAILED));
    // A named event can be opened only while somebody holds a handle to it, so a null result shows
    // that the failed open left none behind.
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"QuorlStackGone"), nullptr)
        << "the event made for the test is gone again";
    stack_->Reset();
}

TEST_F(PortweaveEndToEnd, PortWithoutALinkCarriesNothingButWorks) {
    // No client settings: the stack says the port may work without a link.
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kPortKey, u"Mode", u"server");
    // The need for a link is settled at connect, so the mode has to be in the key before this
    // open. A port that does not need one never counts as down, so the DCB can be read here
    // although no remote device is there.
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    BYTE data[4] = {1, 2, 3, 4};
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, data, 4, &n, nullptr));
    EXPECT_EQ(n, 4u) << "the stack takes everything";
    DCB dcb{};
    EXPECT_TRUE(GetCommState(h, &dcb));
}

// A port key without PurgeDelay: a receive purge waits 400 ms in the link.
class PortweaveDefaultPurgeDelay : public PortweaveEndToEnd {
protected:
    void PrepareKeys() override {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPortKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        RegDeleteValueW(key, u"PurgeDelay");
        RegCloseKey(key);
    }
};

TEST_F(PortweaveDefaultPurgeDelay, ReceivePurgeWaitsTheDefaultDelay) {
    // The 100 bytes are in the ring before the clock is read, so the measured time is the purge
    // alone. The delay is checked as a lower bound, since a busy machine may add to it.
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WaitConnected(h));
    RemoteSendIntoRing(h, Pattern(100));
    DWORD start = GetTickCount();
    ASSERT_TRUE(PurgeComm(h, PURGE_RXCLEAR));
    EXPECT_GE(GetTickCount() - start, 400u);
    EXPECT_EQ(InQueue(h), 0u);
}

class PortweaveNullModem : public PortweaveEndToEnd {
protected:
    void PrepareKeys() override {
        // Sets up three things: the null-modem switch on the port, the default connection that a
        // close should restore, and a current connection that differs from it, so that the restore
        // is visible.
        SetPortValue(u"NullModem", 1);
        host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Nodeward\\1.0",
                                        u"DefaultAsyncSetting", u"Serial 115200");
        host_testing::SetRegistryString(HKEY_CURRENT_USER, u"ControlPanel\\Comm", u"Cnct", u"Bluetooth");
    }
    void TearDown() override {
        PortweaveEndToEnd::TearDown();
        // The test deletes this key itself halfway through; this covers a run that an ASSERT ended
        // before that point, which would otherwise leave the default for later tests.
        host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Nodeward\\1.0");
    }
};

TEST_F(PortweaveNullModem, RaisesDcdAndRestoresTheConnection) {
    HANDLE h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(WaitConnected(h));
    // EV_RLSD is in the mask so that a DCD change would be reported; getting EV_CTS alone shows
    // that the port hid the drop.
    ASSERT_TRUE(SetCommMask(h, EV_RLSD | EV_CTS));
    RemoteLines(1, 0, 0, 0);  // the remote drops CTS and DCD
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(h, &events, nullptr));
    EXPECT_EQ(events, static_cast<DWORD>(EV_CTS)) << "DCD stays on while the null-modem port is open";
    DWORD status = 0;
    ASSERT_TRUE(GetCommModemStatus(h, &status));
    // The remote left just DSR on, so the DCD bit here comes from the port.
    EXPECT_EQ(status, static_cast<DWORD>(MS_DSR_ON | MS_RLSD_ON));
    ClosePort(h);
    EXPECT_EQ(host_testing::RegistryString(HKEY_CURRENT_USER, u"ControlPanel\\Comm", u"Cnct"), u"Serial 115200");

    // With the default gone, the second session's close has to fall back to another value. Opening
    // and closing is enough to trigger it.
    host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Nodeward\\1.0");
    h = OpenPort();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ClosePort(h);
    EXPECT_EQ(host_testing::RegistryString(HKEY_CURRENT_USER, u"ControlPanel\\Comm", u"Cnct"), u"`USB")
        << "without a default the platform's USB connection comes back";
}

}  // namespace
}  // namespace pwtest
