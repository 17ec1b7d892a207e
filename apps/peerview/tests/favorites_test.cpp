// The favourites sheet: which pages it has, how a page shows the devices
// able to serve its role, and what choosing one leaves in Peerstore, the
// settings and the role's port key.
#include <functional>

#include "host_testing/common_controls_driver.h"
#include "host_testing/device_rig.h"
#include "host_testing/dialog_driver.h"
#include "peerview_test_support.h"

namespace peerview_test {
namespace {

// A role's key name is this prefix with the port name appended directly, so the trailing space
// matters: "FAX" gives "Norvane BT FAX".
constexpr char16_t kPortKeys[] = u"Software\\Norvane Labs\\Bluetooth\\Norvane BT ";
// On a page, Use is the radio that turns the favourite on and enables the combo; Search is the
// radio that gives the favourite up and disables it.
constexpr int kPhoneCombo = 1018, kPhoneUse = 1048, kPhoneSearch = 1049;
constexpr int kFaxCombo = 1043;
constexpr int kComCombo = 1052, kComUse = 1053, kComSearch = 1054;
constexpr int kHeadsetCombo = 1060;

// A role's port loaded as the device manager lists it.
void LoadPort(const std::u16string& port, int number) {
    // The number becomes a single character, so it must stay within 0 to 9. For example, 5 gives
    // the active key "Drivers\Active\65" and the port name "COM5:".
    std::u16string digit(1, static_cast<char16_t>(u'0' + number));
    std::u16string active = u"Drivers\\Active\\6" + digit;
    // The active entry leads to the role through this Key value: it holds the path of the role's
    // port key, built from the same prefix the tests later read Mode from.
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, active, u"Key", kPortKeys + port);
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, active, u"Name", u"COM" + digit + u":");
}

// A service the device's cache holds.
void CacheService(const std::u16string& address, const std::u16string& class_key, DWORD channel) {
    // The class key under Services is what makes a device a candidate for a page, so a device
    // stored without this call appears in no role's combo unless another class was cached for it.
    host_testing::SetRegistryDword(
        HKEY_LOCAL_MACHINE, std::u16string(kDevicesKey) + u"\\" + address + u"\\Services\\" + class_key + u"\\P1",
        u"RFCOMM Channel", channel);
}

// GetDlgItem gives null for an id the page does not have, and a null window reads as disabled here
// and not as an error.
bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
bool Checked(HWND page, int id) { return host_testing::CheckState(GetDlgItem(page, id)) == BST_CHECKED; }

class PeerviewFavorites : public PeerviewTest {
protected:
    // Opens the sheet (command 40010) and runs `action` on it once it waits.
    void OnSheet(const std::function<void(HWND sheet)>& action) {
        // The action is registered before the command, because the command is sent and returns
        // only after the sheet has ended. For the same reason each action closes the sheet itself,
        // with OK or Cancel. A count of zero afterwards proves that the action ran, so
        // expectations inside it cannot be skipped silently.
        host_testing::DialogScript driver;
        driver.OnDialog(u"Bluetooth Devices", action);
        Command(IDM_FAVORITES);
        EXPECT_EQ(driver.pending_actions(), 0u) << "the sheet was shown";
    }
    static void Ok(HWND sheet) { EXPECT_TRUE(host_testing::PressSheetButton(sheet, host_testing::SheetButton::kOk)); }
};

TEST_F(PeerviewFavorites, WithoutAnyLoadedPortOrHeadsetAudioNothingIsShown) {
    Start();
    host_testing::DialogScript driver;
    // OK is scripted although no sheet is expected: should one appear, it is closed and the count
    // below drops to 0, which fails the test instead of leaving it waiting.
    driver.OnDialog(u"Bluetooth Devices", [](HWND sheet) { Ok(sheet); });
    Command(IDM_FAVORITES);
    EXPECT_EQ(driver.pending_actions(), 1u);
}

// The device manager says when headset audio comes and goes: the sheet has
// its Headset page only while it is there.
TEST_F(PeerviewFavorites, TheHeadsetPageFollowsTheHeadsetAudioMessage) {
    // The LAP port gives the sheet a page of its own. Without it the second opening, after the
    // audio has gone, would have no page and no sheet would be shown.
    LoadPort(u"LAP", 4);
    Start();
    // A wParam of 1 announces headset audio and 0 withdraws it. The window is already running, so
    // the next opening of the sheet has to build its pages from the new state.
    InOtherProcess([] { EXPECT_EQ(SendBtDevicesFolderMessage(WM_PEERVIEW_HEADSET_AUDIO, 1, 0), 0); });
    OnSheet([](HWND sheet) {
        EXPECT_EQ(TabTitles(sheet), (std::vector<std::u16string>{u"LAP", u"Headset"}));
        Ok(sheet);
    });
    InOtherProcess([] { EXPECT_EQ(SendBtDevicesFolderMessage(WM_PEERVIEW_HEADSET_AUDIO, 0, 0), 0); });
    OnSheet([](HWND sheet) {
        EXPECT_EQ(TabTitles(sheet), std::vector<std::u16string>{u"LAP"});
        Ok(sheet);
    });
}

TEST_F(PeerviewFavorites, TheSheetHasAPageForEachLoadedPortInRoleOrder) {
    // The ports are loaded with FAX first, so the expected order of Phone before FAX cannot come
    // from the order of these calls.
    LoadPort(u"FAX", 7);
    LoadPort(u"Phone", 5);
    Start();
    OnSheet([](HWND sheet) {
        EXPECT_EQ(TabTitles(sheet), (std::vector<std::u16string>{u"Phone", u"FAX"}));
        Ok(sheet);
    });
}

TEST_F(PeerviewFavorites, APageOpensOnTheFavouriteWithTheRadioOfItsSetting) {
    StoreDevice(kAddressA, u"Old phone");
    StoreDevice(kAddressB, u"New phone", {.default_dev = FAVORITE_PHONE});
    StoreDevice(kAddressC, u"Printer");
    // A and B get class 1103 and C gets none, which leaves two entries in the Phone combo. B holds
    // the favourite bit, so it must be shown although A is a candidate too.
    CacheService(kAddressA, u"1103", 1);
    CacheService(kAddressB, u"1103", 2);
    LoadPort(u"Phone", 5);
    // Each round is a full run of the program, because the setting is written before Start and the
    // window is closed at the end of the round.
    for (DWORD flag : {1u, 0u}) {
        SCOPED_TRACE(flag);
        SetSetting(u"UseFavoritePhone", flag);
        Start();
        OnSheet([&](HWND sheet) {
            HWND page = host_testing::CurrentPage(sheet);
            HWND combo = GetDlgItem(page, kPhoneCombo);
            EXPECT_EQ(host_testing::Items(combo).size(), 2u) << "only the devices with dial-up networking";
            EXPECT_EQ(host_testing::ControlText(combo), u"New phone");
            EXPECT_EQ(Checked(page, kPhoneUse), flag == 1);
            EXPECT_EQ(Checked(page, kPhoneSearch), flag == 0);
            // With the flag at 0 the combo is disabled but still shows the favourite's name: the
            // setting decides the radio, and the record's bit decides the entry.
            EXPECT_EQ(Enabled(page, kPhoneCombo), flag == 1);
            // The sheet is left by Cancel, and the second round still expects B as the favourite.
            host_testing::PressSheetButton(sheet, host_testing::SheetButton::kCancel);
        });
        EXPECT_EQ(Close(), 0u);
    }
}

TEST_F(PeerviewFavorites, ChoosingADeviceForEachRoleLeavesItInPeerstore) {
    // The combo and use members are control ids on the role's page. The class key is the service
    // the device must have cached to be offered there, and the bit is the role's flag in
    // DefaultDev.
    struct Role {
        std::u16string port;
        DWORD bit;
        int combo, use;
        std::u16string setting;
        std::u16string class_key;
    };
    // The rows stand in tab order, because the index into this table is also the index of the tab
    // that is tapped. A new role has to be inserted at its page's place.
    const Role roles[] = {
        {u"Phone", FAVORITE_PHONE, 1018, 1048, u"UseFavoritePhone", u"1103"},
        {u"LAP", FAVORITE_LAP, 1019, 1046, u"UseFavoriteLap", u"1102"},
        {u"Desktop", FAVORITE_DESKTOP, 1040, 1041, u"UseFavoriteDesktop", u"1101"},
        {u"Printer", FAVORITE_PRINTER, 1021, 1050, u"UseFavoritePrinter", u"1126"},
        {u"FAX", FAVORITE_FAX, 1043, 1044, u"UseFavoriteFax", u"1111"},
        {u"COM Port", FAVORITE_COM, 1052, 1053, u"UseFavoriteCom", u"1101"},
        {u"COM Port 2", FAVORITE_COM2, 1061, 1062, u"UseFavoriteCom2", u"1101"},
    };
    StoreDevice(kAddressA, u"Everything", {.device_class = 3});  // a laptop: the desktop role too
    // The seven roles take the numbers 1 to 7, which stay within the one digit LoadPort can write.
    int number = 1;
    for (const Role& role : roles) {
        // Three roles share class 1101, so its channel is written three times with the same value.
        CacheService(kAddressA, role.class_key, 3);
        LoadPort(role.port, number++);
    }
    Start();
    OnSheet([&](HWND sheet) {
        ASSERT_EQ(TabTitles(sheet).size(), std::size(roles));
        for (size_t i = 0; i < std::size(roles); ++i) {
            // The sheet opens with the first page current, so only the later tabs are tapped.
            // Tapping also moves CurrentPage on, which is why the page is fetched anew in each
            // round.
            if (i > 0) {
                ASSERT_TRUE(host_testing::TapTab(host_testing::SheetTabs(sheet), static_cast<int>(i)));
            }
            HWND page = host_testing::CurrentPage(sheet);
            // No favourite is stored yet, so the combo falls to the one capable device.
            EXPECT_EQ(host_testing::ControlText(GetDlgItem(page, roles[i].combo)), u"Everything") << i;
            // No use-favourite setting was stored beforehand, so the radio is chosen on every page
            // before the single OK that stores them all.
            EXPECT_TRUE(host_testing::Click(GetDlgItem(page, roles[i].use)));
            EXPECT_TRUE(Enabled(page, roles[i].combo)) << "the use-favourite radio enables the combo";
        }
        Ok(sheet);
    });
    // One device serves all the roles, so its record must end with the bits of all seven rows set
    // together. A page that overwrote DefaultDev instead of adding its bit would leave fewer.
    DWORD all = 0;
    for (const Role& role : roles) {
        SCOPED_TRACE(std::string(role.port.begin(), role.port.end()));
        all |= role.bit;
        EXPECT_EQ(SettingOf(role.setting), 1u);
        WCHAR address[PEERSTORE_ADDRESS_CHARS] = {};
        EXPECT_EQ(GetFavoriteDevice(role.bit, address, nullptr), 1);
        EXPECT_EQ(std::u16string(address), kAddressA);
        std::u16string key = kPortKeys + (role.port == u"LAP" ? u"LAP" : role.port);
        // A chosen favourite makes the port a client with a fixed remote address; a port left to
        // searching has the mode "search".
        EXPECT_EQ(host_testing::RegistryString(HKEY_LOCAL_MACHINE, key, u"Mode"), u"client");
        EXPECT_EQ(host_testing::RegistryString(HKEY_LOCAL_MACHINE, key, u"Remote Address"), kAddressA);
    }
    EXPECT_EQ(ReadBack(kAddressA).DefaultDev, all);
}

TEST_F(PeerviewFavorites, APageWithoutACapableDeviceOffersOnlyTheSearch) {
    StoreDevice(kAddressA, u"Headphones");
    LoadPort(u"FAX", 7);
    // The setting starts at 1 so that the test can tell a real change: the page must open on the
    // search radio in spite of it, and OK must write 0 back.
    SetSetting(u"UseFavoriteFax", 1);
    Start();
    OnSheet([](HWND sheet) {
        HWND page = host_testing::CurrentPage(sheet);
        EXPECT_EQ(host_testing::Items(GetDlgItem(page, kFaxCombo)), (std::vector<std::u16string>{u"(no device)"}));
        // On the FAX page 1044 is the use-favourite radio and 1045 the search radio.
        EXPECT_TRUE(Checked(page, 1045));
        EXPECT_FALSE(Enabled(page, 1044));
        EXPECT_FALSE(Enabled(page, kFaxCombo));
        Ok(sheet);
    });
    EXPECT_EQ(SettingOf(u"UseFavoriteFax"), 0u);
    EXPECT_EQ(host_testing::RegistryString(HKEY_LOCAL_MACHINE, std::u16string(kPortKeys) + u"FAX", u"Mode"), u"search");
}

TEST_F(PeerviewFavorites, SearchingGivesUpTheFavourite) {
    // The favourite is set up fully, with the bit in the record, the cached service and the
    // setting, so the page opens on the use radio and the click on search is a real change.
    StoreDevice(kAddressA, u"Modem", {.default_dev = FAVORITE_COM});
    CacheService(kAddressA, u"1101", 3);
    SetSetting(u"UseFavoriteCom", 1);
    LoadPort(u"COM Port", 4);
    Start();
    OnSheet([](HWND sheet) {
        HWND page = host_testing::CurrentPage(sheet);
        EXPECT_TRUE(Checked(page, kComUse));
        EXPECT_TRUE(host_testing::Click(GetDlgItem(page, kComSearch)));
        EXPECT_FALSE(Enabled(page, kComCombo));
        Ok(sheet);
    });
    EXPECT_EQ(SettingOf(u"UseFavoriteCom"), 0u);
    EXPECT_EQ(ReadBack(kAddressA).DefaultDev, 0u);
    // Null is passed for both outputs because only the answer matters: 0 means that no device
    // holds the role.
    EXPECT_EQ(GetFavoriteDevice(FAVORITE_COM, nullptr, nullptr), 0);
}

TEST_F(PeerviewFavorites, TheHeadsetPageKeepsItsComboOpenAndItsNoDeviceEntryClearsTheHeadset) {
    // This comes before Start, since the test sends the running window no headset audio message.
    ASSERT_TRUE(MakeHeadsetAudioAvailable());
    StoreDevice(kAddressA, u"Phone");  // no headset service cached
    Start();
    OnSheet([](HWND sheet) {
        EXPECT_EQ(TabTitles(sheet), std::vector<std::u16string>{u"Headset"});
        HWND page = host_testing::CurrentPage(sheet);
        HWND combo = GetDlgItem(page, kHeadsetCombo);
        EXPECT_EQ(host_testing::Items(combo), (std::vector<std::u16string>{u"(no device)"}));
        // A port page without a capable device disables its combo, as on the FAX page. The Headset
        // page does not, even when "(no device)" is its only entry.
        EXPECT_TRUE(IsWindowEnabled(combo)) << "the Headset page's combo stays enabled";
        Ok(sheet);
    });
    EXPECT_EQ(GetFavoriteDevice(FAVORITE_HEADSET, nullptr, nullptr), 0);
    EXPECT_EQ(ReadBack(kAddressA).DefaultDev, 0u) << "the no-device entry is not the first known device";
}

TEST_F(PeerviewFavorites, AHeadsetChosenOnItsPageBecomesTheHeadsetFavourite) {
    ASSERT_TRUE(MakeHeadsetAudioAvailable());
    // This device has no 1108 service cached, so it must be missing from the combo and keep its
    // DefaultDev at 0.
    StoreDevice(kAddressA, u"Phone");
    StoreDevice(kAddressB, u"Headphones");
    CacheService(kAddressB, u"1108", 2);
    Start();
    OnSheet([](HWND sheet) {
        HWND combo = GetDlgItem(host_testing::CurrentPage(sheet), kHeadsetCombo);
        EXPECT_EQ(host_testing::Items(combo), std::vector<std::u16string>{u"Headphones"}) << "only a headset";
        // OK alone stores the favourite: the page already shows the only headset, and the test
        // clicks no radio or entry.
        Ok(sheet);
    });
    WCHAR address[PEERSTORE_ADDRESS_CHARS] = {};
    EXPECT_EQ(GetFavoriteDevice(FAVORITE_HEADSET, address, nullptr), 1);
    EXPECT_EQ(std::u16string(address), kAddressB);
    EXPECT_EQ(ReadBack(kAddressB).DefaultDev, static_cast<DWORD>(FAVORITE_HEADSET));
    EXPECT_EQ(ReadBack(kAddressA).DefaultDev, 0u);
    // The list belongs to the window that is still running, so the mark must appear without a
    // restart.
    EXPECT_TRUE(HasOverlay(host_testing::FindListItem(list(), u"Headphones"))) << "the headset favourite is marked";
}

}  // namespace
}  // namespace peerview_test
