// The friendly-name cache and the name lookup that prefers known devices.
#include "peerstore_test_support.h"

namespace peerstore_test {
namespace {

using PeerstoreNames = PeerstoreTest;

// Each cached device is a key of its own directly below the cache key, named by its address.
std::u16string CacheEntry(const std::u16string& address) { return std::u16string(kCacheKey) + u"\\" + address; }

TEST_F(PeerstoreNames, AddingWritesTheThreeValuesAndASecondAddOverwritesThem) {
    // This first offset is replaced by the second add, so the stored form of a sign-extended
    // offset is checked on another device further down.
    EXPECT_EQ(AddFriendlyNameToCache(kAddressA, u"Heron", 0xFFFF8001, 2), 0) << "0 is success here";
    EXPECT_EQ(AddFriendlyNameToCache(kAddressA, u"Egret", 0x1234, 5), 0);
    const std::vector<StoredValue> values = ValuesOf(CacheEntry(kAddressA));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].name, u"DeviceName");
    EXPECT_EQ(values[0].type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(values[0].data, TextBytes(u"Egret"));
    EXPECT_EQ(values[1].name, u"ClockOffset");
    EXPECT_EQ(values[1].data, DwordBytes(0x1234));
    EXPECT_EQ(values[2].name, u"MajorCoD");
    EXPECT_EQ(values[2].data, DwordBytes(5));

    EXPECT_EQ(AddFriendlyNameToCache(kAddressB, u"Signed", 0xFFFF8001, 2), 0);
    // The cache keeps all 32 bits; cutting to 16 is left to ReadDeviceRecordFromCache.
    EXPECT_EQ(DwordOf(CacheEntry(kAddressB), u"ClockOffset"), 0xFFFF8001u) << "kept as given";
}

TEST_F(PeerstoreNames, AnEntryThatCannotBeNamedIsNotWritten) {
    const std::string before = DumpRegistry();
    EXPECT_EQ(AddFriendlyNameToCache(u"", u"x", 0, 0), 1);
    // The separator in this text would lead out of the cache key if it were used as a path, so it
    // is refused with 1, the failure result here.
    EXPECT_EQ(AddFriendlyNameToCache(u"..\\Norvane BT Phone", u"x", 0, 0), 1);
    EXPECT_EQ(AddFriendlyNameToCache(u"00.11.22.33.44.55.66.77", u"x", 0, 0), 1);
    EXPECT_EQ(DumpRegistry(), before);
}

TEST_F(PeerstoreNames, NamesFromTheAirAreKeptToWhatARecordHolds) {
    // 300 characters are cut to 255 and the add still succeeds, so a long name does not cost the
    // device its entry.
    ASSERT_EQ(AddFriendlyNameToCache(kAddressA, std::u16string(300, u'w').c_str(), 0, 0), 0);
    EXPECT_EQ(TextOf(CacheEntry(kAddressA), u"DeviceName"), std::u16string(255, u'w'));
}

// The existence of a record decides the source. A record without a name is reported as found with
// an empty name, and the cache is not asked.
TEST_F(PeerstoreNames, LookupAnswersFromTheRecordThenFromTheCache) {
    struct Case {
        const char* what;
        bool record;
        bool recordName;
        std::vector<BYTE> cached;  // empty: no cache entry
        int found;
        std::u16string name;
    };
    // A cached name may take up to 500 bytes with its terminator: 249 characters need (249 + 1) *
    // 2 = 500 and fit, while 250 need 502 and count as not found. A name stored without a
    // terminator is still returned properly ended.
    const std::vector<Case> cases = {
        {"record and cache", true, true, TextBytes(u"Cached"), 1, u"Known"},
        {"record without name", true, false, TextBytes(u"Cached"), 1, u""},
        {"cache only", false, false, TextBytes(u"Cached"), 1, u"Cached"},
        {"cached without terminator", false, false, TextBytes(u"Bare", false), 1, u"Bare"},
        {"249 characters fit", false, false, TextBytes(std::u16string(249, u'c')), 1, std::u16string(249, u'c')},
        {"more than 500 bytes", false, false, TextBytes(std::u16string(250, u'c')), 0, u""},
        {"neither", false, false, {}, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both sources are emptied, since a record or cache entry left by the previous case would
        // answer for this one.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kDevicesKey);
        DestroyFriendlyNameCache();
        if (c.record) CreateKey(DeviceKey(kAddressA));
        if (c.recordName) SetText(DeviceKey(kAddressA), u"DeviceName", u"Known");
        if (!c.cached.empty()) SetRaw(CacheEntry(kAddressA), u"DeviceName", REG_SZ, c.cached);
        WCHAR name[PEERSTORE_NAME_CHARS];
        // The x filling shows that the lookup writes the buffer even when it finds nothing: the
        // caller then gets an empty string.
        std::fill(std::begin(name), std::end(name), u'x');
        EXPECT_EQ(FriendlyNameLookup(kAddressA, name), c.found);
        EXPECT_EQ(std::u16string(name), c.name);
    }
}

TEST_F(PeerstoreNames, DestroyingTheCacheForgetsUnknownDevicesOnly) {
    AddFriendlyNameToCache(kAddressA, u"Cached A", 0, 0);
    AddFriendlyNameToCache(kAddressB, u"Cached B", 0, 0);
    // This device is in both places, so its name must still be found once the cache is gone.
    StoreDevice(kAddressB, u"Known B");
    DestroyFriendlyNameCache();
    EXPECT_FALSE(KeyExists(kCacheKey));
    // Only the cache key is removed; the key above it stays.
    EXPECT_TRUE(KeyExists(kBluetoothKey));
    WCHAR name[PEERSTORE_NAME_CHARS] = {};
    EXPECT_EQ(FriendlyNameLookup(kAddressA, name), 0);
    EXPECT_EQ(FriendlyNameLookup(kAddressB, name), 1);
    EXPECT_EQ(std::u16string(name), u"Known B");
    DestroyFriendlyNameCache();  // nothing left to remove
}

}  // namespace
}  // namespace peerstore_test
