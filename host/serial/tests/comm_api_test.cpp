// The comm API on the host's COM ports (pipe lines): settings, time-outs,
// comm events, purge, status, access rules and injected failures.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "host_testing/device.h"
#include "serial/far_end.h"
#include "serial/hooks/serial_hooks.h"
#include "serial_test_port.h"
#include "host_testing/device_rig.h"

namespace {

using host::serial::AttachPipe;
using serial_test::ReadFar;
using serial_test::TestPort;

bool SetTimeouts(HANDLE h, DWORD interval, DWORD multiplier, DWORD constant, DWORD wmul = 0, DWORD wconst = 0) {
    COMMTIMEOUTS t{interval, multiplier, constant, wmul, wconst};
    return SetCommTimeouts(h, &t);
}

void WriteFar(host::serial::FarEnd& far, const std::string& bytes) {
    far.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

class HostSerialCommApi : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = std::make_unique<TestPort>(7, serial_test::PortOptions{});
        ASSERT_TRUE(port_->loaded());
        ASSERT_NE(port_->handle(), INVALID_HANDLE_VALUE);
        far_ = AttachPipe(port_->pipe());
        ASSERT_NE(far_, nullptr);
    }
    void TearDown() override {
        far_.reset();
        port_.reset();
        host::serial::ClearPortFaults();
    }
    HANDLE h() { return port_->handle(); }
    std::string ReadPort(DWORD size) {
        std::string out(size, '\0');
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(h(), out.data(), size, &got, nullptr));
        out.resize(got);
        return out;
    }

    host_testing::TempDeviceRoot root_;
    std::unique_ptr<TestPort> port_;
    std::unique_ptr<host::serial::FarEnd> far_;
};

TEST_F(HostSerialCommApi, StateRoundTripsAndBadSettingsChangeNothing) {
    DCB dcb{};
    ASSERT_TRUE(GetCommState(h(), &dcb));
    EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(DcbFlagWord(dcb), 0x1011u) << "binary, DTR and RTS enabled";

    dcb.BaudRate = 115200;
    dcb.ByteSize = 7;
    dcb.Parity = EVENPARITY;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fOutxCtsFlow = 1;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    ASSERT_TRUE(SetCommState(h(), &dcb));
    auto line = far_->Settings();
    EXPECT_EQ(line.baud, 115200u);
    EXPECT_EQ(line.data_bits, 7);
    EXPECT_EQ(line.parity, EVENPARITY);
    EXPECT_EQ(line.stop_bits, TWOSTOPBITS);
    EXPECT_TRUE(line.rts_cts);

    struct Bad {
        const char* what;
        void (*spoil)(DCB*);
    } const kBad[] = {
        {"zero baud", [](DCB* d) { d->BaudRate = 0; }},   {"4 data bits", [](DCB* d) { d->ByteSize = 4; }},
        {"9 data bits", [](DCB* d) { d->ByteSize = 9; }}, {"parity 5", [](DCB* d) { d->Parity = 5; }},
        {"stop bits 3", [](DCB* d) { d->StopBits = 3; }},
    };
    for (const Bad& bad : kBad) {
        SCOPED_TRACE(bad.what);
        DCB spoilt = dcb;
        bad.spoil(&spoilt);
        SetLastError(0);
        EXPECT_FALSE(SetCommState(h(), &spoilt));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        DCB now{};
        ASSERT_TRUE(GetCommState(h(), &now));
        EXPECT_EQ(std::memcmp(&now, &dcb, sizeof dcb), 0);
    }
}

TEST_F(HostSerialCommApi, ImmediateReadsReturnWhatIsThere) {
    ASSERT_TRUE(SetTimeouts(h(), MAXDWORD, 0, 0));
    host_testing::ManualClock clock;  // any wait would hang: none may happen
    EXPECT_EQ(ReadPort(10), "");
    WriteFar(*far_, "abc");
    EXPECT_EQ(ReadPort(10), "abc");
}

TEST_F(HostSerialCommApi, FirstByteReadsReturnTheFirstArrival) {
    ASSERT_TRUE(SetTimeouts(h(), MAXDWORD, MAXDWORD, 5000));
    std::thread writer([&] { WriteFar(*far_, "xy"); });
    EXPECT_EQ(ReadPort(10), "xy");
    writer.join();
}

TEST_F(HostSerialCommApi, ZeroTimeoutsWaitForEveryByte) {
    ASSERT_TRUE(SetTimeouts(h(), 0, 0, 0));
    std::thread writer([&] {
        WriteFar(*far_, "12");
        WriteFar(*far_, "345");
    });
    EXPECT_EQ(ReadPort(5), "12345");
    writer.join();
}

TEST_F(HostSerialCommApi, TotalAndIntervalTimeoutsFollowTheDeviceClock) {
    host_testing::ManualClock clock;
    struct Case {
        const char* what;
        DWORD interval, multiplier, constant;
        const char* sent;
        uint64_t expected_wait;  // device ms from the read's start
    } const kCases[] = {
        {"total on an empty line", 0, 10, 100, "", 10 * 8 + 100},
        {"interval after the first bytes", 50, 0, 0, "abc", 50},
        {"total ends an interval read", 500, 0, 30, "abc", 30},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetTimeouts(h(), c.interval, c.multiplier, c.constant));
        WriteFar(*far_, c.sent);
        uint64_t start = clock.NowMs();
        std::atomic<bool> done{false};
        std::atomic<uint64_t> ended{0};
        std::string got;
        std::thread reader([&] {
            got = ReadPort(8);
            ended = clock.NowMs();
            done = true;
        });
        // The clock moves only while the read is blocked, so the read starts
        // at `start` and ends exactly when its time-out is due.
        ASSERT_TRUE(clock.AdvanceUntil([&] { return done.load(); }));
        reader.join();
        EXPECT_EQ(got, c.sent);
        EXPECT_EQ(ended - start, c.expected_wait);
    }
}

TEST_F(HostSerialCommApi, PacedWritesKeepToTheBaudRateAndStopAtTheirTimeout) {
    far_.reset();
    port_ = std::make_unique<TestPort>(8, serial_test::PortOptions{u"pipe", true});
    ASSERT_TRUE(port_->loaded());
    far_ = AttachPipe(port_->pipe());
    host_testing::ManualClock clock;
    DCB dcb{};
    ASSERT_TRUE(GetCommState(h(), &dcb));
    dcb.BaudRate = 9600;  // 8N1: 960 characters a second
    ASSERT_TRUE(SetCommState(h(), &dcb));
    ASSERT_TRUE(SetTimeouts(h(), MAXDWORD, 0, 0, 0, 100));
    std::string data(1000, 'p');
    std::atomic<bool> done{false};
    DWORD written = 0;
    std::thread writer([&] {
        WriteFile(h(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
        done = true;
    });
    ASSERT_TRUE(clock.AdvanceUntil([&] { return done.load(); }));
    writer.join();
    EXPECT_GE(written, 90u);
    EXPECT_LE(written, 100u + 4u) << "100 ms of a 9600-baud line, plus the transmitter's slack";
    EXPECT_EQ(ReadFar(*far_, written, 0).size(), written);
}

TEST_F(HostSerialCommApi, CommEventsAndMaskChanges) {
    SetLastError(0);
    DWORD events = 0xFFFF;
    EXPECT_FALSE(WaitCommEvent(h(), &events, nullptr)) << "no mask set";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    ASSERT_TRUE(SetCommMask(h(), EV_RXCHAR | EV_TXEMPTY));
    DWORD mask = 0;
    ASSERT_TRUE(GetCommMask(h(), &mask));
    EXPECT_EQ(mask, static_cast<DWORD>(EV_RXCHAR | EV_TXEMPTY));

    WriteFar(*far_, "r");
    ASSERT_TRUE(WaitCommEvent(h(), &events, nullptr));
    EXPECT_EQ(events, static_cast<DWORD>(EV_RXCHAR));

    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h(), "w", 1, &written, nullptr));
    ASSERT_TRUE(WaitCommEvent(h(), &events, nullptr));
    EXPECT_EQ(events, static_cast<DWORD>(EV_TXEMPTY));

    // A mask change from another thread ends a wait with no events.
    // The test changes the mask until the wait ends: a change made before
    // the waiter blocked does not end it.
    events = 0xFFFF;
    BOOL result = FALSE;
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        result = WaitCommEvent(h(), &events, nullptr);
        returned = true;
    });
    ASSERT_TRUE(host_testing::WaitUntil([&] {
        SetCommMask(h(), EV_RXCHAR);
        return returned.load();
    }));
    waiter.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(events, 0u);
}

TEST_F(HostSerialCommApi, PurgeStatusAndOverrun) {
    ASSERT_TRUE(SetTimeouts(h(), MAXDWORD, 0, 0));
    WriteFar(*far_, "stale bytes");
    DWORD errors = 0xFF;
    COMSTAT stat{};
    ASSERT_TRUE(ClearCommError(h(), &errors, &stat));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(stat.cbInQue, 11u);
    ASSERT_TRUE(PurgeComm(h(), PURGE_RXCLEAR | PURGE_TXCLEAR));
    EXPECT_EQ(ReadPort(20), "");
    SetLastError(0);
    EXPECT_FALSE(PurgeComm(h(), 0x10));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Without RTS handshake what does not fit the receive buffer is lost.
    std::string flood(70000, 'f');
    WriteFar(*far_, flood);
    ASSERT_TRUE(ClearCommError(h(), &errors, &stat));
    EXPECT_EQ(errors, static_cast<DWORD>(CE_RXOVER));
    EXPECT_EQ(stat.cbInQue, 65536u);
    ASSERT_TRUE(ClearCommError(h(), &errors, nullptr));
    EXPECT_EQ(errors, 0u) << "errors are cleared by the query";
}

TEST_F(HostSerialCommApi, AccessRulesModemLinesAndProperties) {
    SetLastError(0);
    EXPECT_EQ(CreateFileW(port_->name().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCESS)) << "one owner at a time";

    HANDLE watcher = CreateFileW(port_->name().c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(watcher, INVALID_HANDLE_VALUE);
    DWORD lines = 0;
    ASSERT_TRUE(GetCommModemStatus(watcher, &lines));
    EXPECT_EQ(lines, static_cast<DWORD>(MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON)) << "the far end is attached";
    char byte;
    DWORD got;
    SetLastError(0);
    EXPECT_FALSE(ReadFile(watcher, &byte, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ACCESS));
    DCB dcb{};
    EXPECT_FALSE(GetCommState(watcher, &dcb));

    // The watcher sees the far end go.
    ASSERT_TRUE(SetCommMask(watcher, EV_DSR));
    far_.reset();
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(watcher, &events, nullptr));
    EXPECT_EQ(events, static_cast<DWORD>(EV_DSR));
    ASSERT_TRUE(GetCommModemStatus(watcher, &lines));
    EXPECT_EQ(lines, 0u);
    CloseHandle(watcher);

    COMMPROP prop{};
    ASSERT_TRUE(GetCommProperties(h(), &prop));
    EXPECT_EQ(prop.dwServiceMask, static_cast<DWORD>(SP_SERIALCOMM));
    EXPECT_EQ(prop.dwProvSubType, static_cast<DWORD>(PST_RS232));
    EXPECT_TRUE(prop.dwSettableBaud & BAUD_115200);

    ASSERT_TRUE(GetCommState(h(), &dcb));
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    ASSERT_TRUE(SetCommState(h(), &dcb));
    SetLastError(0);
    EXPECT_FALSE(EscapeCommFunction(h(), SETDTR)) << "DTR belongs to the handshake";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(EscapeCommFunction(h(), SETRTS));
    EXPECT_FALSE(EscapeCommFunction(h(), 99));
}

TEST_F(HostSerialCommApi, ControlsAreRecordedAndUnknownOnesRefused) {
    ASSERT_TRUE(SetupComm(h(), 1000, 1000));
    SetLastError(0);
    EXPECT_FALSE(DeviceIoControl(h(), 0x001B0150, nullptr, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    auto record = host::serial::RecordOf(port_->name());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->queues.InSize, 1000u);
    EXPECT_EQ(record->queues.OutSize, 1000u);
    ASSERT_GE(record->codes.size(), 2u);
    EXPECT_EQ(record->codes.back(), 0x001B0150u);
    EXPECT_EQ(record->codes[record->codes.size() - 2], static_cast<DWORD>(IOCTL_SERIAL_SET_QUEUE_SIZE));
}

TEST_F(HostSerialCommApi, InjectedFailures) {
    host::serial::PortFaults faults;
    faults.fail_queue_size = true;
    faults.fail_set_dcb = true;
    faults.write_limit = 3;
    host::serial::SetPortFaults(port_->name(), faults);
    EXPECT_FALSE(SetupComm(h(), 1000, 1000));
    DCB dcb{};
    ASSERT_TRUE(GetCommState(h(), &dcb));
    EXPECT_FALSE(SetCommState(h(), &dcb));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h(), "partial", 7, &written, nullptr));
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(ReadFar(*far_, 3), "par");

    faults = {};
    faults.fail_write = true;
    faults.fail_read = true;
    host::serial::SetPortFaults(port_->name(), faults);
    SetLastError(0);
    EXPECT_FALSE(WriteFile(h(), "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
    char byte;
    EXPECT_FALSE(ReadFile(h(), &byte, 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_READ_FAULT));

    faults = {};
    faults.fail_open = true;
    host::serial::SetPortFaults(port_->name(), faults);
    EXPECT_EQ(port_->Reopen(GENERIC_READ | GENERIC_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(HostSerialCommApi, CloseEndsWaitsInProgress) {
    ASSERT_TRUE(SetCommMask(h(), EV_RXCHAR));
    ASSERT_TRUE(SetTimeouts(h(), 0, 0, 0));
    HANDLE handle = h();
    std::atomic<int> ended{0};
    std::thread waiter([&] {
        DWORD events;
        WaitCommEvent(handle, &events, nullptr);
        ++ended;
    });
    std::thread reader([&] {
        char b[4];
        DWORD got;
        ReadFile(handle, b, sizeof b, &got, nullptr);
        ++ended;
    });
    // Both calls are in flight (or about to be); the close wakes them.
    port_->Reopen(0);
    waiter.join();
    reader.join();
    EXPECT_EQ(ended.load(), 2);
}

}  // namespace
