// The device window and Nodeward are asked to close before installation and
// removal; a Nodeward that stays keeps the package.
#include <gtest/gtest.h>

#include <atomic>

#include "host_testing/device_rig.h"
#include "host_testing/stand_in_windows.h"
#include "host_testing/window_driver.h"
#include "installhook_test_support.h"

namespace installhook_test {
namespace {

using host_testing::SetupOutcome;

// The installer in a process of its own, on device time that stands still:
// the test lets time pass once the windows have had their chance to close.
class InstallhookWindows : public InstallhookTest {
protected:
    host_testing::ManualClock clock_;
    std::unique_ptr<host_testing::StandInWindow> devices_ = host_testing::StandInWindow::DeviceWindow();
    std::unique_ptr<host_testing::StandInWindow> nodeward_ = host_testing::StandInWindow::DeviceManager();
    std::atomic<bool> done_{false};
    SetupOutcome outcome_{};
    host_testing::StartedProgram installer_;

    void Start(bool install) {
        ASSERT_TRUE(host_testing::StartHostedProcess(
            u"wceload.exe",
            [this, install] {
                host_testing::SetupRun run{u"Installhook.dll", u"Norvane Bluetooth"};
                DWORD error =
                    install ? host_testing::RunInstall(run, &outcome_) : host_testing::RunUninstall(run, &outcome_);
                done_ = true;
                return error;
            },
            &installer_));
    }
    // Each window hears WM_CLOSE in turn; time passes only after it has
    // acted on it.
    void LetWindowsClose() {
        ASSERT_TRUE(devices_->WaitFor(WM_CLOSE));
        ASSERT_TRUE(host_testing::WaitUntil([&] { return !devices_->Alive(); }));
        ASSERT_TRUE(clock_.AdvanceUntil([&] { return !nodeward_->ReceivedOf(WM_CLOSE).empty(); }, 10));
        ASSERT_TRUE(nodeward_->WaitFor(WM_CLOSE));
    }
    void InstallAsTheWindowsClose() {
        Start(true);
        LetWindowsClose();
        ASSERT_TRUE(host_testing::WaitUntil([&] { return !nodeward_->Alive(); }));
        Finish();
    }
    void Finish() {
        ASSERT_TRUE(clock_.AdvanceUntil([&] { return done_.load(); }, 10));
        WaitForSingleObject(installer_.process, INFINITE);
        CloseHandle(installer_.process);
        CloseHandle(installer_.thread);
    }
};

TEST_F(InstallhookWindows, InstallationClosesTheDeviceWindowAndNodeward) {
    host_testing::MessageBoxScript boxes;
    InstallAsTheWindowsClose();
    EXPECT_EQ(outcome_, SetupOutcome::kInstalled);
}

TEST_F(InstallhookWindows, RemovalWhileNodewardStaysIsRefusedAndChangesNothing) {
    WritePlatformKeys();
    host_testing::MessageBoxScript boxes;
    InstallAsTheWindowsClose();
    ASSERT_EQ(outcome_, SetupOutcome::kInstalled);

    devices_ = host_testing::StandInWindow::DeviceWindow();
    nodeward_ = host_testing::StandInWindow::DeviceManager();
    nodeward_->RefuseClose(true);
    host_testing::SetRegistryString(HKEY_CURRENT_USER, kCommKey, u"Cnct", u"`Norvane");
    const std::string installed = DumpRegistry();
    done_ = false;
    Start(false);
    LetWindowsClose();
    Finish();
    EXPECT_EQ(outcome_, SetupOutcome::kCancelled);
    EXPECT_TRUE(nodeward_->Alive());
    EXPECT_EQ(DumpRegistry(), installed);
    auto shown = boxes.boxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().caption, u"Uninstall Problem");
    EXPECT_EQ(shown.back().owner, nullptr);
    EXPECT_EQ(shown.back().type, static_cast<UINT>(MB_OK));
}

}  // namespace
}  // namespace installhook_test
