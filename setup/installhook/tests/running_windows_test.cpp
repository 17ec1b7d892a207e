// The device window and Nodeward are asked to close before installation and
// removal; a Nodeward that stays keeps the package.
#include <gtest/gtest.h>

#include "host_testing/device_rig.h"
#include "host_testing/stand_in_windows.h"
#include "host_testing/window_driver.h"
#include "installhook_test_support.h"

namespace installhook_test {
namespace {

using host_testing::SetupOutcome;

// Device time stands still: the test lets it pass once each window has had
// its chance to close.
class InstallhookWindows : public InstallhookTest {
protected:
    // One clock serves both closings, and a test moves it by hand, so no step depends on how fast
    // the host runs.
    host_testing::ManualClock clock_;
    std::unique_ptr<host_testing::StandInWindow> devices_ = host_testing::StandInWindow::DeviceWindow();
    std::unique_ptr<host_testing::StandInWindow> nodeward_ = host_testing::StandInWindow::DeviceManager();

    // Follows the two closings in order: the device window first, without moving the clock, then
    // Nodeward once device time is advanced. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    void LetWindowsClose(const InstallerRun& run, bool nodeward_closes = true) {
        ASSERT_TRUE(devices_->WaitFor(WM_CLOSE));
        ASSERT_TRUE(host_testing::WaitUntil([&] { return !devices_->Alive(); }));
        ASSERT_TRUE(clock_.AdvanceUntil([&] { return !nodeward_->ReceivedOf(WM_CLOSE).empty(); }, 10));
        ASSERT_TRUE(nodeward_->WaitFor(WM_CLOSE));
        if (nodeward_closes) {
            ASSERT_TRUE(host_testing::WaitUntil([&] { return !nodeward_->Alive(); }));
        }
        // Either end is accepted: an installation stops at the wizard, which waits for a button,
        // while a refused removal finishes without one.
        ASSERT_TRUE(clock_.AdvanceUntil([&] { return run.Done() || WizardWindow() != nullptr; }, 10));
    }
    SetupOutcome InstallAsTheWindowsClose() {
        InstallerRun run(true);
        LetWindowsClose(run);
        if (HWND wizard = run.WaitForWizard()) {
            EXPECT_TRUE(PressWizardButton(wizard, 500));
        }
        return run.Wait();
    }
};

TEST_F(InstallhookWindows, InstallationClosesTheDeviceWindowAndNodeward) {
    host_testing::MessageBoxScript boxes;
    EXPECT_EQ(InstallAsTheWindowsClose(), SetupOutcome::kInstalled);
    EXPECT_FALSE(devices_->Alive());
    EXPECT_FALSE(nodeward_->Alive());
}

TEST_F(InstallhookWindows, RemovalWhileNodewardStaysIsRefusedAndChangesNothing) {
    WritePlatformKeys();
    host_testing::MessageBoxScript boxes;
    ASSERT_EQ(InstallAsTheWindowsClose(), SetupOutcome::kInstalled);

    // The installation closed the first pair, so the removal needs new windows.
    devices_ = host_testing::StandInWindow::DeviceWindow();
    nodeward_ = host_testing::StandInWindow::DeviceManager();
    // Set before the removal starts, so the refusal is in place when WM_CLOSE arrives.
    nodeward_->RefuseClose(true);
    host_testing::SetRegistryString(HKEY_CURRENT_USER, kCommKey, u"Cnct", u"`Norvane");
    // Taken after the connection name is written, so that a removal which touched that value would
    // show up as a difference too.
    const std::string installed = DumpRegistry();
    InstallerRun removal(false);
    LetWindowsClose(removal, false);
    EXPECT_EQ(removal.Wait(), SetupOutcome::kCancelled);
    EXPECT_TRUE(nodeward_->Alive());
    EXPECT_EQ(DumpRegistry(), installed);
    // The script also covers the installation, so only the last box is known to belong to the
    // removal.
    auto shown = boxes.boxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().caption, u"Uninstall Problem");
    EXPECT_EQ(shown.back().owner, nullptr);
    EXPECT_EQ(shown.back().type, static_cast<UINT>(MB_OK));
}

}  // namespace
}  // namespace installhook_test
