// The serial port object: link establishment against the radio model and
// against silence, the pump's end on a port failure, stop, and the DEINIT
// report of its two threads.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "host_testing/device_rig.h"
#include "host_testing/device.h"
#include "lgx_client.h"
#include "serial_hooks.h"
#include "uartlink_rig.h"
#include "win32_bcsp.h"

namespace {

const std::u16string kClientKey = u"Drivers\\Active\\Win32BcspTest";

class UartlinkWin32Bcsp : public ::testing::Test {
protected:
    // Brings up the rig and then registers this test as an LGX client, since the port object is
    // used here directly and not through the loaded driver. The last part of the Key value,
    // BcspPort, reappears in the name of the DEINIT event.
    void Start(bool with_radio) {
        uartlink_test::RigOptions options;
        options.radio = with_radio;
        rig_ = std::make_unique<uartlink_test::UartlinkRig>(options);
        std::string why;
        ASSERT_TRUE(rig_->Start(&why)) << why;
        // The pump and the event thread report their end to the LGX device.
        host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kClientKey, u"ClientInfo", 0);
        host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kClientKey, u"Key", u"Drivers\\Test\\BcspPort");
        ASSERT_EQ(LgxInit(kClientKey.c_str(), 0, nullptr), static_cast<DWORD>(LGX_OK));
    }
    void TearDown() override {
        // The client has to leave before the rig unloads the LGX device. Port faults are cleared
        // because they are set by port name, and the next test uses COM4: again.
        LgxDeinit();
        rig_.reset();
        host::serial::ClearPortFaults();
    }
    std::unique_ptr<uartlink_test::UartlinkRig> rig_;
};

TEST_F(UartlinkWin32Bcsp, ASilentLineGetsSyncEvery300msAndNoLink) {
    Start(false);
    // The test holds the far end itself and never answers, so all that the port sends can be read
    // back afterwards.
    auto far = host_testing::AttachPipeFarEnd(rig_->pipe());
    ASSERT_NE(far, nullptr);
    host_testing::ManualClock clock;
    Win32BCSP port;
    ASSERT_TRUE(port.openPort(u"COM4:", nullptr));
    ASSERT_TRUE(port.startThreads());
    uint64_t start = host_testing::DeviceNowMs();
    std::atomic<bool> waited{false};
    // Starts as TRUE so that the FALSE expected later must come from waitLinkUp. It is stored
    // before waited is set, so it is final once waited reads true.
    std::atomic<BOOL> up{TRUE};
    std::thread waiter([&] {
        up = port.waitLinkUp(11000);
        waited = true;
    });
    // Device time moves only while both the pump and the waiter are idle in
    // their timed waits, so a busy machine makes no SYNC late.
    bool ended = clock.AdvanceUntil([&] { return waited.load(); }, 50, 2, std::chrono::seconds(60));
    // Without the abort, join could block on a waiter whose device time no longer moves.
    if (!ended) port.abortWait();
    waiter.join();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(up.load());
    EXPECT_GE(host_testing::DeviceNowMs() - start, 11000u);
    std::string line;
    uint8_t buffer[4096];
    long n;
    while ((n = far->Read(buffer, sizeof buffer, host_testing::DeviceNowMs())) > 0)
        line.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    // Counts the SYNC payload wherever it occurs in the captured bytes. From 0 to 10800 ms there
    // are 36 intervals of 300 ms and so 37 messages; the next would be due at 11100, after the
    // wait has ended.
    size_t syncs = 0;
    for (size_t at = line.find("\xDA\xDC\xED\xED"); at != std::string::npos; at = line.find("\xDA\xDC\xED\xED", at + 1))
        ++syncs;
    // One SYNC every 300 ms for 11 s: at 0, 300, ... 10800.
    EXPECT_EQ(syncs, 37u);
    port.stop();
}

TEST_F(UartlinkWin32Bcsp, LinkComesUpAndStopEndsBothThreads) {
    Start(true);
    // An auto-reset event. The check before stop times out and so consumes nothing, which leaves
    // the signal for the check after it.
    HANDLE deinit = CreateEventW(nullptr, FALSE, FALSE, u"BcspPort 0 DEINIT SUCCESS");
    {
        Win32BCSP port;
        ASSERT_TRUE(port.openPort(u"COM4:", u"115200 8 E 1 1 1 0"));
        ASSERT_TRUE(port.startThreads());
        EXPECT_FALSE(port.startThreads()) << "once";
        ASSERT_TRUE(port.waitLinkUp(11000));
        EXPECT_TRUE(rig_->radio()->WaitLinkUp(5000));
        EXPECT_EQ(WaitForSingleObject(deinit, 0), WAIT_TIMEOUT);
        port.stop();
        EXPECT_EQ(WaitForSingleObject(deinit, 0), WAIT_OBJECT_0) << "both threads have ended";
        port.stop();  // returns at once
    }
    CloseHandle(deinit);
}

TEST_F(UartlinkWin32Bcsp, AWriteFailureEndsThePumpAndStopAbortsWhatWaits) {
    Start(true);
    Win32BCSP port;
    ASSERT_TRUE(port.openPort(u"COM4:", nullptr));
    ASSERT_TRUE(port.startThreads());
    ASSERT_TRUE(port.waitLinkUp(11000));
    // Set only once the link is up, because establishing the link needs working writes.
    host::serial::PortFaults faults;
    faults.fail_write = true;
    host::serial::SetPortFaults(u"COM4:", faults);

    BcspChannel channel;
    ASSERT_EQ(BcspOpenChannel(&channel, port.getUartlink(), 5, 1, 0), 1);
    static uint8_t command[] = {0x03, 0x0C, 0x00};
    struct Seen {
        std::atomic<int> calls{0};
        // 99 marks a status that the completion callback has not written.
        std::atomic<uint32_t> status{99};
    } seen;
    BcspRequest request{};
    BcspInitRequest(
        &request, command, sizeof command,
        [](BcspRequest*, uint32_t status, void* context) {
            auto* s = static_cast<Seen*>(context);
            s->status = status;
            ++s->calls;
        },
        &seen);
    ASSERT_EQ(BcspSubmitSend(&channel, &request), 1);
    // The pump has to end by itself on the failed write, before stop is called.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return port.pumpEnded() != 0; }));
    port.stop();
    // The request is completed exactly once, although both the pump's failure and stop come its
    // way.
    EXPECT_EQ(seen.calls.load(), 1);
    EXPECT_EQ(seen.status.load(), static_cast<uint32_t>(kBcspAborted));
}

TEST_F(UartlinkWin32Bcsp, AbortEndsAWaitForTheLink) {
    Start(false);
    Win32BCSP port;
    ASSERT_TRUE(port.openPort(u"COM4:", nullptr));
    ASSERT_TRUE(port.startThreads());
    // The abort is issued before the wait begins, with no radio present that could bring the link
    // up.
    port.abortWait();
    EXPECT_FALSE(port.waitLinkUp(11000));
}

}  // namespace
