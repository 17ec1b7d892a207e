// Favourites: the role bit in the device's record, the role's settings
// value and the role's port key move together.
#include "peerstore_test_support.h"

namespace peerstore_test {
namespace {

class PeerstoreFavorites : public PeerstoreTest {
protected:
    // The fixture's own setup has to run first. The settings key is added for every test here
    // because SetFavoriteDevice returns 0 and changes nothing without it.
    void SetUp() override {
        PeerstoreTest::SetUp();
        CreateKey(kSettingsKey);  // the device window's own key, made at its start
    }
};

// The three values that describe a port's target, compared as one, so a check fails when any of
// them is out of step with the others.
struct Port {
    std::u16string address;
    std::u16string mode;
    DWORD channel;
    bool operator==(const Port&) const = default;
};

// Lets GoogleTest print a port readably on failure. It has to stay in Port's namespace to be
// found, and narrowing the characters one by one suits ASCII text only.
std::ostream& operator<<(std::ostream& os, const Port& p) {
    return os << "{" << std::string(p.address.begin(), p.address.end()) << ", "
              << std::string(p.mode.begin(), p.mode.end()) << ", " << p.channel << "}";
}

Port PortOf(const std::u16string& portName) {
    const std::u16string key = PortKey(portName);
    return Port{TextOf(key, u"Remote Address"), TextOf(key, u"Mode"), DwordOf(key, u"PORTWEAVE Channel")};
}

// A port without a favourite has an empty address, mode search and channel 0.
const Port kSearching{u"", u"search", 0};

// A role must be exactly one bit from 1 to 0x80. 3 and 0xFF combine several, 0 has none, and the
// rest lie above the eighth bit.
TEST_F(PeerstoreFavorites, RolesThatAreNotOneOfTheEightBitsAreRefusedAndNothingIsWritten) {
    // The device holds two roles, so a combined mask such as 0xFF would match it if the role were
    // used without a check.
    StoreDevice(kAddressA, u"A", FAVORITE_PHONE | FAVORITE_LAP, 3);
    const std::string before = DumpRegistry();
    for (DWORD role : {0u, 3u, 256u, 0xFFu, 0x100u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(role);
        WCHAR address[PEERSTORE_ADDRESS_CHARS] = u"x";
        EXPECT_EQ(GetFavoriteDevice(role, address, nullptr), 0);
        EXPECT_EQ(SetFavoriteDevice(role, kAddressA), 0);
        // A null device normally clears a role, so this call must be refused for the role alone.
        EXPECT_EQ(SetFavoriteDevice(role, nullptr), 0);
    }
    EXPECT_EQ(DumpRegistry(), before);
}

TEST_F(PeerstoreFavorites, ReplacingTheFavouriteMovesTheBitTheSettingAndThePort) {
    // Each device also holds a role that is not being moved, which shows that only the phone bit
    // changes: the old phone keeps FAX and the new one keeps LAP.
    StoreDevice(kAddressA, u"Old phone", FAVORITE_PHONE | FAVORITE_FAX, 4);
    StoreDevice(kAddressB, u"New phone", FAVORITE_LAP, 9);
    // The new phone has channel 9 in its record and 2 in the cache for the phone role's class. The
    // port must end up with 2, because the cache comes first.
    CacheService(kAddressB, 0x1103, u"P1", 2);
    SetDword(kSettingsKey, u"UseFavoritePhone", 1);

    EXPECT_EQ(SetFavoriteDevice(FAVORITE_PHONE, kAddressB), 1);
    EXPECT_EQ(ReadBack(kAddressA).DefaultDev, static_cast<DWORD>(FAVORITE_FAX));
    EXPECT_EQ(ReadBack(kAddressB).DefaultDev, static_cast<DWORD>(FAVORITE_LAP | FAVORITE_PHONE));
    EXPECT_EQ(std::u16string(ReadBack(kAddressB).DeviceName), u"New phone") << "the rest of the record kept";
    EXPECT_EQ(DwordOf(kSettingsKey, u"UseFavoritePhone"), 1u);
    EXPECT_EQ(PortOf(u"Norvane BT Phone"), (Port{kAddressB, u"client", 2}));

    const std::vector<StoredValue> port = ValuesOf(PortKey(u"Norvane BT Phone"));
    ASSERT_EQ(port.size(), 3u);
    EXPECT_EQ(port[0].name, u"Remote Address");
    EXPECT_EQ(port[0].type, static_cast<DWORD>(REG_SZ));
    // 17 address characters and the terminator, at two bytes each, make 36 bytes.
    EXPECT_EQ(port[0].data.size(), 36u);
    EXPECT_EQ(port[1].name, u"Mode");
    EXPECT_EQ(port[1].data, TextBytes(u"client"));
    EXPECT_EQ(port[2].name, u"PORTWEAVE Channel");
    EXPECT_EQ(port[2].type, static_cast<DWORD>(REG_DWORD));

    WCHAR address[PEERSTORE_ADDRESS_CHARS] = {};
    WCHAR name[PEERSTORE_NAME_CHARS] = {};
    EXPECT_EQ(GetFavoriteDevice(FAVORITE_PHONE, address, name), 1);
    EXPECT_EQ(std::u16string(address), kAddressB);
    EXPECT_EQ(std::u16string(name), u"New phone");
    // Both output buffers are optional; with neither, the call only tells whether the role has a
    // holder.
    EXPECT_EQ(GetFavoriteDevice(FAVORITE_PHONE, nullptr, nullptr), 1);
}

TEST_F(PeerstoreFavorites, SettingTheSameDeviceAgainKeepsTheStateAndRewritesThePort) {
    StoreDevice(kAddressA, u"A", 0, 5);
    ASSERT_EQ(SetFavoriteDevice(FAVORITE_DESKTOP, kAddressA), 1);
    const std::string first = DumpRegistry();
    // Removing the port key first makes the equal dumps below prove that the second call writes it
    // anew, and does not stop early because the device already holds the role.
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, PortKey(u"Norvane BT Desktop").c_str()), ERROR_SUCCESS);
    EXPECT_EQ(SetFavoriteDevice(FAVORITE_DESKTOP, kAddressA), 1);
    EXPECT_EQ(DumpRegistry(), first);
    EXPECT_EQ(PortOf(u"Norvane BT Desktop"), (Port{kAddressA, u"client", 5}));
}

TEST_F(PeerstoreFavorites, ClearingARoleTakesItFromItsHolderAndPutsThePortInSearchMode) {
    StoreDevice(kAddressA, u"A", FAVORITE_HEADSET | FAVORITE_PHONE, 1);
    SetDword(kSettingsKey, u"UseFavoriteHeadset", 1);
    // A value from another writer shows that the port key is updated in place and not deleted and
    // recreated.
    SetDword(PortKey(u"Norvane BT Headset"), u"BuiltInPort", 6);  // the port driver's own value

    EXPECT_EQ(SetFavoriteDevice(FAVORITE_HEADSET, nullptr), 1);
    EXPECT_EQ(ReadBack(kAddressA).DefaultDev, static_cast<DWORD>(FAVORITE_PHONE));
    EXPECT_EQ(DwordOf(kSettingsKey, u"UseFavoriteHeadset"), 0u);
    EXPECT_EQ(PortOf(u"Norvane BT Headset"), kSearching);
    // The address is emptied, not deleted: the value remains as one two-byte terminator.
    EXPECT_EQ(ValueOf(PortKey(u"Norvane BT Headset"), u"Remote Address").data.size(), 2u) << "the terminator alone";
    EXPECT_EQ(DwordOf(PortKey(u"Norvane BT Headset"), u"BuiltInPort"), 6u);
    EXPECT_EQ(GetFavoriteDevice(FAVORITE_HEADSET, nullptr, nullptr), 0);
}

TEST_F(PeerstoreFavorites, ClearingARoleWithoutHolderLeavesTheSettingAndWritesSearchMode) {
    StoreDevice(kAddressA, u"A");
    // 7 is neither of the values the code stores, 0 and 1, so any write to the setting would show.
    SetDword(kSettingsKey, u"UseFavoriteCom", 7);
    // Clearing a role nobody holds still counts as success, and the port is put in search mode all
    // the same.
    EXPECT_EQ(SetFavoriteDevice(FAVORITE_COM, nullptr), 1);
    EXPECT_EQ(DwordOf(kSettingsKey, u"UseFavoriteCom"), 7u);
    EXPECT_EQ(PortOf(u"Norvane BT COM Port"), kSearching);
}

// A device picked elsewhere may have no record: the role stays where it was.
TEST_F(PeerstoreFavorites, ADeviceWithoutRecordIsRefusedAndTheRoleStaysWithItsHolder) {
    StoreDevice(kAddressA, u"A", FAVORITE_PHONE, 4);
    // The stored record already has the bit; this call adds the setting and the port, so that the
    // dump below covers all three.
    ASSERT_EQ(SetFavoriteDevice(FAVORITE_PHONE, kAddressA), 1);
    const std::string before = DumpRegistry();
    // The new device's record must be found before the old holder loses its bit, otherwise a
    // refusal would leave the role with nobody.
    EXPECT_EQ(SetFavoriteDevice(FAVORITE_PHONE, kAddressB), 0);
    EXPECT_EQ(DumpRegistry(), before);
    EXPECT_EQ(PortOf(u"Norvane BT Phone"), (Port{kAddressA, u"client", 4}));
}

// The port never names a device that does not hold the role.
TEST_F(PeerstoreFavorites, AFavouriteWithoutChannelTakesTheRoleButThePortSearches) {
    StoreDevice(kAddressA, u"A", FAVORITE_PRINTER, 4);
    ASSERT_EQ(SetFavoriteDevice(FAVORITE_PRINTER, kAddressA), 1);
    // This device offers no channel from either source: its record says 0 and its cached instance
    // has no channel value.
    StoreDevice(kAddressB, u"B", 0, 0);
    CacheService(kAddressB, 0x1101, u"P1", -1);

    // The result 0 does not mean that nothing changed. The role and the setting have moved to the
    // new device; only the port could not be pointed at it, and it searches instead of still
    // naming the old one.
    EXPECT_EQ(SetFavoriteDevice(FAVORITE_PRINTER, kAddressB), 0);
    EXPECT_EQ(ReadBack(kAddressA).DefaultDev, 0u);
    EXPECT_EQ(ReadBack(kAddressB).DefaultDev, static_cast<DWORD>(FAVORITE_PRINTER));
    EXPECT_EQ(DwordOf(kSettingsKey, u"UseFavoritePrinter"), 1u);
    EXPECT_EQ(PortOf(u"Norvane BT Printer"), kSearching);
}

TEST_F(PeerstoreFavorites, ThePortTakesTheCachedChannelOfTheRolesClassElseTheRecordsChannel) {
    struct Role {
        DWORD bit;
        const char16_t* settingsValue;
        const char16_t* port;
        WORD serviceClass;
    };
    // Four roles share class 0x1101, so the port key and the settings value have to be chosen by
    // role and not by service class.
    const Role roles[] = {
        {FAVORITE_PHONE, u"UseFavoritePhone", u"Norvane BT Phone", 0x1103},
        {FAVORITE_LAP, u"UseFavoriteLap", u"Norvane BT LAP", 0x1102},
        {FAVORITE_DESKTOP, u"UseFavoriteDesktop", u"Norvane BT Desktop", 0x1101},
        {FAVORITE_PRINTER, u"UseFavoritePrinter", u"Norvane BT Printer", 0x1101},
        {FAVORITE_FAX, u"UseFavoriteFax", u"Norvane BT FAX", 0x1111},
        {FAVORITE_COM, u"UseFavoriteCom", u"Norvane BT COM Port", 0x1101},
        {FAVORITE_HEADSET, u"UseFavoriteHeadset", u"Norvane BT Headset", 0x1108},
        {FAVORITE_COM2, u"UseFavoriteCom2", u"Norvane BT COM Port 2", 0x1101},
    };
    // The record channels, 30 and 17, lie outside the cached range 2 to 9 used below, so the
    // channel found in a port tells which source supplied it.
    StoreDevice(kAddressA, u"Cached", 0, 30);
    StoreDevice(kAddressB, u"Uncached", 0, 17);
    int channel = 1;
    for (const Role& role : roles) {
        SCOPED_TRACE(role.bit);
        ++channel;
        // Removes the classes cached for earlier roles, so a lookup with the wrong class finds
        // nothing and falls back to 30.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, (DeviceKey(kAddressA) + u"\\Services").c_str());
        // Stored before P1 with a channel of its own, so taking the first instance would give 29.
        CacheService(kAddressA, role.serviceClass, u"P3", 29);
        CacheService(kAddressA, role.serviceClass, u"P1", channel);
        EXPECT_EQ(SetFavoriteDevice(role.bit, kAddressA), 1);
        EXPECT_EQ(PortOf(role.port), (Port{kAddressA, u"client", static_cast<DWORD>(channel)}));
        EXPECT_EQ(DwordOf(kSettingsKey, role.settingsValue), 1u);

        // The second device has no service cache, so the port gets channel 17 from its record.
        EXPECT_EQ(SetFavoriteDevice(role.bit, kAddressB), 1);
        EXPECT_EQ(PortOf(role.port), (Port{kAddressB, u"client", 17}));
        EXPECT_EQ(ReadBack(kAddressA).DefaultDev & role.bit, 0u);
    }
    // Having taken over each role in turn, the second device holds all eight bits, so gaining a
    // role does not cost it the earlier ones.
    EXPECT_EQ(ReadBack(kAddressB).DefaultDev, 0xFFu);
}

// (Device records lie below the settings key, so without it there are none.)
TEST_F(PeerstoreFavorites, WithoutTheSettingsKeyNothingChanges) {
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, kSettingsKey), ERROR_SUCCESS);
    // With the port key in place, a call that switched the port to search mode before noticing the
    // missing settings key would change the dump.
    SetDword(PortKey(u"Norvane BT LAP"), u"BuiltInPort", 1);
    const std::string before = DumpRegistry();
    EXPECT_EQ(SetFavoriteDevice(FAVORITE_LAP, nullptr), 0);
    EXPECT_EQ(SetFavoriteDevice(FAVORITE_LAP, kAddressA), 0);
    EXPECT_EQ(DumpRegistry(), before);
}

TEST_F(PeerstoreFavorites, EveryHolderLosesTheRoleAndTheFirstInRegistryOrderIsReported) {
    // The second address is stored first, so the report below follows the order of the registry
    // and not the names of the constants.
    StoreDevice(kAddressB, u"B", FAVORITE_COM2);
    StoreDevice(kAddressA, u"A", FAVORITE_COM2);
    StoreDevice(kAddressC, u"C", 0, 8);
    WCHAR address[PEERSTORE_ADDRESS_CHARS] = {};
    EXPECT_EQ(GetFavoriteDevice(FAVORITE_COM2, address, nullptr), 1);
    EXPECT_EQ(std::u16string(address), kAddressB);

    // Both holders must lose the bit. Clearing just the reported one would leave the other to be
    // found as favourite later.
    EXPECT_EQ(SetFavoriteDevice(FAVORITE_COM2, kAddressC), 1);
    EXPECT_EQ(ReadBack(kAddressA).DefaultDev, 0u);
    EXPECT_EQ(ReadBack(kAddressB).DefaultDev, 0u);
    EXPECT_EQ(GetFavoriteDevice(FAVORITE_COM2, address, nullptr), 1);
    EXPECT_EQ(std::u16string(address), kAddressC);
}

TEST_F(PeerstoreFavorites, KeysWhoseNamesCannotBeAddressesAreNeverReported) {
    // 40 characters do not fit the caller's address buffer, so such a key is passed over even
    // though it carries the role bit.
    const std::u16string overlong(40, u'a');
    SetDword(DeviceKey(overlong), u"DefaultDev", FAVORITE_FAX);
    EXPECT_EQ(GetFavoriteDevice(FAVORITE_FAX, nullptr, nullptr), 0);
    // A proper device stored beside the overlong key is still found, so the search goes on after
    // skipping one.
    StoreDevice(kAddressA, u"A", FAVORITE_FAX);
    WCHAR address[PEERSTORE_ADDRESS_CHARS] = {};
    EXPECT_EQ(GetFavoriteDevice(FAVORITE_FAX, address, nullptr), 1);
    EXPECT_EQ(std::u16string(address), kAddressA);
}

TEST_F(PeerstoreFavorites, AddressesLongerThanARecordHoldsAreRefused) {
    StoreDevice(kAddressA, u"A", FAVORITE_LAP, 3);
    const std::string before = DumpRegistry();
    EXPECT_EQ(SetFavoriteDevice(FAVORITE_LAP, u"00.11.22.33.44.55.66.77"), 0);
    // An empty address is not the same as null: null clears the role, while an empty text is
    // refused and the holder keeps it.
    EXPECT_EQ(SetFavoriteDevice(FAVORITE_LAP, u""), 0);
    EXPECT_EQ(DumpRegistry(), before);
}

TEST_F(PeerstoreFavorites, WithoutDevicesNoRoleHasAFavourite) {
    EXPECT_EQ(GetFavoriteDevice(FAVORITE_PHONE, nullptr, nullptr), 0);
}

TEST_F(PeerstoreFavorites, TheRolesADeviceCanFillFollowItsCachedClassesAndType) {
    struct Case {
        const char* what;
        DWORD deviceClass;
        std::vector<WORD> classes;
        DWORD roles;
    };
    // Class 0x1101 always yields both COM roles, and the device class adds a third: DESKTOP for 3,
    // PRINTER for 8, nothing for 5. Class 0x1126 gives PRINTER even with device class 0. Without a
    // matching cached class the device class alone gives no role.
    const std::vector<Case> cases = {
        {"computer with serial port", 3, {0x1101}, FAVORITE_DESKTOP | FAVORITE_COM | FAVORITE_COM2},
        {"imaging with serial port", 8, {0x1101}, FAVORITE_PRINTER | FAVORITE_COM | FAVORITE_COM2},
        {"other with serial port", 5, {0x1101}, FAVORITE_COM | FAVORITE_COM2},
        {"hardcopy printer", 0, {0x1126}, FAVORITE_PRINTER},
        {"phone", 2, {0x1103, 0x1102, 0x1111}, FAVORITE_PHONE | FAVORITE_LAP | FAVORITE_FAX},
        {"headset", 4, {0x1108}, FAVORITE_HEADSET},
        {"no service cache", 3, {}, 0},
        {"unrelated classes", 3, {0x1105, 0x1106}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, DeviceKey(kAddressA).c_str());
        StoreDevice(kAddressA, u"A");
        for (WORD serviceClass : c.classes) {
            char16_t hex[8];
            // Class keys are named in hexadecimal without a prefix, so 0x1101 becomes 1101; four
            // digits and the terminator fit the buffer.
            swprintf(hex, 8, u"%x", static_cast<unsigned>(serviceClass));
            CreateKey(DeviceKey(kAddressA) + u"\\Services\\" + hex);  // a class without instances counts
        }
        DeviceRecord record = EmptyRecord(kAddressA);
        // The device class is set in the record passed in, while the service classes are found in
        // the registry through its address.
        record.DeviceClass = c.deviceClass;
        EXPECT_EQ(TypeOfFavorite(&record), c.roles);
    }
}

}  // namespace
}  // namespace peerstore_test
