// The serial port layer over a test double link: opens and access rules,
// the receive ring, time-outs, flow control, events, purge and the serial
// controls' gating.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <future>

#include "host_testing/device.h"

#include "commprop_golden.h"
#include "fake_link.h"
#include "serial_port.h"

namespace {

constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;
// Reads and writes report failure as all ones, so 0 remains an ordinary result: a call that ended
// without moving a byte.
constexpr DWORD kFailed = static_cast<DWORD>(-1);

// The values wrap after 255: with first = 7, the byte at index 249 is 0. Bytes that are lost,
// doubled or swapped therefore show up in a comparison, unless the shift is a multiple of 256.
std::vector<BYTE> Counting(DWORD count, BYTE first = 0) {
    std::vector<BYTE> bytes(count);
    for (DWORD i = 0; i < count; ++i) bytes[i] = static_cast<BYTE>(first + i);
    return bytes;
}

// One port over one fake link, called through the Serial functions directly instead of through
// device handles. Tests make their opens with Open, so that TearDown can close whatever is left
// before it deinitialises the port.
class PortweaveSerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The link has to be named before SerialInit, since the table hands out whichever link was
        // set last.
        ExpectLink(&link_);
        port_ = SerialInit(u"Drivers\\Active\\77", &g_FakeLinkTable);
        ASSERT_NE(port_, nullptr);
    }
    void TearDown() override {
        for (SerialOpen* open : opens_) SerialClose(open);
        EXPECT_TRUE(SerialDeinit(port_));
    }

    // A refused open returns null and is not recorded, so tests can expect a refusal without
    // upsetting TearDown.
    SerialOpen* Open(DWORD access) {
        SerialOpen* open = SerialOpenPort(port_, access, 0);
        if (open != nullptr) opens_.push_back(open);
        return open;
    }
    void Close(SerialOpen* open) {
        // The open is forgotten first, because SerialClose ends its life and TearDown would
        // otherwise close it again.
        opens_.erase(std::remove(opens_.begin(), opens_.end(), open), opens_.end());
        EXPECT_TRUE(SerialClose(open));
    }

    // The returned byte count is dropped; a test that needs it calls SerialIoControl itself. The
    // last error stays readable for the caller after a failure.
    BOOL Control(SerialOpen* open, DWORD code, const void* in = nullptr, DWORD in_size = 0, void* out = nullptr,
                 DWORD out_size = 0) {
        DWORD returned = 0;
        return SerialIoControl(open, code, static_cast<const BYTE*>(in), in_size, static_cast<BYTE*>(out), out_size,
                               &returned);
    }
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    // If the control fails, the caller goes on with a zeroed DCB.
    DCB GetDcb(SerialOpen* open) {
        DCB dcb{};
        EXPECT_TRUE(Control(open, IOCTL_SERIAL_GET_DCB, nullptr, 0, &dcb, sizeof dcb));
        return dcb;
    }
    void SetDcb(SerialOpen* open, const DCB& dcb) {
        ASSERT_TRUE(Control(open, IOCTL_SERIAL_SET_DCB, &dcb, sizeof dcb));
    }
    // Taken by value so that callers can pass a braced list. Fields left out become 0, so a list
    // of three sets the read time-outs and turns the write time-outs off.
    void SetTimeouts(SerialOpen* open, COMMTIMEOUTS to) {
        ASSERT_TRUE(Control(open, IOCTL_SERIAL_SET_TIMEOUTS, &to, sizeof to));
    }
    SERIAL_DEV_STATUS Status(SerialOpen* open) {
        SERIAL_DEV_STATUS status{};
        EXPECT_TRUE(Control(open, IOCTL_SERIAL_GET_COMMSTATUS, nullptr, 0, &status, sizeof status));
        return status;
    }
    void SetMask(SerialOpen* open, DWORD mask) {
        ASSERT_TRUE(Control(open, IOCTL_SERIAL_SET_WAIT_MASK, &mask, sizeof mask));
    }
    // The result is cut to the number of bytes read, so its size is the read's count. A failed
    // read records a test failure and gives an empty vector, which keeps kFailed from being used
    // as a size.
    std::vector<BYTE> Read(SerialOpen* open, DWORD count) {
        std::vector<BYTE> bytes(count);
        DWORD n = SerialRead(open, bytes.data(), count);
        EXPECT_NE(n, kFailed) << GetLastError();
        bytes.resize(n == kFailed ? 0 : n);
        return bytes;
    }
    DWORD RingCount(SerialOpen* open) { return Status(open).ComStat.cbInQue; }

    FakeLink link_;
    SerialPort* port_ = nullptr;
    std::vector<SerialOpen*> opens_;
};

// ---- Opens and access -----------------------------------------------------------------
TEST_F(PortweaveSerialTest, AccessRules) {
    SerialOpen* owner = Open(kRW);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(link_.opens, 1) << "the first open with write access connects";

    SetLastError(0);
    // The owner already holds the port's one open with access, so a request for either direction
    // is refused, even when it asks for less than the owner has.
    EXPECT_EQ(Open(GENERIC_WRITE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCESS));
    EXPECT_EQ(Open(GENERIC_READ), nullptr);

    SerialOpen* watcher = Open(0);
    ASSERT_NE(watcher, nullptr) << "opens without access are always allowed";
    DWORD status = 0;
    EXPECT_TRUE(Control(watcher, IOCTL_SERIAL_GET_MODEMSTATUS, nullptr, 0, &status, sizeof status));
    BYTE b;
    SetLastError(0);
    EXPECT_EQ(SerialRead(watcher, &b, 1), kFailed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCESS));
    EXPECT_EQ(SerialWrite(watcher, &b, 1), kFailed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCESS));

    // The watcher keeps the port in use after the owner goes. The next open with access is
    // therefore not a first open, and it takes over the standing link without connecting again.
    Close(owner);
    EXPECT_EQ(link_.closes, 0) << "the link stays while another open remains";
    SerialOpen* next = Open(GENERIC_READ | GENERIC_WRITE);
    ASSERT_NE(next, nullptr) << "the access open is free again";
    EXPECT_EQ(link_.opens, 1) << "only a first open connects";
    Close(next);
    Close(watcher);
    EXPECT_EQ(link_.closes, 1) << "the last close disconnects";
}

// Read access alone is enough to open the port but not to read from it: SerialRead is refused
// until the open has both rights.
TEST_F(PortweaveSerialTest, ReadNeedsReadAndWriteAccess) {
    SerialOpen* reader = Open(GENERIC_READ);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(link_.opens, 0) << "a first open without write access does not connect";
    BYTE b;
    SetLastError(0);
    EXPECT_EQ(SerialRead(reader, &b, 1), kFailed);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCESS));
}

TEST_F(PortweaveSerialTest, FailedConnectLeavesThePortFree) {
    // The last error comes from the failed connect, not from the access rules.
    link_.open_fails = true;
    SetLastError(0);
    EXPECT_EQ(Open(kRW), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPEN_FAILED));
    link_.open_fails = false;
    SerialOpen* open = Open(kRW);
    ASSERT_NE(open, nullptr) << "the failed open is not kept as the port's owner";
    // The fake counts the failed attempt as well, so two opens mean that the second call really
    // tried to connect again.
    EXPECT_EQ(link_.opens, 2);
}

// Two sessions are compared: the first checks the defaults, then changes them and closes; the
// second must show the same DCB although the time-outs from the first remain.
TEST_F(PortweaveSerialTest, FirstOpenAppliesDefaults) {
    SerialOpen* open = Open(kRW);
    DCB dcb = GetDcb(open);
    EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
    EXPECT_EQ(dcb.BaudRate, 9600u);
    // In the DCB's bit layout 0x1011 is fBinary (bit 0), fDtrControl 1 (bits 4 and 5) and
    // fRtsControl 1 (bits 12 and 13), so both lines are at their ENABLE setting and all flow
    // control is off.
    EXPECT_EQ(DcbFlagWord(dcb), 0x1011u);
    EXPECT_EQ(dcb.XonLim, 512);
    EXPECT_EQ(dcb.XoffLim, 128);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcb.XonChar, 17);
    EXPECT_EQ(dcb.XoffChar, 19);
    EXPECT_EQ(dcb.ErrorChar, 13);
    EXPECT_EQ(dcb.EofChar, 13);
    EXPECT_EQ(dcb.EvtChar, 13);
    EXPECT_EQ(memcmp(&link_.settings, &dcb, sizeof dcb), 0) << "the link gets the settings";
    EXPECT_TRUE(link_.TakeCalls().empty()) << "the first open leaves DTR and RTS alone";
    COMMTIMEOUTS to{};
    ASSERT_TRUE(Control(open, IOCTL_SERIAL_GET_TIMEOUTS, nullptr, 0, &to, sizeof to));
    EXPECT_EQ(to.ReadIntervalTimeout, 250u);
    EXPECT_EQ(to.ReadTotalTimeoutMultiplier, 10u);
    EXPECT_EQ(to.ReadTotalTimeoutConstant, 100u);
    EXPECT_EQ(to.WriteTotalTimeoutConstant, 0u);

    // The next session's first open starts from the defaults again, with the
    // flow-control state cleared; time-outs are the port's and stay.
    DCB changed = dcb;
    changed.BaudRate = 115200;
    changed.fOutX = 1;
    SetDcb(open, changed);
    // 19 is the default XoffChar. With fOutX on, it sets the output hold that the next session
    // must not inherit.
    link_.Deliver({19});
    SetTimeouts(open, {MAXDWORD, 0, 0, 0, 0});
    // Without this check the test could pass with a hold that had never been set.
    ASSERT_TRUE(Status(open).ComStat.fXoffHold);
    // This is the port's last open, so the one that follows counts as a first open again.
    Close(open);
    open = Open(kRW);
    DCB again = GetDcb(open);
    EXPECT_EQ(memcmp(&again, &dcb, sizeof dcb), 0);
    EXPECT_FALSE(Status(open).ComStat.fXoffHold);
    ASSERT_TRUE(Control(open, IOCTL_SERIAL_GET_TIMEOUTS, nullptr, 0, &to, sizeof to));
    EXPECT_EQ(to.ReadIntervalTimeout, MAXDWORD);
}

// ---- The receive ring ------------------------------------------------------------------------
TEST_F(PortweaveSerialTest, RingKeepsOrderAcrossItsWrap) {
    SerialOpen* open = Open(kRW);
    // MAXDWORD, 0, 0 makes a read return at once with what is queued, so it may ask for more than
    // the ring holds without blocking.
    SetTimeouts(open, {MAXDWORD, 0, 0, 0, 0});
    // Fill to near the end, drain, then write across the wrap point.
    link_.Deliver(Counting(60000));
    // Reading everything back empties the ring but leaves its positions near the end of the
    // buffer, which sets up the wrap.
    EXPECT_EQ(Read(open, 60000), Counting(60000));
    // In a ring of 65,536 bytes, 5,536 of these fit before the end and the other 14,464 continue
    // at the start. Starting at 7 makes them differ from the first block, so stale bytes would be
    // noticed.
    std::vector<BYTE> across = Counting(20000, 7);
    link_.Deliver(across);
    EXPECT_EQ(RingCount(open), 20000u);
    EXPECT_EQ(Read(open, 30000), across) << "bytes come back in order across the wrap";
    EXPECT_EQ(RingCount(open), 0u);
}

TEST_F(PortweaveSerialTest, RingOverflowDropsTheNewestBytes) {
    SerialOpen* open = Open(kRW);
    SetTimeouts(open, {MAXDWORD, 0, 0, 0, 0});
    // Of the 70,000 bytes, 65,535 fit into a 65,536-byte ring and the last 4,465 find no room.
    std::vector<BYTE> bytes = Counting(70000, 3);
    link_.Deliver(bytes);
    EXPECT_EQ(RingCount(open), RING_BYTES - 1) << "the ring keeps one byte free";
    EXPECT_TRUE(link_.staged.empty()) << "what finds no room is dropped";
    // The oldest bytes are the ones kept: the expected data is the front of the input, not its
    // tail.
    std::vector<BYTE> kept(bytes.begin(), bytes.begin() + (RING_BYTES - 1));
    EXPECT_EQ(Read(open, 70000), kept);
    // The new bytes start from another value, so they cannot be taken for leftovers of the
    // overflow.
    link_.Deliver(Counting(10, 9));
    EXPECT_EQ(Read(open, 100), Counting(10, 9)) << "the ring works on after an overflow";
}

// ---- Read time-outs
// ------------------------------------------------------------------------------
struct ReadCase {
    const char* name;
    COMMTIMEOUTS timeouts;
    DWORD queued;  // bytes in the ring before the read
    DWORD late;    // bytes delivered 30 ms into the read
    DWORD asked;
    // Bytes the read returns, which may be fewer than asked when a time-out ends it.
    DWORD expected;
    // A lower bound only; the test applies one common upper bound to all rows.
    DWORD min_elapsed;  // device milliseconds the read must at least take
};

// The total time-out counts the bytes asked for, not those still missing: constant 20, multiplier
// 10 and 5 bytes asked give 20 + 5 x 10 = 70 ms, although one byte was already queued. In the row
// with interval 20 and total 5000, the pause after the queued bytes ends the read long before the
// total does.
constexpr ReadCase kReadCases[] = {
    {"MAXDWORD,0,0 with nothing queued returns at once", {MAXDWORD, 0, 0}, 0, 0, 10, 0, 0},
    {"MAXDWORD,0,0 returns what is queued", {MAXDWORD, 0, 0}, 3, 0, 10, 3, 0},
    {"MAXDWORD,MAXDWORD,C returns queued bytes at once", {MAXDWORD, MAXDWORD, 5000}, 2, 0, 10, 2, 0},
    {"MAXDWORD,MAXDWORD,C returns on the first byte", {MAXDWORD, MAXDWORD, 5000}, 0, 4, 10, 4, 30},
    {"MAXDWORD,MAXDWORD,C times out after C", {MAXDWORD, MAXDWORD, 60}, 0, 0, 10, 0, 60},
    {"total time-out C + n*M", {0, 10, 20}, 1, 0, 5, 1, 70},
    {"total time-out with a late arrival", {0, 0, 80}, 0, 3, 10, 3, 80},
    {"interval time-out after the first bytes", {40, 0, 0}, 3, 0, 10, 3, 40},
    {"interval with a total time-out", {20, 0, 5000}, 2, 0, 10, 2, 20},
    {"no time-outs waits for every byte", {0, 0, 0}, 4, 6, 10, 10, 30},
    {"read of exactly what is queued needs no wait", {0, 0, 0}, 8, 0, 8, 8, 0},
};

TEST_F(PortweaveSerialTest, ReadTimeoutTable) {
    SerialOpen* open = Open(kRW);
    // Device time moves under the test's control from here on, so the rows need no real sleeps and
    // GetTickCount measures the time that the test lets pass.
    host_testing::ManualClock clock;
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        SetTimeouts(open, c.timeouts);
        if (c.queued != 0) link_.DeliverCounting(c.queued, 1);
        DWORD start = GetTickCount();
        std::atomic<bool> done{false};
        // The read needs a thread of its own, because it may block until this thread moves the
        // clock or delivers bytes.
        auto read = std::async(std::launch::async, [&] {
            std::vector<BYTE> bytes = Read(open, c.asked);
            // Set after the read returns and polled by the other thread, hence the atomic.
            done = true;
            return bytes;
        });
        // The reader must be seen waiting on its event first. Bytes delivered earlier would simply
        // be queued data, and the 30 ms would pass before the read had begun.
        if (c.late != 0) {
            // Late bytes come 30 ms into a read that is already waiting.
            ASSERT_TRUE(host_testing::WaitUntil([&] { return host_testing::WaitersOn(port_->hReadEvent) == 1; }));
            // The clock moves before the delivery, so a read that ends on these bytes has taken at
            // least 30 ms.
            clock.Advance(30);
            link_.DeliverCounting(c.late, 100);
        }
        // Time goes on until the read ends by itself, either on a time-out or because it has its
        // bytes.
        ASSERT_TRUE(clock.AdvanceUntil([&] { return done.load(); }));
        std::vector<BYTE> bytes = read.get();
        DWORD elapsed = GetTickCount() - start;
        EXPECT_EQ(bytes.size(), c.expected);
        EXPECT_GE(elapsed, c.min_elapsed);
        EXPECT_LT(elapsed, 4000u) << "no read waits far past its time-outs";
        // The rows share one ring, and a leftover byte would count as queued in the next row. The
        // read time-outs are changed first so that the drain itself cannot block.
        SetTimeouts(open, {MAXDWORD, 0, 0});
        Read(open, 100);  // drain what is left
    }
}

// ---- Flow control
// -------------------------------------------------------------------------------------
TEST_F(PortweaveSerialTest, XoffAndXonAtTheirThresholds) {
    SerialOpen* open = Open(kRW);
    DCB dcb = GetDcb(open);
    // Only fInX is switched on. fOutX stays off, yet the hold on the port's own output is still
    // expected once XOFF has gone out.
    dcb.fInX = 1;
    SetDcb(open, dcb);
    SetTimeouts(open, {MAXDWORD, 0, 0});
    const DWORD threshold = RING_BYTES - dcb.XoffLim;  // XOFF once no more than XoffLim is free
    // With the default XoffLim of 128 and 65,536 bytes, the threshold is 65,408. This delivery
    // stops at 65,407, leaving 129 free, and the single byte after it brings the free space to 128
    // and triggers XOFF.
    link_.Deliver(std::vector<BYTE>(threshold - 1, 'A'));
    EXPECT_TRUE(link_.TakeChars().empty());
    EXPECT_FALSE(Status(open).ComStat.fXoffSent);
    link_.Deliver(std::vector<BYTE>(1, 'A'));
    EXPECT_EQ(link_.TakeChars(), std::vector<BYTE>{19});
    SERIAL_DEV_STATUS status = Status(open);
    EXPECT_TRUE(status.ComStat.fXoffSent);
    EXPECT_TRUE(status.ComStat.fXoffHold) << "without fTXContinueOnXoff the port holds its output";
    link_.Deliver(std::vector<BYTE>(5, 'A'));
    EXPECT_TRUE(link_.TakeChars().empty()) << "XOFF goes out once";

    // The ring holds 65,413 bytes here. Taking 5 brings it back to 65,408, exactly at the limit;
    // one more byte leaves 129 free.
    Read(open, 5);  // free = XoffLim: still throttled
    EXPECT_TRUE(link_.TakeChars().empty());
    // The release is measured against XoffLim, as the throttle was; the default XonLim of 512 does
    // not enter into this step.
    Read(open, 1);
    EXPECT_EQ(link_.TakeChars(), std::vector<BYTE>{17}) << "XON once more than XoffLim is free";
    status = Status(open);
    EXPECT_FALSE(status.ComStat.fXoffSent);
    EXPECT_FALSE(status.ComStat.fXoffHold);
}

TEST_F(PortweaveSerialTest, ReceivedXoffHoldsWritesUntilXon) {
    SerialOpen* open = Open(kRW);
    DCB dcb = GetDcb(open);
    dcb.fOutX = 1;
    SetDcb(open, dcb);
    SetTimeouts(open, {MAXDWORD, 0, 0, 0, 60});
    // 19 is XoffChar. It takes effect in the middle of the delivery, but the ordinary byte after
    // it is still received, since XOFF stops this port's sending and not its receiving.
    link_.Deliver({'a', 19, 'b'});
    EXPECT_EQ(Read(open, 10), (std::vector<BYTE>{'a', 'b'})) << "flow characters are taken out";
    EXPECT_TRUE(Status(open).ComStat.fXoffHold);

    BYTE data[4] = {1, 2, 3, 4};
    DWORD start = GetTickCount();
    // The write time-out is the constant alone, 60 ms, as the multiplier is 0. Ending on it counts
    // as success with no bytes, not as kFailed.
    EXPECT_EQ(SerialWrite(open, data, 4), 0u) << "a held write sends nothing until its time-out";
    EXPECT_GE(GetTickCount() - start, 60u);
    EXPECT_TRUE(link_.sent.empty());

    // With both write time-outs at 0 the next write has no limit, so nothing but the XON can let
    // it finish.
    SetTimeouts(open, {MAXDWORD, 0, 0, 0, 0});
    auto write = std::async(std::launch::async, [&] { return SerialWrite(open, data, 4); });
    // The writer must already be blocked when XON arrives; otherwise the hold would be gone before
    // the write began and its release would go untested.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return host_testing::WaitersOn(port_->hWriteEvent) == 1; }));
    link_.Deliver(std::vector<BYTE>{17});
    EXPECT_EQ(write.get(), 4u) << "XON releases the held write";
    EXPECT_EQ(link_.sent, (std::vector<BYTE>{1, 2, 3, 4}));
    EXPECT_FALSE(Status(open).ComStat.fXoffHold);
}

TEST_F(PortweaveSerialTest, TurningXonXoffOffReleasesAHeldOutput) {
    SerialOpen* open = Open(kRW);
    DCB dcb = GetDcb(open);
    dcb.fOutX = 1;
    SetDcb(open, dcb);
    link_.Deliver({19});
    ASSERT_TRUE(Status(open).ComStat.fXoffHold);
    // The hold was set by a received XOFF. Once fOutX is off, a received 17 is plain data, so the
    // change of settings has to lift the hold itself.
    dcb.fOutX = 0;
    SetDcb(open, dcb);
    EXPECT_FALSE(Status(open).ComStat.fXoffHold) << "no XON can come to release it any more";
    // The time-out is there to end the test: if the hold stayed, the write would come back short
    // after 5 seconds instead of blocking for good.
    SetTimeouts(open, {MAXDWORD, 0, 0, 0, 5000});
    BYTE data[2] = {1, 2};
    EXPECT_EQ(SerialWrite(open, data, 2), 2u);
    EXPECT_EQ(link_.sent, (std::vector<BYTE>{1, 2}));
}

// The names in lower and raise are the entries that the fake link records for the two line
// changes.
struct HandshakeCase {
    const char* name;
    DWORD dtr_control;
    DWORD rts_control;
    const char* lower;
    const char* raise;
};

// In each row the other line is merely enabled, so its calls must not appear beside the expected
// one.
constexpr HandshakeCase kHandshakes[] = {
    {"DTR handshake", DTR_CONTROL_HANDSHAKE, RTS_CONTROL_ENABLE, "ClearDtr", "SetDtr"},
    {"RTS handshake", DTR_CONTROL_ENABLE, RTS_CONTROL_HANDSHAKE, "ClearRts", "SetRts"},
};

TEST_F(PortweaveSerialTest, HandshakeLinesFollowTheRingLevel) {
    SerialOpen* open = Open(kRW);
    for (const HandshakeCase& c : kHandshakes) {
        SCOPED_TRACE(c.name);
        DCB dcb = GetDcb(open);
        dcb.fDtrControl = c.dtr_control;
        dcb.fRtsControl = c.rts_control;
        SetDcb(open, dcb);
        // Applying the settings moves the lines too; those calls are thrown away so that the
        // checks see just what the ring level causes.
        link_.TakeCalls();
        // For a 65,536-byte ring this is 49,152 bytes.
        const DWORD three_quarters = RING_BYTES / 4 * 3;
        link_.Deliver(std::vector<BYTE>(three_quarters, 'A'));
        EXPECT_TRUE(link_.TakeCalls().empty()) << "exactly three quarters is not more";
        link_.Deliver(std::vector<BYTE>(1, 'A'));
        EXPECT_EQ(link_.TakeCalls(), std::vector<std::string>{c.lower});
        link_.Deliver(std::vector<BYTE>(100, 'A'));
        EXPECT_TRUE(link_.TakeCalls().empty()) << "lowered once";

        // Reads that need not wait leave the line down, even below half.
        SetTimeouts(open, {MAXDWORD, 0, 0});
        // The ring holds 49,152 + 101 = 49,253 bytes. The read takes 16,486 of them and leaves
        // 32,767, one below half, so the level alone would allow the line to rise.
        Read(open, three_quarters + 101 - RING_BYTES / 2 + 1);
        EXPECT_TRUE(link_.TakeCalls().empty());
        // A read that has to wait raises it.
        SetTimeouts(open, {0, 0, 10});
        // The ring can hold at most RING_BYTES - 1 bytes, so this request cannot be met from it
        // and has to wait out the 10 ms. It also empties the ring for the next row.
        Read(open, RING_BYTES);
        EXPECT_EQ(link_.TakeCalls(), std::vector<std::string>{c.raise});
    }
}

TEST_F(PortweaveSerialTest, HandshakeForbidsSettingTheLineByHand) {
    SerialOpen* open = Open(kRW);
    DCB dcb = GetDcb(open);
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    SetDcb(open, dcb);
    // Clearing is refused as well as setting, and the last error is reset before each call so that
    // an old code cannot satisfy the check.
    for (DWORD code : {IOCTL_SERIAL_SET_DTR, IOCTL_SERIAL_CLR_DTR, IOCTL_SERIAL_SET_RTS, IOCTL_SERIAL_CLR_RTS}) {
        SetLastError(0);
        EXPECT_FALSE(Control(open, code));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    // RTS is switched to DISABLE, not ENABLE, to show that a line which the settings leave low can
    // still be raised by hand.
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    SetDcb(open, dcb);
    link_.TakeCalls();
    EXPECT_TRUE(Control(open, IOCTL_SERIAL_CLR_DTR));
    EXPECT_TRUE(Control(open, IOCTL_SERIAL_SET_RTS));
    EXPECT_TRUE(Control(open, IOCTL_SERIAL_SET_BREAK_ON));
    EXPECT_EQ(link_.TakeCalls(), (std::vector<std::string>{"ClearDtr", "SetRts", "SetBreak"}));
}

// ---- Writes
// -----------------------------------------------------------------------------------------------
TEST_F(PortweaveSerialTest, WriteGoesOutInWhatTheLinkTakes) {
    SerialOpen* open = Open(kRW);
    SetMask(open, EV_TXEMPTY);
    // 1,000 bytes at 300 a call need four sends: 300, 300, 300 and 100. The caller sees one write
    // that returns the full count.
    link_.accept_per_send = 300;
    std::vector<BYTE> data = Counting(1000);
    EXPECT_EQ(SerialWrite(open, data.data(), 1000), 1000u);
    EXPECT_EQ(link_.sent, data);
    DWORD events = 0;
    // The event was raised during the write, before anyone waited. It stays pending, so this wait
    // returns at once on the same thread.
    EXPECT_TRUE(Control(open, IOCTL_SERIAL_WAIT_ON_MASK, nullptr, 0, &events, sizeof events));
    EXPECT_EQ(events, static_cast<DWORD>(EV_TXEMPTY));
    EXPECT_EQ(Status(open).ComStat.cbOutQue, 0u);
}

// A write that fails still ends, and a WaitCommEvent on another open sees it.
TEST_F(PortweaveSerialTest, FailedWritesRaiseTxEmpty) {
    const struct {
        const char* name;
        bool down_before;   // the live link is gone when the write starts
        bool lost_on_send;  // the live link goes while the write waits
        DWORD sent;
    } cases[] = {
        {"link down at the start", true, false, 0},
        {"link lost mid-write", false, true, 4},
    };
    // The writer and a passive open both watch for the end of the write, since the event has to
    // reach each open whose mask includes it.
    SerialOpen* owner = Open(kRW);
    SerialOpen* watcher = Open(0);
    SetMask(owner, EV_TXEMPTY);
    SetMask(watcher, EV_TXEMPTY | EV_RXCHAR);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link_.sent.clear();
        // With 4 bytes per call, a 10-byte write needs more than one send. In the second case the
        // first send takes 4 bytes and drops the link, so the write fails although part of it went
        // out.
        link_.accept_per_send = 4;
        link_.lost_on_send = c.lost_on_send;
        // The port's fields are set directly. fNeedsLink makes the port depend on fConnected,
        // which decides whether the link is down before the write or goes during it.
        port_->fNeedsLink = 1;
        port_->fConnected = c.down_before ? 0 : 1;
        std::vector<BYTE> data = Counting(10);
        SetLastError(0);
        EXPECT_EQ(SerialWrite(owner, data.data(), 10), kFailed);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
        EXPECT_EQ(link_.sent.size(), c.sent);
        // A wait on the mask is itself refused while a needed link is down, so the requirement is
        // lifted before the events are collected.
        port_->fNeedsLink = 0;
        for (SerialOpen* open : {owner, watcher}) {
            ASSERT_NE(open->dwPendingEvents.load() & EV_TXEMPTY, 0u) << "else the wait below never ends";
            DWORD events = 0;
            EXPECT_TRUE(Control(open, IOCTL_SERIAL_WAIT_ON_MASK, nullptr, 0, &events, sizeof events));
            EXPECT_EQ(events, static_cast<DWORD>(EV_TXEMPTY));
        }
        // The bytes that were never sent must not stay counted as queued output after the failure.
        EXPECT_EQ(Status(owner).ComStat.cbOutQue, 0u);
    }
}

TEST_F(PortweaveSerialTest, WriteTimesOutWhenTheLinkTakesNothing) {
    SerialOpen* open = Open(kRW);
    link_.accept_per_send = 0;
    // For 10 bytes the limit is 40 + 10 x 1 = 50 ms.
    SetTimeouts(open, {MAXDWORD, 0, 0, 1, 40});
    BYTE data[10] = {};
    DWORD start = GetTickCount();
    EXPECT_EQ(SerialWrite(open, data, 10), 0u);
    EXPECT_GE(GetTickCount() - start, 50u) << "constant + count x multiplier";
}

// RTS is raised for the whole write and lowered once at its end: three bytes give one pair of
// calls, not three.
TEST_F(PortweaveSerialTest, RtsToggleFramesEachWrite) {
    SerialOpen* open = Open(kRW);
    DCB dcb = GetDcb(open);
    dcb.fRtsControl = RTS_CONTROL_TOGGLE;
    SetDcb(open, dcb);
    link_.TakeCalls();
    BYTE data[3] = {1, 2, 3};
    EXPECT_EQ(SerialWrite(open, data, 3), 3u);
    EXPECT_EQ(link_.TakeCalls(), (std::vector<std::string>{"SetRts", "ClearRts"}));
}

// ---- Events
// --------------------------------------------------------------------------------------------------
TEST_F(PortweaveSerialTest, EventsFanOutToEveryOpenByItsMask) {
    // Three opens with overlapping masks wait at the same time, so one receive event has to wake
    // two of them and leave the third alone.
    SerialOpen* owner = Open(kRW);
    SerialOpen* both = Open(0);
    SerialOpen* cts_only = Open(0);
    SetMask(owner, EV_RXCHAR);
    SetMask(both, EV_RXCHAR | EV_CTS);
    SetMask(cts_only, EV_CTS);

    // Each wait runs on its own thread. A failed control is turned into all ones, which matches
    // none of the expected masks.
    auto wait = [this](SerialOpen* open) {
        return std::async(std::launch::async, [this, open] {
            DWORD events = 0xDEAD;
            BOOL ok = Control(open, IOCTL_SERIAL_WAIT_ON_MASK, nullptr, 0, &events, sizeof events);
            return ok ? events : 0xFFFFFFFFu;
        });
    };
    // The threads need not have reached their waits before the delivery: an event that comes first
    // stays pending for the open.
    auto owner_wait = wait(owner);
    auto both_wait = wait(both);
    auto cts_wait = wait(cts_only);
    link_.DeliverCounting(4, 1);
    EXPECT_EQ(owner_wait.get(), static_cast<DWORD>(EV_RXCHAR));
    EXPECT_EQ(both_wait.get(), static_cast<DWORD>(EV_RXCHAR));
    EXPECT_EQ(cts_wait.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "an open whose mask misses the event keeps waiting";
    // EV_DSR is raised as well although no open asked for it, so the reported value shows whether
    // the mask is applied.
    SerialSignalEvents(port_, EV_CTS | EV_DSR);
    EXPECT_EQ(cts_wait.get(), static_cast<DWORD>(EV_CTS)) << "only the events of the mask are reported";
}

TEST_F(PortweaveSerialTest, WaitOnMaskEndsWhenTheMaskChanges) {
    SerialOpen* open = Open(kRW);
    DWORD events = 0xDEAD;
    SetLastError(0);
    // The refused control still writes its output, replacing the marker 0xDEAD with 0.
    EXPECT_FALSE(Control(open, IOCTL_SERIAL_WAIT_ON_MASK, nullptr, 0, &events, sizeof events));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "no mask, nothing to wait for";
    EXPECT_EQ(events, 0u);

    SetMask(open, EV_RING);
    auto waiting = std::async(std::launch::async, [&] {
        DWORD got = 0xDEAD;
        BOOL ok = Control(open, IOCTL_SERIAL_WAIT_ON_MASK, nullptr, 0, &got, sizeof got);
        return std::make_pair(ok, got);
    });
    // Nothing signals the port during this time, so the wait must still be running or about to
    // start.
    ASSERT_EQ(waiting.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    do {
        SetMask(open, EV_RXCHAR);  // ends only a wait in progress: repeated until it surely started
    } while (waiting.wait_for(std::chrono::milliseconds(30)) == std::future_status::timeout);
    auto [ok, got] = waiting.get();
    // A change of mask ends the wait as a success with no events, so callers must accept 0 as a
    // normal answer.
    EXPECT_TRUE(ok);
    EXPECT_EQ(got, 0u);
}

TEST_F(PortweaveSerialTest, CloseEndsBlockedCallsOfThatOpen) {
    SerialOpen* owner = Open(kRW);
    SerialOpen* watcher = Open(0);
    SetMask(watcher, EV_RING);
    // All read time-outs are 0, so the read has no limit and only SerialPreClose can end it here.
    SetTimeouts(owner, {0, 0, 0});
    auto read = std::async(std::launch::async, [&] {
        BYTE b[4];
        return SerialRead(owner, b, 4);
    });
    auto wait = std::async(std::launch::async, [&] {
        DWORD got = 0xDEAD;
        Control(watcher, IOCTL_SERIAL_WAIT_ON_MASK, nullptr, 0, &got, sizeof got);
        return got;
    });
    ASSERT_EQ(read.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    // As the device manager does: PreClose at once, Close after the calls returned.
    SerialPreClose(owner);
    // Each open needs its own SerialPreClose: one holds the blocked read, the other the blocked
    // wait.
    SerialPreClose(watcher);
    // The ended read reports 0 bytes, not kFailed. Both results are collected before the closes,
    // because the blocked calls still use their opens.
    EXPECT_EQ(read.get(), 0u);
    EXPECT_EQ(wait.get(), 0u);
    Close(watcher);
    Close(owner);
    EXPECT_EQ(link_.closes, 1);
}

// ---- Purge
// --------------------------------------------------------------------------------------------------
TEST_F(PortweaveSerialTest, PurgeClearsAndAborts) {
    // Three purges follow one another on the same open: clearing the ring, ending a read, and
    // ending a write.
    SerialOpen* open = Open(kRW);
    DCB dcb = GetDcb(open);
    dcb.fInX = 1;
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    SetDcb(open, dcb);
    // With 100 bytes free the ring is past two limits at once: XOFF is due at 128 free, and DTR
    // drops above three quarters full.
    link_.Deliver(std::vector<BYTE>(RING_BYTES - 100, 'A'));
    EXPECT_EQ(link_.TakeChars(), std::vector<BYTE>{19});
    // Drops the lowering of DTR, so the next list shows just what the purge does.
    link_.TakeCalls();
    DWORD flags = PURGE_RXCLEAR;
    ASSERT_TRUE(Control(open, IOCTL_SERIAL_PURGE, &flags, sizeof flags));
    EXPECT_EQ(RingCount(open), 0u);
    EXPECT_EQ(link_.TakeChars(), std::vector<BYTE>{17}) << "XON follows the cleared ring";
    EXPECT_EQ(link_.TakeCalls(), std::vector<std::string>{"SetDtr"}) << "the handshake line comes back up";

    // The ring is empty and there are no time-outs, so the read blocks until it is aborted. The
    // write time-outs are 0 as well, which the write further down relies on.
    SetTimeouts(open, {0, 0, 0});
    auto read = std::async(std::launch::async, [&] {
        BYTE b[4];
        return SerialRead(open, b, 4);
    });
    // An abort ends only a call in progress: repeat it until the call has
    // surely started.
    ASSERT_EQ(read.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    flags = PURGE_RXABORT;
    do {
        ASSERT_TRUE(Control(open, IOCTL_SERIAL_PURGE, &flags, sizeof flags));
    } while (read.wait_for(std::chrono::milliseconds(30)) == std::future_status::timeout);
    EXPECT_EQ(read.get(), 0u);

    // XON has already lifted the output hold, so the write is kept waiting by a link that takes
    // nothing.
    link_.accept_per_send = 0;
    auto write = std::async(std::launch::async, [&] {
        BYTE b[4] = {};
        return SerialWrite(open, b, 4);
    });
    ASSERT_EQ(write.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    flags = PURGE_TXABORT;
    do {
        ASSERT_TRUE(Control(open, IOCTL_SERIAL_PURGE, &flags, sizeof flags));
    } while (write.wait_for(std::chrono::milliseconds(30)) == std::future_status::timeout);
    // The aborted write returns the bytes sent so far, here none, and does not fail.
    EXPECT_EQ(write.get(), 0u);
}

// ---- The serial controls
// ------------------------------------------------------------------------------------------
TEST_F(PortweaveSerialTest, PropertiesGoldenBytes) {
    // An open without access is enough for this query.
    SerialOpen* open = Open(0);
    BYTE bytes[64];
    // The buffer is filled with 0xCC, so a byte that the control leaves unwritten shows up instead
    // of passing for a zero.
    memset(bytes, 0xCC, sizeof bytes);
    DWORD returned = 0;
    ASSERT_TRUE(SerialIoControl(open, IOCTL_SERIAL_GET_PROPERTIES, nullptr, 0, bytes, sizeof bytes, &returned));
    EXPECT_EQ(returned, 64u);
    EXPECT_EQ(memcmp(bytes, kCommPropGolden, sizeof kCommPropGolden), 0);
}

// What a control requires before it is carried out: the least input and output sizes in bytes,
// where 0 means no minimum is tested, whether an open without access may use it, and whether the
// owner may use it while a needed link is down.
struct GateRow {
    DWORD code;
    DWORD in_min;
    DWORD out_min;
    bool open_to_all;
    bool while_link_down;
};

// The sizes are those of the structures passed: 4 for a DWORD, 20 for the five DWORDs of
// COMMTIMEOUTS, 28 for a DCB. The last two columns are independent: setting the mask needs no
// access but does need the link, while the comm status is the reverse. Reading the DCB needs both.
constexpr GateRow kGates[] = {
    {IOCTL_SERIAL_SET_BREAK_ON, 0, 0, false, false},   {IOCTL_SERIAL_SET_BREAK_OFF, 0, 0, false, false},
    {IOCTL_SERIAL_SET_DTR, 0, 0, false, false},        {IOCTL_SERIAL_CLR_DTR, 0, 0, false, false},
    {IOCTL_SERIAL_SET_RTS, 0, 0, false, false},        {IOCTL_SERIAL_CLR_RTS, 0, 0, false, false},
    {IOCTL_SERIAL_SET_XOFF, 0, 0, false, false},       {IOCTL_SERIAL_SET_XON, 0, 0, false, false},
    {IOCTL_SERIAL_GET_WAIT_MASK, 0, 4, true, true},    {IOCTL_SERIAL_SET_WAIT_MASK, 4, 0, true, false},
    {IOCTL_SERIAL_WAIT_ON_MASK, 0, 4, true, false},    {IOCTL_SERIAL_GET_COMMSTATUS, 0, 16, false, true},
    {IOCTL_SERIAL_GET_MODEMSTATUS, 0, 4, true, true},  {IOCTL_SERIAL_GET_PROPERTIES, 0, 64, true, true},
    {IOCTL_SERIAL_SET_TIMEOUTS, 20, 0, false, false},  {IOCTL_SERIAL_GET_TIMEOUTS, 0, 20, true, true},
    {IOCTL_SERIAL_PURGE, 4, 0, false, false},          {IOCTL_SERIAL_SET_QUEUE_SIZE, 8, 0, false, false},
    {IOCTL_SERIAL_IMMEDIATE_CHAR, 1, 0, false, false}, {IOCTL_SERIAL_GET_DCB, 0, 28, false, false},
    {IOCTL_SERIAL_SET_DCB, 28, 0, false, false},       {IOCTL_SERIAL_DISABLE_IR, 0, 0, false, false},
};

TEST_F(PortweaveSerialTest, ControlGatingTable) {
    SerialOpen* owner = Open(kRW);
    SerialOpen* watcher = Open(0);
    DCB dcb = GetDcb(owner);
    // The input starts with the port's current DCB, so a SET_DCB that got through would be given
    // valid settings. The alignment lets the same bytes be read as any of the structures.
    alignas(8) BYTE in[64] = {};
    memcpy(in, &dcb, sizeof dcb);
    alignas(8) BYTE out[64];
    for (const GateRow& row : kGates) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << row.code);
        // Offers one byte less than the minimum. Rows with a minimum of 0 are skipped, as 0 - 1
        // would wrap to a huge size.
        if (row.in_min != 0) {
            SetLastError(0);
            EXPECT_FALSE(Control(owner, row.code, in, row.in_min - 1, out, sizeof out)) << "short input";
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        }
        if (row.out_min != 0) {
            SetLastError(0);
            // The input is at full length here, so the output size is what gets refused.
            EXPECT_FALSE(Control(owner, row.code, in, sizeof in, out, row.out_min - 1)) << "short output";
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        }
        if (!row.open_to_all) {
            SetLastError(0);
            EXPECT_FALSE(Control(watcher, row.code, in, sizeof in, out, sizeof out)) << "open without access";
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCESS));
        }
        // A link that must be live and is down lets only the queries through.
        port_->fNeedsLink = 1;
        // The size and access checks above ran while no link was needed, so their error codes
        // could not be hidden by ERROR_NOT_READY.
        port_->fConnected = 0;
        SetLastError(0);
        // The owner passes with full-sized buffers, which leaves the link state as the one reason
        // to refuse. WAIT_ON_MASK is turned away here as well, so the table cannot block on it.
        BOOL passed = Control(owner, row.code, in, sizeof in, out, sizeof out);
        if (row.while_link_down) {
            EXPECT_TRUE(passed) << GetLastError();
        } else {
            EXPECT_FALSE(passed);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
        }
        // With the link up this open was refused for lack of access, and now the answer is
        // ERROR_NOT_READY, so for this code the link state is tested before the access.
        if (row.code == IOCTL_SERIAL_GET_COMMSTATUS) {
            SetLastError(0);
            EXPECT_FALSE(Control(watcher, row.code, in, sizeof in, out, sizeof out));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY)) << "status while down is the owner's";
        }
        // The next row's checks must start without the link requirement again.
        port_->fNeedsLink = 0;
    }
}

TEST_F(PortweaveSerialTest, FixedAnswers) {
    SerialOpen* open = Open(kRW);
    // An arbitrary marker that must survive the failing call.
    SetLastError(1234);
    EXPECT_FALSE(Control(open, IOCTL_SERIAL_ENABLE_IR));
    EXPECT_EQ(GetLastError(), 1234u) << "ENABLE_IR leaves the last error alone";
    EXPECT_TRUE(Control(open, IOCTL_SERIAL_DISABLE_IR));
    SERIAL_QUEUE_SIZES sizes{4096, 4096};
    EXPECT_TRUE(Control(open, IOCTL_SERIAL_SET_QUEUE_SIZE, &sizes, sizeof sizes));
    SetLastError(0);
    // An unknown code is a bad parameter on an open with access but an access error on one
    // without, so access is tested before the code is looked up.
    EXPECT_FALSE(Control(open, 0x1B0060));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SerialOpen* watcher = Open(0);
    SetLastError(0);
    EXPECT_FALSE(Control(watcher, 0x1B0060));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCESS))
        << "only the six open-to-all codes need no access";
    BYTE c = 'x';
    EXPECT_TRUE(Control(open, IOCTL_SERIAL_IMMEDIATE_CHAR, &c, 1));
    // The character goes through the link's character slot, not through the data path that fills
    // sent.
    EXPECT_EQ(link_.TakeChars(), std::vector<BYTE>{'x'});
}

TEST_F(PortweaveSerialTest, SetXoffAndSetXonOnlyWithXonXoff) {
    SerialOpen* open = Open(kRW);
    // The control succeeds even when it has no effect, so its result does not tell whether the
    // hold was set.
    EXPECT_TRUE(Control(open, IOCTL_SERIAL_SET_XOFF));
    EXPECT_FALSE(Status(open).ComStat.fXoffHold) << "no XON/XOFF in effect: nothing changes";
    DCB dcb = GetDcb(open);
    // fOutX alone is enough to make both controls effective; fInX stays off.
    dcb.fOutX = 1;
    SetDcb(open, dcb);
    // One control sets both flags: the port's output is held, and XOFF counts as sent.
    EXPECT_TRUE(Control(open, IOCTL_SERIAL_SET_XOFF));
    SERIAL_DEV_STATUS status = Status(open);
    EXPECT_TRUE(status.ComStat.fXoffHold);
    EXPECT_TRUE(status.ComStat.fXoffSent);
    EXPECT_TRUE(Control(open, IOCTL_SERIAL_SET_XON));
    EXPECT_FALSE(Status(open).ComStat.fXoffHold);
}

TEST_F(PortweaveSerialTest, NoPortNoOpen) {
    SetLastError(0);
    // A null port is reported as a bad handle by both entry points, while the fixture's own port
    // stays untouched for TearDown.
    EXPECT_EQ(SerialOpenPort(nullptr, kRW, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(SerialDeinit(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
