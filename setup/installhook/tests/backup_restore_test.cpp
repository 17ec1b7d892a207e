// Installation and removal through the installer: the platform's
// registrations backed up and given back with every value, the package's
// settings gone, the infrared drivers switched back on, the desktop
// connection given back.
#include <gtest/gtest.h>

#include "host_testing/device_rig.h"
#include "host_testing/text.h"
#include "host_testing/window_driver.h"
#include "installhook_test_support.h"

namespace installhook_test {
namespace {

using host_testing::RegistryDword;
using host_testing::RegistryKeyExists;
using host_testing::RegistryString;
using host_testing::SetRegistryString;
using host_testing::SetupOutcome;

using InstallhookBackup = InstallhookTest;

// Runs the full circle with the platform keys, the infrared drivers, a desktop connection and a
// device name in place, checking the installed state halfway so that an installation that did
// nothing could not pass.
TEST_F(InstallhookBackup, InstallThenRemoveLeavesTheRegistryAsItWas) {
    WritePlatformKeys();
    WriteIrdaKeys();
    ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, kCommKey, u"Cnct", u"`Serial"));
    ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, u"Ident", u"Name", u"Tobrin's Pocket PC"));
    // Taken after the last of the test's own writes; anything written later would show up as a
    // difference at the end.
    const std::string before = DumpRegistry();
    host_testing::MessageBoxScript boxes;

    EXPECT_EQ(Install(), SetupOutcome::kInstalled);
    for (const BackedUpKey& key : BackedUpKeys()) {
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, key.platform)) << host_testing::Narrow(key.platform);
        // The backup holds the key whole, every value of every type and size.
        std::string platform_text = DumpKey(HKEY_LOCAL_MACHINE, key.backup);
        // Firmware is the 3000-byte binary value from WritePlatformKeys. A missing backup key
        // dumps as empty text, so this line also fails when there is no backup at all.
        EXPECT_NE(platform_text.find("Firmware"), std::string::npos);
    }
    // WriteIrdaKeys registered irdastk.dll; the installation puts NRVNx in front of the name, and
    // the comparison of the dumps below demands that removal takes it off again.
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kIrdaKey, u"Dll"), u"NRVNxirdastk.dll");
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kNodewardKey, u"DefaultAsyncSetting"), u"`Serial");
    // The name reaches the package's settings although the wizard was cancelled before its name
    // page.
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kNodewardKey, u"DeviceName"), u"Tobrin's Pocket PC");

    EXPECT_EQ(Uninstall(), SetupOutcome::kRemoved);
    // Both roots are compared whole, so a leftover key fails the test even when it holds no
    // values: it still has its own section in the dump.
    EXPECT_EQ(DumpRegistry(), before);
}

TEST_F(InstallhookBackup, TheBackupIsAnExactCopyOfThePlatformKey) {
    WritePlatformKeys();
    std::vector<std::string> platform;
    // Dumped before the installation, which deletes these keys.
    for (const BackedUpKey& key : BackedUpKeys()) platform.push_back(DumpKey(HKEY_LOCAL_MACHINE, key.platform));
    EXPECT_EQ(Install(), SetupOutcome::kInstalled);
    for (size_t n = 0; n < BackedUpKeys().size(); ++n) {
        const BackedUpKey& key = BackedUpKeys()[n];
        std::string backup = DumpKey(HKEY_LOCAL_MACHINE, key.backup);
        // The same sections below a different path.
        std::string expected = platform[n];
        const std::string from = host_testing::Narrow(key.platform), to = host_testing::Narrow(key.backup);
        // The path stands in the heading of each of the key's five sections: the key itself,
        // Config, Config\Deeper, Config\Deeper\Deepest and Empty. The search goes on behind the
        // text just put in, so a replacement is never searched again.
        for (size_t at = expected.find(from); at != std::string::npos; at = expected.find(from, at + to.size()))
            expected.replace(at, from.size(), to);
        EXPECT_EQ(backup, expected) << from;
    }
}

// The two fills differ in their texts, so the dump at the end tells which one was given back: it
// must be the first, although the second was in place when the package was installed again.
TEST_F(InstallhookBackup, ReinstallingKeepsTheFirstBackupsAndRemovalRestoresThem) {
    WritePlatformKeys(u"-first");
    const std::string first = DumpKey(HKEY_LOCAL_MACHINE, BackedUpKeys()[0].platform);
    EXPECT_EQ(Install(), SetupOutcome::kInstalled);
    // The platform registers the card again while the package is installed.
    WritePlatformKeys(u"-again");
    // This run has to delete the new registrations without copying them over the backups from the
    // first run.
    EXPECT_EQ(Install(), SetupOutcome::kInstalled);
    for (const BackedUpKey& key : BackedUpKeys())
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, key.platform)) << host_testing::Narrow(key.platform);
    EXPECT_EQ(Uninstall(), SetupOutcome::kRemoved);
    EXPECT_EQ(DumpKey(HKEY_LOCAL_MACHINE, BackedUpKeys()[0].platform), first);
    // With no keys of other products there, removal leaves nothing of the maker's key, the backups
    // included.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kMakerKey));
}

TEST_F(InstallhookBackup, AReinstallationBacksUpAPlatformKeyThatHasNoBackupBeforeDeletingIt) {
    EXPECT_EQ(Install(), SetupOutcome::kInstalled);
    // Registered after the first installation: there is no copy of it yet.
    WritePlatformKeys();
    // Entry 7 is the last in the table, the SDIO class key. The dump is the only record of what
    // removal has to bring back.
    const std::string registered = DumpKey(HKEY_LOCAL_MACHINE, BackedUpKeys()[7].platform);
    EXPECT_EQ(Install(), SetupOutcome::kInstalled);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, BackedUpKeys()[7].platform));
    // Had the second run deleted the key without copying it first, there would be nothing to
    // restore here.
    EXPECT_EQ(Uninstall(), SetupOutcome::kRemoved);
    EXPECT_EQ(DumpKey(HKEY_LOCAL_MACHINE, BackedUpKeys()[7].platform), registered);
}

TEST_F(InstallhookBackup, ABackupWhoseRestoreFailsIsKept) {
    WritePlatformKeys();
    EXPECT_EQ(Install(), SetupOutcome::kInstalled);
    // A chain of subkeys that fits below the backup but is too deep for the
    // platform key's place, three levels further down.
    const BackedUpKey& deep = BackedUpKeys()[3];
    // The registry allows 512 levels. The backup's path has 3, so 508 more make 511 and fit; the
    // platform key's path has 6, which would make 514, so the copy back must fail.
    std::u16string chain = deep.backup;
    for (int level = 0; level < 508; ++level) chain += u"\\k";
    ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, chain, u"v", u"deep"));
    // One failed restore does not fail the removal: the outcome is the usual one and the backup
    // stays as the only copy.
    EXPECT_EQ(Uninstall(), SetupOutcome::kRemoved);
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, deep.backup));
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, chain, u"v"), u"deep");
    // The others were restored and their backups are gone.
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, BackedUpKeys()[0].platform));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, BackedUpKeys()[0].backup));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Nodeward"));
}

TEST_F(InstallhookBackup, RemovalDeletesThePackagesKeysButNotTheMakersOthers) {
    ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, kMakerKey + u"\\Other Product", u"v", u"kept"));
    // Peerview is there before the installation and still goes with the package, unlike Other
    // Product beside it.
    ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, kMakerKey + u"\\Peerview\\1.0", u"v", u"x"));
    EXPECT_EQ(Install(), SetupOutcome::kInstalled);
    // Shows that the installation did write below Bluetooth; without this, finding the key gone
    // after removal would prove nothing.
    EXPECT_EQ(RegistryDword(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Bluetooth\\Norvane BT LAP", u"CodMajor"),
              0x80000000u);
    EXPECT_EQ(Uninstall(), SetupOutcome::kRemoved);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kMakerKey + u"\\Peerview"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kMakerKey + u"\\Bluetooth"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kMakerKey + u"\\Nodeward"));
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kMakerKey + u"\\Other Product", u"v"), u"kept");
}

// ---- The desktop connection --------------------------------------------------

using InstallhookConnection = InstallhookTest;

TEST_F(InstallhookConnection, RemovalWithoutAKeptSettingWritesUsb) {
    ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, kCommKey, u"Cnct", u"`Serial"));
    EXPECT_EQ(Install(), SetupOutcome::kInstalled);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kNodewardKey.c_str(), 0, 0, &key), ERROR_SUCCESS);
    // Takes away the copy of the user's setting that the installation kept, so removal has nothing
    // to give back and falls back to the USB connection.
    RegDeleteValueW(key, u"DefaultAsyncSetting");
    RegCloseKey(key);
    EXPECT_EQ(Uninstall(), SetupOutcome::kRemoved);
    EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, kCommKey, u"Cnct"), u"`USB");
}

TEST_F(InstallhookConnection, TheLongestSettingKeptIsGivenBackWhole) {
    const std::u16string setting(127, u'c');  // 256 bytes with its terminator
    ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, kCommKey, u"Cnct", setting));
    EXPECT_EQ(Install(), SetupOutcome::kInstalled);
    // The connection is changed in between, so the long setting can only be back at the end if
    // removal wrote it.
    ASSERT_TRUE(SetRegistryString(HKEY_CURRENT_USER, kCommKey, u"Cnct", u"`Norvane"));
    EXPECT_EQ(Uninstall(), SetupOutcome::kRemoved);
    EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, kCommKey, u"Cnct"), setting);
}

TEST_F(InstallhookConnection, NothingIsWrittenWhereThePlatformHasNoConnectionSettings) {
    host_testing::DeleteRegistryKey(HKEY_CURRENT_USER, kCommKey);
    EXPECT_EQ(Install(), SetupOutcome::kInstalled);
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kNodewardKey, u"DefaultAsyncSetting"), u"");
    EXPECT_EQ(Uninstall(), SetupOutcome::kRemoved);
    // The USB fallback must not create the key on a device that never had it.
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, kCommKey));
}

}  // namespace
}  // namespace installhook_test
