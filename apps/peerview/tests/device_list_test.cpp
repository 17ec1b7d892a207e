// The list of known devices: what it shows, its sort and filter, the
// favourite mark over loaded ports, the selection and deleting a device.
#include <devload.h>

#include "host_testing/common_controls_driver.h"
#include "host_testing/device_rig.h"
#include "peerview_test_support.h"

namespace peerview_test {
namespace {

using PeerviewList = PeerviewTest;

// Stores device records, settings and sometimes driver keys in the registry, starts the program on
// them, and checks its list, its saved settings and the message boxes it raised. The stored state
// comes before Start in each test, and a test that changes it for a second run calls Close before
// starting again. Answers to message boxes are queued before the command that raises them, because
// Command returns only after the box is gone.
constexpr char16_t kPhonePortKey[] = u"Software\\Norvane Labs\\Bluetooth\\Norvane BT Phone";

std::u16string AddressOf(int n) {
    WCHAR text[20];
    // The two last bytes carry n in lower-case hex: 100 gives 00.00.00.00.00.64. Up to 65535 each
    // part keeps two digits, so the text is 17 characters and fits the buffer with its terminator.
    wsprintfW(text, u"00.00.00.00.%02x.%02x", n / 256, n % 256);
    return text;
}

TEST_F(PeerviewList, ShowsEachDeviceWithItsTypeAndPairingInNameOrder) {
    // Stored in an order that is not the name order, so a list that merely followed the records
    // would fail.
    StoreDevice(kAddressA, u"zeta phone", {.device_class = 1, .paired = 1});
    StoreDevice(kAddressB, u"Alpha printer", {.device_class = 8});
    StoreDevice(kAddressC, u"beta", {.device_class = 42});  // beyond the type table
    Start();
    Command(IDM_VIEW_DETAILS);
    std::vector<std::vector<std::u16string>> expected = {
        {u"Alpha printer", u"Printer", u"No"}, {u"beta", u"Unknown", u"No"}, {u"zeta phone", u"Phone", u"Yes"}};
    EXPECT_EQ(Rows(), expected);
}

TEST_F(PeerviewList, ColumnTapsSortByTypeAndByPairing) {
    StoreDevice(kAddressA, u"b", {.device_class = 8, .paired = 0});
    StoreDevice(kAddressB, u"C", {.device_class = 1, .paired = 1});
    StoreDevice(kAddressC, u"a", {.device_class = 8, .paired = 1});
    Start();
    Command(IDM_VIEW_DETAILS);
    ASSERT_TRUE(host_testing::TapListColumn(list(), 1));
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"C", u"a", u"b"})) << "Phone before Printer, then names";
    ASSERT_TRUE(host_testing::TapListColumn(list(), 2));
    // The tap before left C ahead of a. Both are paired, so a coming first shows that ties are
    // settled by name and not by the previous order.
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"a", u"C", u"b"})) << "paired first, then names without case";
    ASSERT_TRUE(host_testing::TapListColumn(list(), 0));
    // Comparing character codes would give C, a, b, as C is 0x43 and a is 0x61; this order holds
    // only when case is ignored.
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"a", u"b", u"C"}));
}

TEST_F(PeerviewList, TheFilterListsOnlyItsLocationAndDevicesSeenEverywhere) {
    // Location 4 shares no bit with filter 2 and is still listed, so the filter is not a plain bit
    // test: it keeps records equal to 2 and those marked 4, and drops 1.
    SetSetting(u"DeviceFilter", 2);
    StoreDevice(kAddressA, u"one", {.location = 1});
    StoreDevice(kAddressB, u"two", {.location = 2});
    StoreDevice(kAddressC, u"four", {.location = 4});
    Start();
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"four", u"two"}));
}

TEST_F(PeerviewList, AHundredDevicesAreListedAndTheHundredAndFirstIsLeftOut) {
    // The indices 0 to 100 make 101 records with one name, kept apart by address alone. Only the
    // count is checked below, not which record was dropped.
    for (int i = 0; i < 101; ++i) StoreDevice(AddressOf(i), u"device");
    Start();
    EXPECT_EQ(Labels().size(), 100u);
}

TEST_F(PeerviewList, TheSelectionIsSavedAndOffersTheDeviceCommands) {
    StoreDevice(kAddressA, u"Alpha");
    StoreDevice(kAddressB, u"Beta");
    Start();
    EXPECT_EQ(Selected(), 0) << "the first item is selected at start";
    ASSERT_TRUE(Select(1));
    // The choice is written as soon as the selection moves, while the program still runs, and name
    // and address must belong to the same device.
    EXPECT_EQ(TextSettingOf(u"DeviceNameSelected"), u"Beta");
    EXPECT_EQ(TextSettingOf(u"DeviceAddrSelected"), kAddressB);
    for (int command : {IDM_PAIR, IDM_PROPERTIES, IDM_DELETE}) {
        // A command without a toolbar button passes here, but its menu item must exist and be
        // enabled.
        EXPECT_TRUE(ButtonEnabled(command) || !ButtonPresent(command)) << command;
        EXPECT_TRUE(MenuEnabled(0, command)) << command;
    }
}

TEST_F(PeerviewList, DeletingAsksFirstAndNoKeepsTheDevice) {
    StoreDevice(kAddressA, u"Alpha");
    Start();
    boxes_.Answer(IDNO);
    Command(IDM_DELETE);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text, u"Delete Alpha from the known devices?");
    EXPECT_EQ(boxes_.boxes()[0].caption, u"Bluetooth Devices");
    EXPECT_EQ(boxes_.boxes()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes_.boxes()[0].owner, window());
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"Alpha"}));
    // The record itself must survive as well, since an unchanged list alone would not show that
    // the stored device was kept.
    EXPECT_TRUE(host_testing::RegistryKeyExists(HKEY_LOCAL_MACHINE, std::u16string(kDevicesKey) + u"\\" + kAddressA));
}

TEST_F(PeerviewList, DeletingTheOnlyDeviceEmptiesTheListAndGivesUpItsRoles) {
    // The device holds two roles, while the printer switch is turned on with no device behind it.
    // That tells clearing the held roles apart from clearing every switch.
    StoreDevice(kAddressA, u"Alpha", {.default_dev = FAVORITE_PHONE | FAVORITE_FAX});
    SetSetting(u"UseFavoritePhone", 1);
    SetSetting(u"UseFavoriteFax", 1);
    SetSetting(u"UseFavoritePrinter", 1);
    Start();
    boxes_.Answer(IDYES);
    Command(IDM_DELETE);
    EXPECT_TRUE(Labels().empty());
    EXPECT_FALSE(host_testing::RegistryKeyExists(HKEY_LOCAL_MACHINE, std::u16string(kDevicesKey) + u"\\" + kAddressA));
    EXPECT_EQ(SettingOf(u"UseFavoritePhone"), 0u);
    EXPECT_EQ(SettingOf(u"UseFavoriteFax"), 0u);
    EXPECT_EQ(SettingOf(u"UseFavoritePrinter"), 1u) << "a role the device did not hold stays";
    // Giving up the phone role reaches the port's own key too: Mode reads search, the state a port
    // has with no device chosen for it.
    EXPECT_EQ(host_testing::RegistryString(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Bluetooth\\Norvane BT Phone",
                                           u"Mode"),
              std::optional<std::u16string>(u"search"));
    for (int command : {IDM_PAIR, IDM_PROPERTIES, IDM_DELETE}) {
        // Nothing is left to select, so the commands must go dead in both places. A button that is
        // absent also counts as not enabled here.
        EXPECT_FALSE(ButtonEnabled(command)) << command;
        EXPECT_FALSE(MenuEnabled(0, command)) << command;
    }
}

TEST_F(PeerviewList, AfterADeletionTheLastItemIsSelectedWhenTheListGotShorter) {
    StoreDevice(kAddressA, u"a");
    StoreDevice(kAddressB, u"b");
    StoreDevice(kAddressC, u"c");
    Start();
    // Index 2 is the last of three. Once it is deleted only 0 and 1 remain, so the selection has
    // to fall back to 1 and the saved name has to follow it to b.
    ASSERT_TRUE(Select(2));
    boxes_.Answer(IDYES);
    Command(IDM_DELETE);
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(Selected(), 1);
    EXPECT_EQ(TextSettingOf(u"DeviceNameSelected"), u"b");
}

TEST_F(PeerviewList, ADeviceRemovedByAnotherProgramIsGoneAtTheNextStart) {
    StoreDevice(kAddressA, u"Alpha");
    StoreDevice(kAddressB, u"Beta");
    Start();
    // The record goes while the window is open, and nothing is claimed about the running list;
    // only the start after Close must show the change.
    InOtherProcess([] { EXPECT_EQ(DeleteDeviceRecord(kAddressA), 1); });
    EXPECT_EQ(Close(), 0u);
    Start();
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"Beta"}));
}

TEST_F(PeerviewList, TheHeadsetFavouriteIsAlwaysMarked) {
    StoreDevice(kAddressA, u"Headset", {.default_dev = FAVORITE_HEADSET});
    StoreDevice(kAddressB, u"Plain");
    Start();
    // No port is activated in this test, so the mark cannot depend on one, unlike the phone role
    // in the next test.
    EXPECT_TRUE(HasOverlay(host_testing::FindListItem(list(), u"Headset")));
    EXPECT_FALSE(HasOverlay(host_testing::FindListItem(list(), u"Plain")));
}

TEST_F(PeerviewList, APhoneFavouriteIsMarkedOnlyWhileItsPortIsLoaded) {
    StoreDevice(kAddressA, u"Phone", {.default_dev = FAVORITE_PHONE});
    Start();
    EXPECT_FALSE(HasOverlay(0)) << "no port loaded";
    EXPECT_EQ(Close(), 0u);

    host_testing::StartDeviceManager();
    host_testing::WriteDriverKey({u"Drivers\\BuiltIn\\Stackgate", u"Stackgate.dll", u"HGW", 1});
    // Stackgate is activated before the port and deactivated after it, so it is there for as long
    // as the port is.
    HANDLE stackgate = ActivateDevice(u"Drivers\\BuiltIn\\Stackgate", 0);
    ASSERT_NE(stackgate, nullptr);
    // The prefix COM and the index 5 make the name COM5: that is looked up below.
    host_testing::WriteDriverKey({kPhonePortKey, u"Portweave.dll", u"COM", 5});
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kPhonePortKey, u"Mode", u"search");
    HANDLE port = ActivateDevice(kPhonePortKey, 0);
    ASSERT_NE(port, nullptr) << GetLastError();
    ASSERT_EQ(host_testing::ActiveKeyOf(u"COM5:").empty(), false);
    Start();
    EXPECT_TRUE(HasOverlay(0)) << "COM5: carries the phone role";
    EXPECT_EQ(Close(), 0u);

    // The device record still holds the phone role; only the port has gone, and that alone must
    // take the mark away at the next start.
    EXPECT_TRUE(DeactivateDevice(port));
    Start();
    EXPECT_FALSE(HasOverlay(0));
    EXPECT_EQ(Close(), 0u);
    EXPECT_TRUE(DeactivateDevice(stackgate));
}

TEST_F(PeerviewList, TheBuiltInPortCountsByItsFriendlyName) {
    // Nodeward names the LAP role's port as built in: its driver key is not
    // the role's port key, and its friendly name says which role it serves.
    constexpr char16_t kBuiltInKey[] = u"Drivers\\BuiltIn\\Serial2";
    host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kNodewardKey, u"BuiltInPort", 1);
    // No driver is loaded here. A hand-written entry under Drivers\Active is enough, because its
    // Key value leads to the driver key, where the friendly name is found.
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, u"Drivers\\Active\\77", u"Key", kBuiltInKey);
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, u"Drivers\\Active\\77", u"Name", u"COM2:");
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kBuiltInKey, u"FriendlyName", u"Bluetooth LAP Port");
    StoreDevice(kAddressA, u"Lap", {.default_dev = FAVORITE_LAP});
    StoreDevice(kAddressB, u"Desktop", {.default_dev = FAVORITE_DESKTOP});
    Start();
    EXPECT_TRUE(HasOverlay(host_testing::FindListItem(list(), u"Lap")));
    EXPECT_FALSE(HasOverlay(host_testing::FindListItem(list(), u"Desktop"))) << "only the built-in role's text counts";
}

}  // namespace
}  // namespace peerview_test
