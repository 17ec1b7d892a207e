// The radio model on the far end of a host COM port: a BCSP end of the
// test's own sits on the port (through the comm API) and talks to it.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "host_testing/device.h"
#include "radio/radio_model.h"
#include "host_testing/device_rig.h"

namespace {

using radio::Bytes;

const std::u16string kKey = u"Drivers\\Test\\RadioPort";

// COM6: on the pipe "radio-test", driven by a BCSP peer of the test.
class HostEnd {
public:
    // The registry values must be in place before ActivateDevice is given the key, and the device
    // must be active before COM6: can be opened. The constructor does not assert; the fixture
    // checks ok() instead.
    HostEnd() {
        host_testing::StartDeviceManager();
        host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, u"Dll", u"serial.dll");
        host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, u"Prefix", u"COM");
        host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kKey, u"Index", 6);
        host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kKey, u"Pipe", u"radio-test");
        device_ = ActivateDevice(kKey.c_str(), 0);
        port_ = CreateFileW(u"COM6:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        // MAXDWORD with two zero read totals makes ReadFile return at once with whatever has
        // arrived, even nothing. RunUntil depends on this, as a blocking read would stop it from
        // polling the peer. Writes get up to 1000 ms.
        COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 1000};
        SetCommTimeouts(port_, &t);
        peer_.on_packet = [this](uint8_t ch, Bytes p) { received.push_back({ch, std::move(p)}); };
    }
    ~HostEnd() {
        // Undone in reverse order: the port is closed before its device goes, and the key is
        // removed last.
        CloseHandle(port_);
        DeactivateDevice(device_);
        host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kKey);
    }
    bool ok() const { return device_ != nullptr && port_ != INVALID_HANDLE_VALUE; }

    // Steps the peer and moves bytes until `done` or 5 s of real time.
    bool RunUntil(const std::function<bool()>& done) {
        // The peer has no thread of its own and moves only while this runs. It is timed by the
        // device clock, while the limit is real time. `done` is asked after the read, so a packet
        // that arrived in this round already counts.
        return host_testing::WaitUntil(
            [&] {
                uint64_t now = host_testing::DeviceNowMs();
                peer_.Poll(now);
                Bytes out = peer_.TakeOutput();
                DWORD n = 0;
                if (!out.empty()) WriteFile(port_, out.data(), static_cast<DWORD>(out.size()), &n, nullptr);
                uint8_t buffer[4096];
                if (ReadFile(port_, buffer, sizeof buffer, &n, nullptr) && n > 0) peer_.OnBytes(buffer, n, now);
                return done();
            },
            std::chrono::seconds(5));
    }
    radio::BcspPeer& peer() { return peer_; }
    HANDLE port() const { return port_; }
    std::vector<std::pair<uint8_t, Bytes>> received;

private:
    HANDLE device_ = nullptr;
    HANDLE port_ = INVALID_HANDLE_VALUE;
    radio::BcspPeer peer_{radio::BcspPeer::Config{}};
};

class RadioModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.ok());
        // host_ is built before SetUp runs, so the device on this pipe is already active when the
        // radio attaches.
        radio_ = radio::RadioModel::OnPipe("radio-test");
        ASSERT_NE(radio_, nullptr);
    }
    // Members are destroyed from the last to the first: the radio leaves the line, then the port
    // and device close, and the temporary root goes last.
    host_testing::TempDeviceRoot root_;
    HostEnd host_;
    std::unique_ptr<radio::RadioModel> radio_;
};

TEST_F(RadioModelTest, AnswersCommandsAndLoopsTrafficBack) {
    // Both ends are asked because one can see the link up before the other does.
    ASSERT_TRUE(host_.RunUntil([&] { return host_.peer().LinkUp() && radio_->LinkUp(); }));
    EXPECT_EQ(radio::RadioModel::OnPipe("radio-test"), nullptr) << "one far end per line";

    host_.peer().SendReliable(radio::kChannelHci, {0x03, 0x0C, 0x00});
    host_.peer().SendReliable(radio::kChannelAcl, {0x01, 0x20, 0x03, 0x00, 'a', 'c', 'l'});
    host_.peer().SendReliable(radio::kChannelVendor, {0x00, 0x00, 0x05, 0x00, 0x01, 0x00, 0x1C, 0x48, 0, 0});
    // Reliable packets keep their order, so the three answers can be checked by index. SCO is sent
    // only once they are in, because unreliable traffic has no fixed place among them.
    ASSERT_TRUE(host_.RunUntil([&] { return host_.received.size() == 3; }));
    host_.peer().SendUnreliable(radio::kChannelSco, {0x01, 0x00, 0x02, 0x11, 0x22});
    ASSERT_TRUE(host_.RunUntil([&] { return host_.received.size() == 4; }));

    EXPECT_EQ(host_.received[0], (std::pair<uint8_t, Bytes>{5, {0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00}}));
    EXPECT_EQ(host_.received[1], (std::pair<uint8_t, Bytes>{6, {0x01, 0x20, 0x03, 0x00, 'a', 'c', 'l'}}));
    EXPECT_EQ(host_.received[2].first, 2);
    EXPECT_EQ(host_.received[2].second[0], 0x01) << "GETRESP";
    EXPECT_EQ(host_.received[3], (std::pair<uint8_t, Bytes>{7, {0x01, 0x00, 0x02, 0x11, 0x22}}));
    auto stats = radio_->Stats();
    EXPECT_EQ(stats.commands, 1u);
    EXPECT_EQ(stats.acl_in, 1u);
    EXPECT_EQ(stats.sco_in, 1u);
    EXPECT_EQ(stats.vendor_in, 1u);
    EXPECT_EQ(radio_->CommandLog(), std::vector<uint16_t>{0x0C03});
}

TEST_F(RadioModelTest, HooksTakePacketsAndTestsInjectTraffic) {
    ASSERT_TRUE(host_.RunUntil([&] { return host_.peer().LinkUp(); }));
    // Atomic because the hook runs on the radio's thread while the test reads the count on its
    // own.
    std::atomic<int> commands{0};
    radio_->SetCommandHook([&](const Bytes&) {
        ++commands;
        return true;
    });
    host_.peer().SendReliable(radio::kChannelHci, {0x03, 0x0C, 0x00});
    radio_->SendEvent({0x0F, 0x04, 0x00, 0x01, 0x03, 0x0C});
    // The injected event and the hooked command travel in opposite directions and either may
    // finish first, so the test waits for both.
    ASSERT_TRUE(host_.RunUntil([&] { return host_.received.size() == 1 && commands == 1; }));
    EXPECT_EQ(host_.received[0].second[0], 0x0F) << "the injected event, and no answer of the radio's own";
}

TEST_F(RadioModelTest, ALossyRadioStillDeliversReliableTraffic) {
    // Set before the wait for the link, so establishment has to cope with losses too.
    radio_->SetLossEvery(4);
    ASSERT_TRUE(host_.RunUntil([&] { return host_.peer().LinkUp() && radio_->LinkUp(); }));
    for (uint8_t i = 0; i < 12; ++i) host_.peer().SendReliable(radio::kChannelAcl, Bytes(20, i));
    ASSERT_TRUE(host_.RunUntil([&] { return host_.received.size() == 12; }))
        << host_.received.size() << " resends " << host_.peer().stats().resends << " radio in "
        << radio_->Stats().bcsp.frames_in << " out " << radio_->Stats().bcsp.frames_out << " bad "
        << radio_->Stats().bcsp.bad_frames << " acl " << radio_->Stats().acl_in;
    // Each packet is filled with its own number, so this checks order as well as content.
    for (uint8_t i = 0; i < 12; ++i) EXPECT_EQ(host_.received[i].second, Bytes(20, i));
    auto stats = radio_->Stats().bcsp;
    // Without this the test would also pass if no frame had been lost. The losses may fall in
    // either direction, hence the sum.
    EXPECT_GT(stats.dropped_in + stats.dropped_out, 0u);
}

TEST_F(RadioModelTest, ASilentRadioNeverComesUpAndAGoneOneLeavesTheLine) {
    // The radio's thread is already running, but the host's peer has not been stepped yet, so no
    // link can have formed before the silence begins.
    radio_->SetSilent(true);
    {
        host_testing::ScaledClock fast(20);  // 20 s of device time: SYNC after SYNC, no answer
        uint64_t end = host_testing::DeviceNowMs() + 20000;
        // RunUntil also returns true when the device time is over, so its result alone does not
        // tell the two endings apart; the second LinkUp does.
        EXPECT_FALSE(host_.RunUntil([&] { return host_.peer().LinkUp() || host_testing::DeviceNowMs() >= end; }) &&
                     host_.peer().LinkUp());
    }
    EXPECT_FALSE(host_.peer().LinkUp());
    EXPECT_FALSE(radio_->LinkUp());

    DWORD lines = 0;
    ASSERT_TRUE(GetCommModemStatus(host_.port(), &lines));
    // A silent radio still holds its end of the line, so DSR stays on; it drops only when that end
    // closes.
    EXPECT_NE(lines & MS_DSR_ON, 0u);
    // Returns after the radio's thread has ended and its line is released, so the modem status can
    // be checked straight away.
    radio_->GoAway();
    ASSERT_TRUE(GetCommModemStatus(host_.port(), &lines));
    EXPECT_EQ(lines & MS_DSR_ON, 0u);
    // The same call gives null while a radio is attached, as the first test shows. The radio made
    // here is a temporary and leaves the line again at the end of the statement.
    EXPECT_NE(radio::RadioModel::OnPipe("radio-test"), nullptr) << "the line is free again";
}

}  // namespace
