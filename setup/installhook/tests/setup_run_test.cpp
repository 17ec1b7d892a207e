// The setup after the files are in: the name the handheld gets, the ports
// enabled for the COM port numbers free, the infrared drivers switched off
// when that frees enough, and the skip settings.
#include <gtest/gtest.h>

#include <optional>

#include "host_testing/device_rig.h"
#include "host_testing/window_driver.h"
#include "installhook_test_support.h"

namespace installhook_test {
namespace {

using host_testing::RegistryDword;
using host_testing::RegistryString;
using host_testing::SetRegistryDword;
using host_testing::SetRegistryString;
using host_testing::SetupOutcome;

// The order fixes which digit of Flags() stands for which port, and the expected strings in the
// cases are written in the same order.
constexpr const char16_t* kPortValues[] = {u"PhoneEnabled", u"LapEnabled", u"DesktopEnabled", u"PrinterEnabled",
                                           u"FaxEnabled",   u"ComEnabled", u"Com2Enabled"};

// Cases set up the registry, run a whole installation and read the registry back. Several cases
// share one device, so whatever a case writes has to be cleared before the next.
class InstallhookSetup : public InstallhookTest {
protected:
    // `count` loaded drivers named COMn: (and one that is not a COM port).
    static void LoadComPorts(int count) {
        // Key n holds COM n+1, so a count of 2 gives COM1: and COM2:. Even nine drivers use only
        // keys 0 to 8 and stay clear of 98 and 99 below.
        for (int n = 0; n < count; ++n)
            ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, u"Drivers\\Active\\" + Number(n), u"Name",
                                          u"COM" + Number(n + 1) + u":"));
        // Neither of these two names may lower the number of free ports: with two real COM drivers
        // the expected result is still six free.
        ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, u"Drivers\\Active\\99", u"Name", u"BTD1:"));
        ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, u"Drivers\\Active\\98", u"Name", u"com9:"));
    }
    // The keys a case writes, gone again for the next one.
    static void ClearCase() {
        // Without this, port flags, skip settings and marked driver names from one case would
        // decide the result of the next.
        for (const char16_t* key : {u"Drivers\\Active", u"Drivers\\BuiltIn\\IrDa", u"Drivers\\BuiltIn\\IrCOMM",
                                    u"Services\\OBEX", u"Software\\Norvane Labs", u"Software\\Apps", u"Ident"})
            host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, key);
    }
    static std::u16string Number(int n) {
        std::u16string text;
        // Decimal digits are ASCII, so widening character by character gives the right UTF-16
        // text.
        for (char c : std::to_string(n)) text += static_cast<char16_t>(c);
        return text;
    }
    // One character for each port value, with a dash where the value does not exist. An expected
    // "0000000" therefore demands that zeros were written, not merely that nothing was enabled.
    static std::string Flags() {
        std::string flags;
        for (const char16_t* value : kPortValues) {
            std::optional<DWORD> flag = RegistryDword(HKEY_LOCAL_MACHINE, kNodewardKey, value);
            flags += flag ? static_cast<char>('0' + *flag) : '-';
        }
        return flags;
    }
};

struct PortCase {
    const char* name;
    int com_ports;      // loaded COM drivers
    int irda_keys;      // 0, 1 (IrCOMM) or 2
    bool irda_off;      // the drivers are marked off already
    DWORD skip_irda;    // SkipIrdaConfig
    const char* flags;  // Phone LAP Desktop Printer Fax COM COM2 written
    bool switched_off;  // DisableIrda ran, with its reset notice
};

TEST_F(InstallhookSetup, PortsFollowTheFreeComNumbersAndTheInfraredChoice) {
    // Free numbers are 8 less the COM drivers, and each infrared driver switched off during the
    // run adds one. Six enable all but COM2, seven enable all, and fewer leave every flag at 0. So
    // 4 drivers and 2 keys give 4 + 2 = 6, 3 drivers give 5 + 2 = 7, and one key gives 4 + 1 = 5,
    // which is too few although the driver was switched off. Drivers that are off already add
    // nothing, so the first case stays at six. Nine drivers must count as none free rather than
    // wrap around.
    const PortCase cases[] = {
        {"six free, IrDA off already", 2, 2, true, 0, "1111110", false},
        {"seven free", 1, 0, false, 0, "1111111", false},
        {"four free, two IrDA keys switched off", 4, 2, false, 0, "1111110", true},
        {"five free, two IrDA keys switched off", 3, 2, false, 0, "1111111", true},
        {"four free, IrDA kept by its skip setting", 4, 2, false, 1, "0000000", false},
        {"four free, one IrDA key", 4, 1, false, 0, "0000000", true},
        {"three free, no IrDA", 5, 0, false, 0, "0000000", false},
        {"more COM drivers than numbers", 9, 0, false, 0, "0000000", false},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearCase();
        LoadComPorts(c.com_ports);
        if (c.irda_keys > 0) WriteIrdaKeys();
        // Both keys are written first and the stack's is then removed, which leaves the infrared
        // COM port as the single driver.
        if (c.irda_keys == 1) host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kIrdaKey);
        // Replaces the plain library names with marked ones, so this has to come after the keys
        // are written.
        if (c.irda_off) {
            SetRegistryString(HKEY_LOCAL_MACHINE, kIrdaKey, u"Dll", u"NRVNxirdastk.dll");
            SetRegistryString(HKEY_LOCAL_MACHINE, kIrcommKey, u"Dll", u"NRVNxircomm.dll");
        }
        // Written only when nonzero, so the other cases run with the value absent, as on a device
        // where nobody set it.
        if (c.skip_irda) SetRegistryDword(HKEY_LOCAL_MACHINE, kNodewardKey, u"SkipIrdaConfig", c.skip_irda);
        host_testing::MessageBoxScript boxes;
        EXPECT_EQ(Install(), SetupOutcome::kInstalled);
        EXPECT_EQ(Flags(), c.flags);
        // The wizard's question when it is cancelled, then the reset notice.
        const auto shown = boxes.boxes();
        // An ASSERT, because the lines below index into the list.
        ASSERT_EQ(shown.size(), c.switched_off ? 2u : 1u);
        EXPECT_EQ(shown[0].text, u"Cancel the Setup Wizard - are you sure?");
        if (c.switched_off) {
            EXPECT_EQ(shown[1].text, u"Please reset your PDA before using Norvane Bluetooth!");
            EXPECT_EQ(shown[1].caption, u"Setup Wizard");
            EXPECT_EQ(shown[1].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST));
            // The COM port's name is the one checked, since the case with a single key has no
            // stack key.
            EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kIrcommKey, u"Dll"), u"NRVNxircomm.dll");
        } else if (c.irda_keys > 0 && !c.irda_off) {
            EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kIrcommKey, u"Dll"), u"ircomm.dll");
        }
    }
}

TEST_F(InstallhookSetup, SkipSetupWritesTheNameAndNoPortsAndShowsNothing) {
    // No COM driver is loaded, so all eight numbers are free and the zeros expected below can come
    // only from the skip setting.
    LoadComPorts(0);
    WriteIrdaKeys();
    SetRegistryDword(HKEY_LOCAL_MACHINE, kNodewardKey, u"SkipSetup", 1);
    host_testing::MessageBoxScript boxes;
    EXPECT_EQ(Install(), SetupOutcome::kInstalled);
    EXPECT_EQ(Flags(), "0000000");
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kNodewardKey, u"DeviceName"), u"Norvane Bluetooth Enabled PDA");
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kIrdaKey, u"Dll"), u"irdastk.dll");
    // Not even the cancel question appears, which shows that no wizard was opened.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(InstallhookSetup, TheNameComesFromNodewardThenThePlatformThenTheDefault) {
    struct NameCase {
        std::optional<std::u16string> nodeward, platform;
        std::u16string written;
    };
    const std::u16string too_long(128, u'x');  // 258 bytes: more than is read
    // The first name that can be read wins. In the last case the overlong name is passed over as a
    // whole, not cut short, and the platform's name is used.
    const NameCase cases[] = {
        {u"Kept Name", u"Platform Name", u"Kept Name"},
        {std::nullopt, u"Platform Name", u"Platform Name"},
        {std::nullopt, std::nullopt, u"Norvane Bluetooth Enabled PDA"},
        {too_long, u"Platform Name", u"Platform Name"},
    };
    for (const NameCase& c : cases) {
        ClearCase();
        // Keeps the wizard away, so the name written is the one the setup chose by itself.
        SetRegistryDword(HKEY_LOCAL_MACHINE, kNodewardKey, u"SkipSetup", 1);
        if (c.nodeward) SetRegistryString(HKEY_LOCAL_MACHINE, kNodewardKey, u"DeviceName", *c.nodeward);
        if (c.platform)
            SetRegistryString(HKEY_LOCAL_MACHINE, u"Ident", u"Name", *c.platform);
        else
            host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, u"Ident");
        EXPECT_EQ(Install(), SetupOutcome::kInstalled);
        EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kNodewardKey, u"DeviceName"), c.written);
    }
}

TEST_F(InstallhookSetup, TestDllRunsTheLastStepOfAnInstallation) {
    // The connection name in use before the call, which the step is expected to save as
    // DefaultAsyncSetting.
    SetRegistryString(HKEY_CURRENT_USER, kCommKey, u"Cnct", u"`Serial");
    SetRegistryDword(HKEY_LOCAL_MACHINE, kNodewardKey, u"SkipSetup", 1);
    HMODULE library = LoadLibraryW(u"Installhook.dll");
    ASSERT_NE(library, nullptr);
    // GetProcAddress returns an untyped function pointer, so the signature here has to match the
    // export by hand; the compiler cannot check it.
    auto test_dll = reinterpret_cast<LONG (*)(HWND)>(GetProcAddress(library, "TestDll"));
    ASSERT_NE(test_dll, nullptr);
    EXPECT_EQ(test_dll(nullptr), ERROR_SUCCESS);
    // The results are in the registry, so they can be read after the library is unloaded.
    FreeLibrary(library);
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kNodewardKey, u"DefaultAsyncSetting"), u"`Serial");
    EXPECT_EQ(RegistryDword(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Bluetooth\\Norvane BT LAP", u"CodMajor"),
              0x80000000u);
}

}  // namespace
}  // namespace installhook_test
