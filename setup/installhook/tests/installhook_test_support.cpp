/*
 * Fills a device's registry with platform registrations, turns registry trees into comparable
 * text, and runs Installhook.dll's installation or removal while the calling thread plays the
 * user. The table of key pairs drives the fill, and tests pick entries from it by position, so its
 * order matters. Install and Uninstall each make an InstallerRun: its hosted process stores the
 * outcome, then sets the done flag, which WaitForWizard polls together with the window. Wait lets
 * the process end before it reads the outcome. The fixture's SetUp clears the maker's key first,
 * so dumps taken later start from a device without the package.
 */
#include <gtest/gtest.h>

#include "installhook_test_support.h"

#include <algorithm>
#include <cstdio>

#include "host_testing/device_rig.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/text.h"
#include "host_testing/window_driver.h"

namespace installhook_test {

using host_testing::SetRegistryRaw;

// Tests index this list: 0 to 2 are the card drivers, 3 to 6 the Bluetooth transports, 7 the SDIO
// class. The backup names count separately, so entry 3 goes to MSRegistryRestore0.
const std::vector<BackedUpKey>& BackedUpKeys() {
    static const std::vector<BackedUpKey> keys = {
        {u"Drivers\\PCMCIA\\Norvane-CF_Radio_Card_Rev_2.5-E3CE", u"Software\\Norvane Labs\\RegistryRestore0"},
        {u"Drivers\\PCMCIA\\Norvane-CF_Radio_Card-6C76", u"Software\\Norvane Labs\\RegistryRestore1"},
        {u"Drivers\\PCMCIA\\Norvane-CF_Radio_Card-E620", u"Software\\Norvane Labs\\RegistryRestore2"},
        {u"Software\\Microsoft\\Bluetooth\\Transports\\PCMCIA\\Norvane-CF_Radio_Card_Rev_2.5-E3CE",
         u"Software\\Norvane Labs\\MSRegistryRestore0"},
        {u"Software\\Microsoft\\Bluetooth\\Transports\\PCMCIA\\Norvane-CF_Radio_Card-6C76",
         u"Software\\Norvane Labs\\MSRegistryRestore1"},
        {u"Software\\Microsoft\\Bluetooth\\Transports\\PCMCIA\\Norvane-CF_Radio_Card-E620",
         u"Software\\Norvane Labs\\MSRegistryRestore2"},
        {u"Software\\Microsoft\\Bluetooth\\Transports\\PCMCIA\\SDBluetoothA",
         u"Software\\Norvane Labs\\MSRegistryRestore3"},
        {u"Drivers\\SDCARD\\ClientDrivers\\Class\\SDIO_Class\\3", u"Software\\Norvane Labs\\MSRegistryRestore4"},
    };
    return keys;
}

namespace {

// The size is in bytes and comes from the string's length, so nulls inside the text are stored
// too. BTD takes 8 bytes with its terminator and 6 without. A failed assertion leaves only this
// helper; its caller goes on.
void Text(const std::u16string& key, LPCWSTR name, DWORD type, const std::u16string& text, bool terminated = true) {
    ASSERT_TRUE(SetRegistryRaw(HKEY_LOCAL_MACHINE, key, name, type, text.c_str(),
                               static_cast<DWORD>((text.size() + (terminated ? 1 : 0)) * sizeof(char16_t))));
}

}  // namespace

void WritePlatformKeys(const std::u16string& variant) {
    for (const BackedUpKey& key : BackedUpKeys()) {
        const std::u16string& k = key.platform;
        Text(k, u"Dll", REG_SZ, u"btcard" + variant + u".dll");
        Text(k, u"", REG_SZ, u"the default value" + variant);
        Text(k, u"Prefix", REG_SZ, u"BTD", false);  // stored without its terminator
        Text(k, u"ImagePath", REG_EXPAND_SZ, u"%windir%\\btcard" + variant + u".dll");
        // The null between the strings is added as a character of its own, because a literal would
        // end at it. The last one and the terminator Text adds make the double null that closes a
        // REG_MULTI_SZ.
        Text(k, u"IClass", REG_MULTI_SZ,
             std::u16string(u"{6F40791D-9D1B-4a1c-A9F0-9D3B7C7E5C01}") + u'\0' + u"{C375C787-7B7C-4b7f-9A7A}" +
                 variant + u'\0');
        Text(k, u"Description", REG_SZ, std::u16string(700, u'd') + variant);  // 1402 bytes and more
        const DWORD order = 20;
        ASSERT_TRUE(SetRegistryRaw(HKEY_LOCAL_MACHINE, k, u"Order", REG_DWORD, &order, sizeof(order)));
        const unsigned long long big = 0x0123456789ABCDEFull;
        ASSERT_TRUE(SetRegistryRaw(HKEY_LOCAL_MACHINE, k, u"Stamp", REG_QWORD, &big, sizeof(big)));
        std::vector<BYTE> binary(3000);
        // Only the variant's length enters the bytes: byte 1 is 7 without a variant and 13 with
        // one of six characters. Variants of equal length, such as -first and -again, differ in
        // their texts alone.
        for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<BYTE>(i * 7 + variant.size());
        ASSERT_TRUE(SetRegistryRaw(HKEY_LOCAL_MACHINE, k, u"Firmware", REG_BINARY, binary.data(),
                                   static_cast<DWORD>(binary.size())));
        // A value without data must survive the copy as well, as must the untyped one after it.
        ASSERT_TRUE(SetRegistryRaw(HKEY_LOCAL_MACHINE, k, u"Empty", REG_BINARY, nullptr, 0));
        ASSERT_TRUE(SetRegistryRaw(HKEY_LOCAL_MACHINE, k, u"Marker", REG_NONE, "\x01", 1));
        // Longer than a name buffer of 256 characters, so a copy that enumerates with one would
        // miss this value.
        const std::u16string long_name(300, u'n');
        Text(k, long_name.c_str(), REG_SZ, u"under a long name");
        Text(k + u"\\Config", u"Baud", REG_SZ, u"115200");
        // Deeper itself gets no value, so a copy has to carry over keys that hold nothing but
        // subkeys.
        Text(k + u"\\Config\\Deeper\\Deepest", u"Level", REG_SZ, u"three" + variant);
        Text(k + u"\\Empty", u"", REG_SZ, u"", false);
    }
}

void WriteIrdaKeys() {
    ASSERT_TRUE(host_testing::WriteDriverKey({kIrdaKey, u"irdastk.dll", u"IRD", 0}));
    ASSERT_TRUE(host_testing::WriteDriverKey({kIrcommKey, u"ircomm.dll", u"COM", 3}));
    Text(u"Services\\OBEX", u"Dll", REG_SZ, u"obexsrvr.dll");
    Text(u"Services\\OBEX", u"Prefix", REG_SZ, u"OBX");
}

namespace {

// Adds one section for this key, then one for each key below it. A key that cannot be opened adds
// none, so a missing key and an empty one look different in the dump.
void DumpInto(HKEY parent, const std::u16string& name, const std::u16string& path,
              std::map<std::u16string, std::string>* sections) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, name.c_str(), 0, 0, &key) != ERROR_SUCCESS) return;
    // Creates the section even if no value follows.
    std::string& lines = (*sections)[path];
    for (DWORD i = 0;; ++i) {
        char16_t value_name[20000];
        DWORD cch = 20000, type = 0, size = 0;
        // The first call asks only for type and size, and leaves the name's length in cch; that
        // has to be set back to the buffer's size before the second call.
        if (RegEnumValueW(key, i, value_name, &cch, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        // The extra byte gives an empty value a real buffer too; a null pointer would turn the
        // second call into another size query.
        std::vector<BYTE> data(size + 1);
        cch = 20000;
        RegEnumValueW(key, i, value_name, &cch, nullptr, &type, data.data(), &size);
        lines += "  \"" + host_testing::Narrow(value_name) + "\" type " + std::to_string(type) + ":";
        for (DWORD b = 0; b < size; ++b) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x", data[b]);
            lines += hex;
        }
        lines += "\n";
    }
    for (DWORD i = 0;; ++i) {
        // Key names have at most 255 characters, so this buffer holds any of them.
        char16_t sub[300];
        DWORD cch = 300;
        if (RegEnumKeyExW(key, i, sub, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        DumpInto(key, sub, path + u"\\" + sub, sections);
    }
    // Closed only after the subkeys are done, since they are opened relative to it.
    RegCloseKey(key);
}

}  // namespace

std::string DumpKey(HKEY root, const std::u16string& key) {
    std::map<std::u16string, std::string> sections;  // sorted by path
    DumpInto(root, key, key, &sections);
    std::string text;
    for (const auto& [path, lines] : sections) text += "[" + host_testing::Narrow(path) + "]\n" + lines;
    return text;
}

std::string DumpRegistry() {
    // The headings keep equal paths under the two roots apart.
    return "HKLM\n" + DumpKey(HKEY_LOCAL_MACHINE, u"") + "HKCU\n" + DumpKey(HKEY_CURRENT_USER, u"");
}

void InstallhookTest::SetUp() {
    // A new device carries the package's own settings; before the package
    // comes they are not there.
    host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kMakerKey);
    // Where the installer keeps its record of installed applications.
    HKEY apps = nullptr;
    DWORD disposition = 0;
    // Made before a test takes its first dump, so the key is on both sides of a comparison. An
    // existing key is simply opened.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Apps", 0, nullptr, 0, 0, nullptr, &apps, &disposition),
              ERROR_SUCCESS);
    RegCloseKey(apps);
}

// The hosted run writes into this object, so the object has to outlive it: the destructor waits,
// and copying is ruled out. The other arguments are captured by value because the constructor
// returns while the run goes on.
InstallerRun::InstallerRun(bool install, std::u16string application) {
    EXPECT_TRUE(host_testing::StartHostedProcess(
        u"wceload.exe",
        [this, install, application] {
            host_testing::SetupRun run{u"Installhook.dll", application};
            DWORD error =
                install ? host_testing::RunInstall(run, &outcome_) : host_testing::RunUninstall(run, &outcome_);
            // Set after the outcome, so whoever sees the flag finds the outcome stored.
            done_ = true;
            return error;
        },
        &installer_));
}

InstallerRun::~InstallerRun() { Wait(); }

HWND InstallerRun::WaitForWizard() {
    HWND wizard = nullptr;
    host_testing::WaitUntil([&] {
        wizard = WizardWindow();
        // The window alone is not enough: until the Next button exists, there may be no button to
        // press.
        return done_ || (wizard != nullptr && GetDlgItem(wizard, 502) != nullptr);
    });
    return done_ ? nullptr : wizard;
}

host_testing::SetupOutcome InstallerRun::Wait() {
    if (installer_.process != nullptr) {
        // A run that hangs fails the test after 20 seconds, and the handles are still closed.
        EXPECT_EQ(WaitForSingleObject(installer_.process, 20000), WAIT_OBJECT_0);
        CloseHandle(installer_.process);
        CloseHandle(installer_.thread);
        // Cleared so that the destructor's Wait, after an explicit one, neither waits nor closes
        // the handles twice.
        installer_ = {};
    }
    return outcome_;
}

HWND WizardWindow() { return FindWindowW(u"NRVN_WIZARD", nullptr); }

bool PressWizardButton(HWND wizard, int id) {
    HWND button = GetDlgItem(wizard, id);
    return button != nullptr && host_testing::Click(button);
}

bool WaitForFinishScreen(HWND wizard) {
    // Goes by the caption, because the same button id reads Next on the screens before.
    return host_testing::WaitUntil([&] { return host_testing::WindowText(GetDlgItem(wizard, 502)) == u"Finish"; });
}

host_testing::SetupOutcome InstallhookTest::Install(const std::u16string& application) {
    InstallerRun run(true, application);
    // When the run ends without showing the wizard there is nothing to press, and its outcome is
    // returned just the same.
    if (HWND wizard = run.WaitForWizard()) {
        EXPECT_TRUE(PressWizardButton(wizard, 500));
    }
    return run.Wait();
}

host_testing::SetupOutcome InstallhookTest::Uninstall(const std::u16string& application) {
    InstallerRun run(false, application);
    return run.Wait();
}

}  // namespace installhook_test
