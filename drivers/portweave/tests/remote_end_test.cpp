// The far end of the port's link as the remote device sees and drives it:
// its modem lines reaching the port's modem status and comm events, its
// settings reaching the link, and the port's settings and lines (set by the
// application or by the receive ring's handshake) reaching the device.
#include <gtest/gtest.h>
#include <windows.h>

#include <utility>

#include "btv_message.h"
#include "host_testing/device.h"
#include "port_harness.h"

namespace pwtest {
namespace {

using stack_control::ModemLines;
using DtrRts = std::pair<BYTE, BYTE>;

// Where the receive ring's handshake thresholds lie (a 64 KB ring).
constexpr size_t kRingBytes = 65536;
constexpr size_t kThreeQuarters = kRingBytes * 3 / 4;
constexpr DWORD kMessageBytes = 4096;  // data messages fit the port's receive buffer

std::vector<DtrRts> DtrRtsOf(const std::vector<ModemLines>& states) {
    std::vector<DtrRts> pairs;
    for (const ModemLines& lines : states) pairs.emplace_back(lines[BTV_LINE_DTR], lines[BTV_LINE_RTS]);
    return pairs;
}

class PortweaveRemoteEnd : public PortweaveEndToEnd {
protected:
    // An open port whose link stands, with the lines the stack raised at
    // connect taken from the remote, so what it sees next is the port's.
    HANDLE OpenLinked() {
        HANDLE h = OpenPort();
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
        EXPECT_TRUE(WaitConnected(h));
        EXPECT_EQ(RemoteSees(1).size(), 1u) << "the stack's own modem status at connect";
        return h;
    }

    // The remote device drives its lines (DTR, DSR, RTS, CTS, RI, DCD).
    void DeviceLines(const ModemLines& lines) {
        ASSERT_EQ(stack_->RemoteSetLines(kLap, kUap, kNap, kChannel, lines), 0u);
    }

    // Waits until the remote was told `count` line states; all taken.
    std::vector<ModemLines> RemoteSees(size_t count) {
        return stack_.TakeRemoteLines(kLap, kUap, kNap, kChannel, count);
    }

    // DTR and RTS of every BTV_MODEM_LINES the port sent (the call record).
    std::vector<DtrRts> LinesSent() {
        std::vector<ModemLines> states;
        for (auto& call : stack_.BtvCalls("IBtv::Send", BTV_MODEM_LINES)) states.push_back(call.lines);
        return DtrRtsOf(states);
    }

    // The remote toggles RI and the port's EV_RING comes back: everything
    // the remote sent before has been through the port's receive path.
    void RingMarker(HANDLE h, BYTE ri) {
        DeviceLines({1, 0, 1, 0, ri, 1});
        DWORD events = 0;
        ASSERT_TRUE(WaitCommEvent(h, &events, nullptr));
        ASSERT_EQ(events, static_cast<DWORD>(EV_RING));
    }
};

// The device's DTR or DSR is the port's DSR, its RTS or CTS the port's CTS
// (one RFCOMM modem-status signal each); RI and DCD pass as they are.
TEST_F(PortweaveRemoteEnd, RemoteLinesReachModemStatusAndEvents) {
    HANDLE h = OpenLinked();
    ASSERT_TRUE(SetCommMask(h, EV_CTS | EV_DSR | EV_RLSD | EV_RING));
    struct Row {
        const char* what;
        ModemLines device;
        DWORD events;  // 0: no change, proved by the next row's events
        DWORD status;
    };
    constexpr Row kRows[] = {
        {"CTS and DSR drop, RI rises", {0, 0, 0, 0, 1, 1}, EV_CTS | EV_DSR | EV_RING, MS_RING_ON | MS_RLSD_ON},
        {"the device's DTR raises DSR, RI falls", {1, 0, 0, 0, 0, 1}, EV_DSR | EV_RING, MS_DSR_ON | MS_RLSD_ON},
        {"the device's RTS raises CTS, DCD drops", {1, 0, 1, 0, 0, 0}, EV_CTS | EV_RLSD, MS_DSR_ON | MS_CTS_ON},
        {"DSR and CTS held by the other signal", {0, 1, 0, 1, 0, 0}, 0, MS_DSR_ON | MS_CTS_ON},
        {"DCD alone", {0, 1, 0, 1, 0, 1}, EV_RLSD, MS_DSR_ON | MS_CTS_ON | MS_RLSD_ON},
        {"everything drops", {0, 0, 0, 0, 0, 0}, EV_CTS | EV_DSR | EV_RLSD, 0},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        DeviceLines(row.device);
        if (row.events == 0) continue;
        DWORD events = 0;
        ASSERT_TRUE(WaitCommEvent(h, &events, nullptr));
        EXPECT_EQ(events, row.events);
        DWORD status = 0xFF;
        ASSERT_TRUE(GetCommModemStatus(h, &status));
        EXPECT_EQ(status, row.status);
    }
}

// Settings from the remote replace the link's copy, which rules output flow
// control and DSR sensitivity; the application's own DCB stays as it set it.
TEST_F(PortweaveRemoteEnd, RemoteCtsFlowHoldsWritesWithoutTouchingTheDcb) {
    HANDLE h = OpenLinked();
    DCB local{};
    ASSERT_TRUE(GetCommState(h, &local));
    DCB remote = local;
    remote.BaudRate = 115200;
    remote.fOutxCtsFlow = 1;
    ASSERT_EQ(stack_->QueueBtvSettings(BtvHandle(), remote), 0u);
    ASSERT_TRUE(SetCommMask(h, EV_CTS));
    DeviceLines({1, 0, 0, 0, 0, 1});  // CTS drops (after the settings)
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(h, &events, nullptr));

    DCB now{};
    ASSERT_TRUE(GetCommState(h, &now));
    EXPECT_EQ(now.BaudRate, local.BaudRate);
    EXPECT_EQ(now.fOutxCtsFlow, 0u) << "the port's settings are the application's";
    SetTimeouts(h, MAXDWORD, 0, 0, 0, 60);
    BYTE data[2] = {5, 6};
    DWORD n = 99;
    ASSERT_TRUE(WriteFile(h, data, 2, &n, nullptr));
    EXPECT_EQ(n, 0u) << "the remote's CTS flow control holds the write";
    EXPECT_TRUE(stack_.BtvCalls("IBtv::Send", BTV_DATA).empty());

    DeviceLines({1, 0, 1, 0, 0, 1});  // CTS rises
    ASSERT_TRUE(WaitCommEvent(h, &events, nullptr));
    ASSERT_TRUE(WriteFile(h, data, 2, &n, nullptr));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(RemoteReceive(2), (Bytes{5, 6}));

    // The application's next settings replace the remote's in turn.
    DeviceLines({1, 0, 0, 0, 0, 1});
    ASSERT_TRUE(WaitCommEvent(h, &events, nullptr));
    ASSERT_TRUE(SetCommState(h, &local));
    ASSERT_TRUE(WriteFile(h, data, 2, &n, nullptr));
    EXPECT_EQ(n, 2u) << "no CTS flow control any more";
    EXPECT_EQ(RemoteReceive(2), (Bytes{5, 6}));
}

TEST_F(PortweaveRemoteEnd, RemoteDsrSensitivityDropsDataWhileDsrIsOff) {
    HANDLE h = OpenLinked();
    DCB remote{};
    ASSERT_TRUE(GetCommState(h, &remote));
    remote.fDsrSensitivity = 1;
    ASSERT_EQ(stack_->QueueBtvSettings(BtvHandle(), remote), 0u);
    ASSERT_TRUE(SetCommMask(h, EV_DSR));
    DeviceLines({0, 0, 1, 0, 0, 1});  // DSR drops
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(h, &events, nullptr));

    RemoteSend({1, 2, 3});
    DeviceLines({1, 0, 1, 0, 0, 1});  // DSR rises, after the data
    ASSERT_TRUE(WaitCommEvent(h, &events, nullptr));
    EXPECT_EQ(InQueue(h), 0u) << "bytes that came while DSR was off are ignored";
    RemoteSend({4, 5});
    SetTimeouts(h, MAXDWORD, MAXDWORD, 5000);
    Bytes got(5);
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(h, got.data(), 5, &n, nullptr));
    got.resize(n);
    EXPECT_EQ(got, (Bytes{4, 5}));
}

TEST_F(PortweaveRemoteEnd, RemoteRfcommSettingsReachTheLinkOnly) {
    HANDLE h = OpenLinked();
    DCB before{};
    ASSERT_TRUE(GetCommState(h, &before));
    ASSERT_EQ(stack_->RemoteSendSettings(kLap, kUap, kNap, kChannel, {19200, 7, EVENPARITY, TWOSTOPBITS}), 0u);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return !stack_.BtvCalls("IBtv::Receive", BTV_PORT_SETTINGS).empty(); }));
    const DCB handed = stack_.BtvCalls("IBtv::Receive", BTV_PORT_SETTINGS).front().settings;
    EXPECT_EQ(handed.BaudRate, 19200u);
    EXPECT_EQ(handed.ByteSize, 7);
    EXPECT_EQ(handed.Parity, EVENPARITY);
    EXPECT_EQ(handed.StopBits, TWOSTOPBITS);
    DCB after{};
    ASSERT_TRUE(GetCommState(h, &after));
    EXPECT_EQ(memcmp(&after, &before, sizeof(DCB)), 0) << "GetCommState reports the application's settings";
}

TEST_F(PortweaveRemoteEnd, SettingsAndEscapeFunctionsReachTheRemote) {
    HANDLE h = OpenLinked();
    stack_->ClearCalls();
    ChangeDcb(h, [](DCB& d) {
        d.BaudRate = 38400;
        d.ByteSize = 7;
        d.Parity = ODDPARITY;
        d.StopBits = TWOSTOPBITS;
    });
    DCB dcb{};
    ASSERT_TRUE(GetCommState(h, &dcb));
    auto sent = stack_.BtvCalls("IBtv::Send", BTV_PORT_SETTINGS);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(memcmp(&sent[0].settings, &dcb, sizeof(DCB)), 0) << "the whole DCB goes to the stack";
    EXPECT_EQ(stack_.TakeRemoteSettings(kLap, kUap, kNap, kChannel, 1),
              (std::vector<stack_control::RemotePortSettings>{{38400, 7, ODDPARITY, TWOSTOPBITS}}));
    // SET_DCB raises DTR, then RTS (both enabled by default).
    EXPECT_EQ(DtrRtsOf(RemoteSees(2)), (std::vector<DtrRts>{{1, 0}, {1, 1}}));

    struct Row {
        const char* what;
        DWORD function;
        DtrRts seen;
    };
    constexpr Row kRows[] = {
        {"CLRDTR", CLRDTR, {0, 1}},
        {"CLRRTS", CLRRTS, {0, 0}},
        {"SETDTR", SETDTR, {1, 0}},
        {"SETRTS", SETRTS, {1, 1}},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(EscapeCommFunction(h, row.function)) << GetLastError();
        EXPECT_EQ(DtrRtsOf(RemoteSees(1)), std::vector<DtrRts>{row.seen});
    }
}

// DTR and RTS handshake: both lines drop when the receive ring is more than
// three quarters full, and rise when a read has to wait below half full.
TEST_F(PortweaveRemoteEnd, HandshakeLinesFollowTheReceiveRingAtTheRemote) {
    HANDLE h = OpenLinked();
    ChangeDcb(h, [](DCB& d) {
        d.fDtrControl = DTR_CONTROL_HANDSHAKE;
        d.fRtsControl = RTS_CONTROL_HANDSHAKE;
    });
    EXPECT_EQ(DtrRtsOf(RemoteSees(2)), (std::vector<DtrRts>{{1, 0}, {1, 1}}));
    for (DWORD function : {CLRDTR, SETDTR, CLRRTS, SETRTS}) {
        SCOPED_TRACE(function);
        SetLastError(0);
        EXPECT_FALSE(EscapeCommFunction(h, function)) << "the handshake owns the line";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    ASSERT_TRUE(SetCommMask(h, EV_RING));
    stack_->ClearCalls();

    // Exactly three quarters full is not above the threshold.
    Bytes sent;
    for (size_t i = 0; i < kThreeQuarters / kMessageBytes; ++i) {
        Bytes chunk = Pattern(kMessageBytes, 40 + static_cast<unsigned>(i));
        sent.insert(sent.end(), chunk.begin(), chunk.end());
        RemoteSend(chunk);
    }
    RingMarker(h, 1);
    ASSERT_EQ(InQueue(h), kThreeQuarters);
    EXPECT_TRUE(LinesSent().empty());

    // One byte more: DTR, then RTS, go down.
    RemoteSend({0x7E});
    sent.push_back(0x7E);
    RingMarker(h, 0);
    EXPECT_EQ(LinesSent(), (std::vector<DtrRts>{{0, 1}, {0, 0}}));
    EXPECT_EQ(DtrRtsOf(RemoteSees(2)), (std::vector<DtrRts>{{0, 1}, {0, 0}}));

    // A read that finds data does not wait: the lines stay down.
    stack_->ClearCalls();
    BYTE first = 0;
    DWORD n = 0;
    SetTimeouts(h, MAXDWORD, 0, 0);
    ASSERT_TRUE(ReadFile(h, &first, 1, &n, nullptr));
    ASSERT_EQ(n, 1u);
    EXPECT_TRUE(LinesSent().empty());

    // A read that empties the ring waits: RTS, then DTR, come back up.
    SetTimeouts(h, 0, 0, 50);
    Bytes rest(sent.size());
    ASSERT_TRUE(ReadFile(h, rest.data(), static_cast<DWORD>(rest.size()), &n, nullptr));
    rest.resize(n);
    EXPECT_EQ(rest, Bytes(sent.begin() + 1, sent.end()));
    EXPECT_EQ(LinesSent(), (std::vector<DtrRts>{{0, 1}, {1, 1}}));
    EXPECT_EQ(DtrRtsOf(RemoteSees(2)), (std::vector<DtrRts>{{0, 1}, {1, 1}}));
}

}  // namespace
}  // namespace pwtest
