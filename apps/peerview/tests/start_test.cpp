// Starting the device window: one instance, its settings, its command bar
// and menus, the view and wizard commands.
#include "host_testing/common_controls_driver.h"
#include "host_testing/device_rig.h"
#include "host_testing/screen_driver.h"
#include "host_testing/stand_in_windows.h"
#include "peerview_test_support.h"

#include <map>
#include <string>

namespace peerview_test {
namespace {

using PeerviewStart = PeerviewTest;
using PeerviewSettings = PeerviewTest;

// Runs the program again and returns its exit code. 0xFFFFFFFF stands for a start that failed; a
// process still running after the 20 seconds reports STILL_ACTIVE. Callers expect 0, so either
// case fails their check.
DWORD RunSecondInstance() {
    PROCESS_INFORMATION second{};
    if (!CreateProcessW(u"Peerview.exe", u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &second)) {
        return 0xFFFFFFFF;
    }
    EXPECT_EQ(WaitForSingleObject(second.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(second.hProcess, &code);
    CloseHandle(second.hProcess);
    CloseHandle(second.hThread);
    return code;
}

TEST_F(PeerviewStart, ASecondStartBringsTheFirstWindowForwardAndEnds) {
    Start();
    auto other = std::make_unique<host_testing::StandInWindow>(u"OtherClass", u"Other program", u"other.exe");
    // Another program's window is put in front first; otherwise the device window could already be
    // in the foreground and the later check would prove nothing.
    SetForegroundWindow(other->hwnd());
    ASSERT_EQ(GetForegroundWindow(), other->hwnd());

    EXPECT_EQ(RunSecondInstance(), 0u);
    EXPECT_EQ(GetForegroundWindow(), window());
    EXPECT_EQ(stack_.CountCalls("IHcmLink::RegisterClient"), 1u) << "the second start never reached the stack";
    EXPECT_TRUE(IsWindow(window()));
    EXPECT_EQ(FindWindowW(u"ListviewWClass", nullptr), window()) << "one device window";
}

TEST_F(PeerviewStart, ASecondStartWhileTheWizardIsOpenBringsTheWizardForward) {
    Start();
    // A window with the wizard's class and title is enough for this test, so the real wizard never
    // opens. The main window is then brought forward, so that only the second start can account
    // for the wizard ending up in front.
    auto wizard = std::make_unique<host_testing::StandInWindow>(u"Dialog", u"Add Bluetooth Devices", u"wiz.exe");
    SetForegroundWindow(window());

    EXPECT_EQ(RunSecondInstance(), 0u);
    EXPECT_EQ(GetForegroundWindow(), wizard->hwnd());
}

TEST_F(PeerviewStart, AnEmptySettingsKeyGivesTheDefaultsAndTheKeyExistsAfterwards) {
    // The defaults are only tested if nothing was stored beforehand, so a leftover key stops the
    // test here.
    ASSERT_FALSE(host_testing::RegistryKeyExists(HKEY_LOCAL_MACHINE, kSettingsKey));
    Start();
    EXPECT_TRUE(host_testing::RegistryKeyExists(HKEY_LOCAL_MACHINE, kSettingsKey));
    // LVS_TYPEMASK keeps just the view bits of the style, so other list styles do not disturb the
    // comparison.
    EXPECT_EQ(ListViewStyle() & LVS_TYPEMASK, static_cast<DWORD>(LVS_ICON));
    EXPECT_TRUE(MenuChecked(1, IDM_VIEW_ICONS));
    EXPECT_TRUE(MenuChecked(2, IDM_WIZARD_STANDARD));
    EXPECT_FALSE(MenuChecked(2, IDM_WIZARD_EXPERT));
    EXPECT_TRUE(Labels().empty());
    for (int command : {IDM_PAIR, IDM_PROPERTIES, IDM_DELETE}) {
        EXPECT_FALSE(MenuEnabled(0, command)) << command << " needs a device";
    }
    EXPECT_TRUE(MenuEnabled(0, IDM_NEW_DEVICES));
    EXPECT_TRUE(MenuEnabled(0, IDM_DEVICE_MANAGER));
    EXPECT_EQ(host_testing::WindowText(window()), u"Bluetooth Devices");
}

TEST_F(PeerviewStart, TheCommandBarHoldsThreeButtonsOnASmallPortraitScreenAndSixOtherwise) {
    struct Case {
        int width, height;
        bool six;
    };
    // The cases separate size from orientation: 320x240 has as many pixels as 240x320 but is
    // landscape, and 480x640 is portrait but larger. Both get six buttons. The screen is set
    // before Start and the program closed before the next size, so each run builds its bar for one
    // screen.
    for (const Case& screen_case : {Case{240, 320, false}, Case{320, 240, true}, Case{480, 640, true}}) {
        host_testing::ScopedScreen screen(screen_case.width, screen_case.height);
        SCOPED_TRACE(std::to_string(screen_case.width) + "x" + std::to_string(screen_case.height));
        Start();
        EXPECT_TRUE(ButtonPresent(IDM_PROPERTIES));
        EXPECT_TRUE(ButtonPresent(IDM_NEW_DEVICES));
        EXPECT_EQ(ButtonPresent(IDM_PAIR), screen_case.six);
        EXPECT_EQ(ButtonPresent(IDM_DELETE), screen_case.six);
        EXPECT_EQ(Close(), 0u);
    }
}

TEST_F(PeerviewSettings, TheExpertWizardChoiceSurvivesARestart) {
    Start();
    Command(IDM_WIZARD_EXPERT);
    // The value is checked while the program still runs: the choice is saved by the command
    // itself, not at closing.
    EXPECT_EQ(SettingOf(u"ExpertWizards"), 1u);
    EXPECT_TRUE(MenuChecked(2, IDM_WIZARD_EXPERT));
    EXPECT_EQ(Close(), 0u);

    Start();
    EXPECT_TRUE(MenuChecked(2, IDM_WIZARD_EXPERT));
    EXPECT_FALSE(MenuChecked(2, IDM_WIZARD_STANDARD));
    Command(IDM_WIZARD_STANDARD);
    EXPECT_EQ(SettingOf(u"ExpertWizards"), 0u);
}

TEST_F(PeerviewSettings, TheViewCommandsSwitchTheListAndSaveOnlyAChange) {
    Start();
    // Choosing the view already in use must not write, so the value stays absent from the key
    // rather than holding its default.
    Command(IDM_VIEW_ICONS);  // already the icon view
    EXPECT_FALSE(host_testing::RegistryDword(HKEY_LOCAL_MACHINE, kSettingsKey, u"LargeIconView").has_value())
        << "nothing saved";

    Command(IDM_VIEW_DETAILS);
    EXPECT_EQ(ListViewStyle() & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
    EXPECT_TRUE(MenuChecked(1, IDM_VIEW_DETAILS));
    EXPECT_FALSE(MenuChecked(1, IDM_VIEW_ICONS));
    EXPECT_EQ(SettingOf(u"LargeIconView"), 0u);
    EXPECT_EQ(Close(), 0u);

    Start();
    EXPECT_EQ(ListViewStyle() & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT)) << "the details view comes back";
    EXPECT_TRUE(MenuChecked(1, IDM_VIEW_DETAILS));
    Command(IDM_VIEW_ICONS);
    EXPECT_EQ(ListViewStyle() & LVS_TYPEMASK, static_cast<DWORD>(LVS_ICON));
    EXPECT_EQ(SettingOf(u"LargeIconView"), 1u);
}

TEST_F(PeerviewSettings, SettingsAreReadWhateverTheirTypeAndUnknownValuesAreSkipped) {
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kSettingsKey, u"Unrelated", u"text");
    // The value's name is in lower case and its type is binary, yet it must still be taken:
    // registry value names ignore case, and the four bytes hold the number 1.
    DWORD expert = 1;
    host_testing::SetRegistryRaw(HKEY_LOCAL_MACHINE, kSettingsKey, u"expertwizards", REG_BINARY, &expert, 4);
    Start();
    EXPECT_TRUE(MenuChecked(2, IDM_WIZARD_EXPERT));
}

// Any program may write the settings key: a text longer than its field is
// cut to the field, and a number shorter than four bytes counts as it stands.
TEST_F(PeerviewSettings, OversizedTextsAreCutToTheirFieldAndShortNumbersAreRead) {
    // Sixty characters are more than the field holds; the check after the save expects the first
    // 19 of them.
    const std::u16string long_address(60, u'a');
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kSettingsKey, u"DeviceAddrSelected", long_address);
    // Two bytes, low byte first, make 1. The save below must then write the setting back as a full
    // number with the same value.
    const BYTE expert[2] = {1, 0};
    host_testing::SetRegistryRaw(HKEY_LOCAL_MACHINE, kSettingsKey, u"ExpertWizards", REG_BINARY, expert, 2);
    Start();  // no device: the selection leaves the address as read
    EXPECT_TRUE(MenuChecked(2, IDM_WIZARD_EXPERT));
    // What was read into memory cannot be seen directly, so a changed view forces a save and the
    // registry shows what the program kept.
    Command(IDM_VIEW_DETAILS);  // a save
    EXPECT_EQ(TextSettingOf(u"DeviceAddrSelected"), long_address.substr(0, 19));
    EXPECT_EQ(SettingOf(u"ExpertWizards"), 1u);
}

// Other programs read these values: every save writes all twelve, names,
// types and sizes as they have always been.
TEST_F(PeerviewSettings, ASaveWritesTheTwelveValuesWithTheirTypesAndSizes) {
    StoreDevice(kAddressA, u"Alpha");
    Start();  // the first device is selected, and the selection saved
    struct Value {
        DWORD type;
        DWORD size;
    };
    std::map<std::u16string, Value> values;
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, 0, &key), ERROR_SUCCESS);
    // Only names, types and sizes are asked for, so no data buffer is passed. The character count
    // is both input and output and must be set to the full buffer again for every value. The loop
    // ends at the first result other than success, normally the end of the list.
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        DWORD chars = 256;
        DWORD type = 0;
        DWORD size = 0;
        if (RegEnumValueW(key, index, name, &chars, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        values[name] = {type, size};
    }
    RegCloseKey(key);
    // Sizes are in bytes, two for each character with the terminator counted: "Alpha" gives (5 +
    // 1) * 2 = 12, and an address of 17 characters gives (17 + 1) * 2 = 36.
    std::map<std::u16string, Value> expected = {
        {u"DeviceNameSelected", {REG_SZ, 12}},  // "Alpha" and its terminator
        {u"DeviceAddrSelected", {REG_SZ, 36}},
    };
    for (const char16_t* name :
         {u"LargeIconView", u"ExpertWizards", u"DeviceFilter", u"UseFavoritePhone", u"UseFavoriteLap",
          u"UseFavoriteDesktop", u"UseFavoritePrinter", u"UseFavoriteFax", u"UseFavoriteCom", u"UseFavoriteCom2"}) {
        expected[name] = {REG_DWORD, 4};
    }
    // Equal counts together with the lookup of each expected name below rule out an extra value as
    // well as a lacking one.
    ASSERT_EQ(values.size(), expected.size());
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        ASSERT_EQ(values.count(name), 1u);
        EXPECT_EQ(values[name].type, value.type);
        EXPECT_EQ(values[name].size, value.size);
    }
    EXPECT_EQ(TextSettingOf(u"DeviceNameSelected"), u"Alpha");
    EXPECT_EQ(TextSettingOf(u"DeviceAddrSelected"), kAddressA);
    EXPECT_EQ(SettingOf(u"LargeIconView"), 1u);
}

TEST_F(PeerviewStart, CloseAndExitEndTheProgramWithZero) {
    for (int command : {IDM_EXIT, IDM_CLOSE}) {
        Start();
        PostMessageW(window(), WM_COMMAND, static_cast<WPARAM>(command), 0);
        EXPECT_EQ(WaitForExit(), 0u) << command;
        // The call count adds up over both runs: 1 after the exit command's run, 2 after the close
        // command's.
        EXPECT_EQ(stack_.CountCalls("IHcmLink::UnregisterClient"), command == IDM_EXIT ? 1u : 2u);
    }
}

}  // namespace
}  // namespace peerview_test
