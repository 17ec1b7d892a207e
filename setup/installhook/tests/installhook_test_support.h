// What Installhook's tests share: the platform's registrations for the
// maker's cards with values of every type, the registry as one comparable
// text, and the installer run on a fresh device.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "host_testing/device.h"
#include "host_testing/program_hosts.h"

namespace installhook_test {

inline const std::u16string kMakerKey = u"Software\\Norvane Labs";
inline const std::u16string kNodewardKey = u"Software\\Norvane Labs\\Nodeward\\1.0";
inline const std::u16string kCommKey = u"ControlPanel\\Comm";
inline const std::u16string kIrdaKey = u"Drivers\\BuiltIn\\IrDa";
inline const std::u16string kIrcommKey = u"Drivers\\BuiltIn\\IrCOMM";

struct BackedUpKey {
    std::u16string platform;
    std::u16string backup;
};
// The eight platform keys and their backups, in order.
const std::vector<BackedUpKey>& BackedUpKeys();

// Writes the eight platform keys with values of every type and size, a
// default value, a long value name and nested subkeys; `variant` changes the
// texts, so two fills can be told apart.
void WritePlatformKeys(const std::u16string& variant = u"");
// The IrDA drivers and OBEX service, switched on.
void WriteIrdaKeys();

// Every key and value of a tree as text, one line per value in the key's
// order and keys sorted by path (sibling order is no part of a registry).
std::string DumpKey(HKEY root, const std::u16string& key);
// HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, whole.
std::string DumpRegistry();

// The installer run in a process of its own, as on the device, while the
// test plays the user at the setup wizard from its own thread.
class InstallerRun {
public:
    explicit InstallerRun(bool install, std::u16string application = u"Norvane Bluetooth");
    ~InstallerRun();
    InstallerRun(const InstallerRun&) = delete;
    InstallerRun& operator=(const InstallerRun&) = delete;

    // The wizard's window once it shows a screen with its buttons; null
    // when the run ends first.
    HWND WaitForWizard();
    bool Done() const { return done_; }
    // Waits for the end; the outcome.
    host_testing::SetupOutcome Wait();

private:
    std::atomic<bool> done_{false};
    host_testing::SetupOutcome outcome_{};
    host_testing::StartedProgram installer_;
};

// The wizard's window and its Cancel, Back and Next buttons.
HWND WizardWindow();
// Presses a button of the wizard's window (500 Cancel, 501 Back, 502 Next).
bool PressWizardButton(HWND wizard, int id);
// Waits until the wizard's window shows the finish screen.
bool WaitForFinishScreen(HWND wizard);

// A device as it is before the package comes: none of the maker's keys.
class InstallhookTest : public ::testing::Test {
protected:
    host_testing::TempDeviceRoot root_;
    void SetUp() override;

    // The installer's runs of the library, the wizard cancelled at its
    // welcome screen (its question answered Yes); the outcome.
    static host_testing::SetupOutcome Install(const std::u16string& application = u"Norvane Bluetooth");
    static host_testing::SetupOutcome Uninstall(const std::u16string& application = u"Norvane Bluetooth");
};

}  // namespace installhook_test
