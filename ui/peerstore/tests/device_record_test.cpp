// Device records in the registry: the values written, how any stored data
// reads back, deletion with the service cache, and the cache's channels.
#include <cstring>

#include "peerstore_test_support.h"

namespace peerstore_test {
namespace {

using PeerstoreRecord = PeerstoreTest;

// The numbers are picked to expose conversion errors: 0x01020304 has four different bytes, and
// Location and ClockOffset have their top bits set, so sign extension or a wrong byte order would
// change them.
DeviceRecord FullRecord() {
    DeviceRecord record = EmptyRecord(kAddressA);
    // copy adds no terminator, so the name ends properly only because of the zeros EmptyRecord
    // leaves behind it.
    std::u16string(u"Kestrel phone").copy(record.DeviceName, 255);
    record.DeviceClass = 0x01020304;
    record.IconIndex = 7;
    record.Location = 0x80000001;
    record.ClockOffset = 0xBEEF;
    record.PageScanMode = 2;
    record.Paired = 1;
    // Zero bytes lie inside the key and at its end. Code that treated the key as text, because it
    // is stored as REG_SZ, would cut it at the second byte or drop the sixteenth.
    const BYTE key[16] = {0x10, 0, 0x20, 0, 0, 0xFF, 0x33, 0, 0x44, 0x55, 0, 0, 0x66, 0x77, 0x88, 0};
    std::memcpy(record.LinkKey, key, sizeof key);
    record.PageScanRepetitionMode = 1;
    record.PageScanPeriodMode = 3;
    record.MajorCoD = 0x1F;
    record.MinorCoD = 63;
    record.ServiceClass = 0x7F;
    // Two role bits at once show that the field is stored as a mask and not as a single role.
    record.DefaultDev = FAVORITE_PHONE | FAVORITE_COM2;
    record.RfcommChannel = 30;
    return record;
}

// Stored values are compared with the table by position, so reordering the writes fails this test
// even when the contents are right.
TEST_F(PeerstoreRecord, WritesFifteenValuesInOrderWithTheirTypesAndSizes) {
    const DeviceRecord record = FullRecord();
    WriteDeviceRecord(&record);
    struct Expected {
        const char16_t* name;
        DWORD type;
        size_t bytes;
    };
    const Expected expected[] = {
        {u"DeviceName", REG_SZ, 28},  // 13 characters and the terminator
        {u"DeviceClass", REG_DWORD, 4},
        {u"Location", REG_DWORD, 4},
        {u"IconIndex", REG_DWORD, 4},
        {u"ClockOffset", REG_DWORD, 4},
        {u"ServiceClass", REG_DWORD, 4},
        {u"PageScanMode", REG_DWORD, 4},
        {u"PageScanRepetitionMode", REG_DWORD, 4},
        {u"PageScanPeriodMode", REG_DWORD, 4},
        {u"MajorCoD", REG_DWORD, 4},
        {u"MinorCoD", REG_DWORD, 4},
        {u"Paired", REG_DWORD, 4},
        {u"DefaultDev", REG_DWORD, 4},
        {u"LinkKey", REG_SZ, 16},  // the key's bytes, no terminator
        {u"RfcommChannel", REG_DWORD, 4},
    };
    const std::vector<StoredValue> values = ValuesOf(DeviceKey(kAddressA));
    // This must be an ASSERT, because the loop below indexes expected by the number of stored
    // values and would run past the table if there were more.
    ASSERT_EQ(values.size(), std::size(expected));
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].name, expected[i].name) << i;
        EXPECT_EQ(values[i].type, expected[i].type) << i;
        EXPECT_EQ(values[i].data.size(), expected[i].bytes) << i;
    }
    // The 16-bit 0xBEEF is stored in four bytes as 0x0000BEEF; sign extension would have given
    // 0xFFFFBEEF.
    EXPECT_EQ(DwordOf(DeviceKey(kAddressA), u"ClockOffset"), 0xBEEFu) << "zero-extended";
    EXPECT_EQ(DwordOf(DeviceKey(kAddressA), u"MinorCoD"), 63u);
    EXPECT_EQ(ValueOf(DeviceKey(kAddressA), u"LinkKey").data,
              std::vector<BYTE>(record.LinkKey, record.LinkKey + PEERSTORE_LINK_KEY_BYTES));
}

TEST_F(PeerstoreRecord, EveryFieldReadsBackAsWrittenAndALinkKeySurvivesAReadAndWrite) {
    const DeviceRecord written = FullRecord();
    WriteDeviceRecord(&written);
    DeviceRecord read = ReadBack(kAddressA);
    // The comparison covers the raw bytes of the whole structure, including the characters after
    // the name's terminator, so stray bytes left by a read count as a difference.
    EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);

    // Writing back the record just read shows that the key's zero bytes survive both directions,
    // not only the first write.
    WriteDeviceRecord(&read);
    EXPECT_EQ(ValueOf(DeviceKey(kAddressA), u"LinkKey").data,
              std::vector<BYTE>(written.LinkKey, written.LinkKey + PEERSTORE_LINK_KEY_BYTES));
}

TEST_F(PeerstoreRecord, AKeyWithoutValuesReadsAsFoundAndAMissingKeyAsNotFound) {
    CreateKey(DeviceKey(kAddressA));
    // Starting from a filled record makes it visible if the read clears fields before it looks for
    // values.
    DeviceRecord record = FullRecord();
    const DeviceRecord before = record;
    // The result tells whether the device's key exists, not whether any field was filled.
    EXPECT_EQ(ReadDeviceRecord(&record), 1);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << "fields without values keep what they held";

    DeviceRecord missing = EmptyRecord(kAddressB);
    EXPECT_EQ(ReadDeviceRecord(&missing), 0);
}

// A value of each field, stored by another writer with any name case, type
// and length, fills its field from its low bytes; short data never picks up
// bytes of a value read before it.
TEST_F(PeerstoreRecord, ValuesOfAnyCaseTypeAndLengthFillTheirFieldsFromTheirOwnBytes) {
    // offset locates the field within the record, and the length of field sets how many of its
    // bytes are checked.
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> data;
        size_t offset;
        std::vector<BYTE> field;  // the field's bytes after the read
    };
    // Data longer than the field is cut and shorter data is padded with zeros. DWORD 0xFFFF8001 is
    // stored as 01 80 FF FF, so the two-byte ClockOffset receives 01 80, while the single byte 9
    // gives IconIndex 9, 0, 0, 0. The stored type does not matter: Paired is read from REG_SZ data
    // and DeviceClass from REG_BINARY.
    const std::vector<Case> cases = {
        {u"clockoffset", REG_DWORD, DwordBytes(0xFFFF8001), offsetof(DeviceRecord, ClockOffset), Bytes({0x01, 0x80})},
        {u"MINORCOD", REG_DWORD, DwordBytes(0x13F), offsetof(DeviceRecord, MinorCoD), Bytes({0x3F})},
        {u"DeviceClass", REG_BINARY, Bytes({1, 2, 3, 4}), offsetof(DeviceRecord, DeviceClass), Bytes({1, 2, 3, 4})},
        {u"Location", REG_DWORD, Bytes({}), offsetof(DeviceRecord, Location), Bytes({0, 0, 0, 0})},
        {u"IconIndex", REG_DWORD, Bytes({9}), offsetof(DeviceRecord, IconIndex), Bytes({9, 0, 0, 0})},
        {u"Paired", REG_SZ, Bytes({1, 0, 0}), offsetof(DeviceRecord, Paired), Bytes({1, 0, 0, 0})},
        {u"DefaultDev", REG_BINARY, Bytes({4, 0, 0, 0, 9, 9, 9, 9}), offsetof(DeviceRecord, DefaultDev),
         Bytes({4, 0, 0, 0})},
        {u"servICEclass", REG_DWORD, DwordBytes(0x10042), offsetof(DeviceRecord, ServiceClass), Bytes({0x42, 0})},
        {u"RfcommChannel", REG_DWORD, DwordBytes(0x1207), offsetof(DeviceRecord, RfcommChannel), Bytes({7})},
        {u"LinkKey", REG_SZ, Bytes({0xA1, 0xA2, 0xA3, 0xA4}), offsetof(DeviceRecord, LinkKey),
         Bytes({0xA1, 0xA2, 0xA3, 0xA4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {u"PageScanMode", REG_DWORD, DwordBytes(0x102), offsetof(DeviceRecord, PageScanMode), Bytes({2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        // Clears the previous case's value, so that only the long name and the value under test
        // are present.
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, DeviceKey(kAddressA).c_str());
        // A long name read just before leaves its bytes in any shared buffer.
        SetText(DeviceKey(kAddressA), u"DeviceName", std::u16string(40, u'\xFFFF'));
        SetRaw(DeviceKey(kAddressA), c.name, c.type, c.data);
        DeviceRecord record = EmptyRecord(kAddressA);
        // The 0xEE filling exposes bytes the read did not write. The Location case depends on it:
        // a value that exists with no data must set the field to zero, whereas an absent value
        // leaves the field as it was.
        std::memset(reinterpret_cast<BYTE*>(&record) + c.offset, 0xEE, c.field.size());
        ASSERT_EQ(ReadDeviceRecord(&record), 1);
        const BYTE* field = reinterpret_cast<const BYTE*>(&record) + c.offset;
        EXPECT_EQ(std::vector<BYTE>(field, field + c.field.size()), c.field);
    }
}

// Each name is followed by two more values, so a read that stops at an overlong name fails on
// DeviceClass or LinkKey.
TEST_F(PeerstoreRecord, LongNamesAreReadWholeOrCutToTheFieldAndLaterValuesAreStillRead) {
    struct Case {
        size_t storedChars;
        bool terminator;
        size_t readChars;
    };
    // At most 255 characters are read, which leaves room for a terminator. 256 stored characters
    // therefore give 255, as do 300 without a terminator, while 10 without a terminator come back
    // whole and 0 give an empty name.
    const Case cases[] = {{126, true, 126}, {127, true, 127},  {200, true, 200}, {255, true, 255},
                          {256, true, 255}, {300, false, 255}, {10, false, 10},  {0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedChars);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, DeviceKey(kAddressA).c_str());
        std::u16string name(c.storedChars, u'n');
        SetRaw(DeviceKey(kAddressA), u"DeviceName", REG_SZ, TextBytes(name, c.terminator));
        SetDword(DeviceKey(kAddressA), u"DeviceClass", 3);
        SetRaw(DeviceKey(kAddressA), u"LinkKey", REG_SZ, std::vector<BYTE>(16, 0x5A));
        DeviceRecord record = EmptyRecord(kAddressA);
        // With the field full of x, a name the read failed to terminate would compare as too long
        // instead of ending at a leftover zero.
        std::fill(std::begin(record.DeviceName), std::end(record.DeviceName), u'x');
        ASSERT_EQ(ReadDeviceRecord(&record), 1);
        EXPECT_EQ(std::u16string(record.DeviceName), name.substr(0, c.readChars));
        EXPECT_EQ(record.DeviceClass, 3u);
        // The last byte is checked because it is filled only if all 16 bytes arrive.
        EXPECT_EQ(record.LinkKey[15], 0x5A);
    }
}

TEST_F(PeerstoreRecord, OtherValuesAndOverlongValueNamesAreSkippedWithoutEndingTheRead) {
    // The name of this value is 300 characters long, more than any field name needs. Failing to
    // fetch such a name must not be taken for the end of the list.
    SetText(DeviceKey(kAddressA), std::u16string(300, u'v'), u"not a field");
    SetDword(DeviceKey(kAddressA), u"Colour", 5);
    // This name begins with DeviceClass, so matching by prefix would put 5 into that field; the
    // check for 0 below rules that out.
    SetDword(DeviceKey(kAddressA), u"DeviceClassic", 5);
    SetRaw(DeviceKey(kAddressA), u"IconIndex", REG_BINARY, std::vector<BYTE>(100000, 0x01));
    // Stored after the oversized value, so that finding 2 here shows the read went on past it.
    SetDword(DeviceKey(kAddressA), u"MajorCoD", 2);
    DeviceRecord record = EmptyRecord(kAddressA);
    ASSERT_EQ(ReadDeviceRecord(&record), 1);
    EXPECT_EQ(record.DeviceClass, 0u);
    EXPECT_EQ(record.IconIndex, 0x01010101u) << "the first four bytes of a corrupt, oversized value";
    EXPECT_EQ(record.MajorCoD, 2);
}

TEST_F(PeerstoreRecord, AWriteKeepsTheServiceCacheAndOtherValuesAndDeleteRemovesThemAll) {
    // Channel 3 differs from the 30 in FullRecord, so the lookup after the write can only be
    // answered from the service cache.
    CacheService(kAddressA, 0x1101, u"P1", 3);
    SetDword(DeviceKey(kAddressA), u"Colour", 5);
    const DeviceRecord record = FullRecord();
    WriteDeviceRecord(&record);
    EXPECT_EQ(GetServiceRfcomm(kAddressA, 0x1101), 3);
    EXPECT_EQ(DwordOf(DeviceKey(kAddressA), u"Colour"), 5u);

    // A second device shows that deletion stays within the named device's key.
    StoreDevice(kAddressB, u"Other");
    EXPECT_EQ(DeleteDeviceRecord(kAddressA), 1);
    EXPECT_FALSE(KeyExists(DeviceKey(kAddressA)));
    EXPECT_FALSE(KeyExists(DeviceKey(kAddressA) + u"\\Services"));
    EXPECT_TRUE(KeyExists(DeviceKey(kAddressB)));
    EXPECT_EQ(DeleteDeviceRecord(kAddressA), 0) << "no such device";
}

TEST_F(PeerstoreRecord, DeletionWithoutDevicesKeyFails) { EXPECT_EQ(DeleteDeviceRecord(kAddressA), 0); }

// An address argument names one device's key and nothing else: a text that
// is empty, too long for the record or holds a path separator is refused.
TEST_F(PeerstoreRecord, TextsThatAreNotAddressesNameNoKey) {
    StoreDevice(kAddressA, u"A");
    // The keys that the path-like texts below would reach really exist, here and in the service
    // cache. A refusal therefore comes from checking the text and not from a failed lookup.
    CreateKey(DeviceKey(kAddressA) + u"\\inner");
    CacheService(kAddressA, 0x1101, u"P1", 3);
    const std::string before = DumpRegistry();
    // The last text holds a control character. It is split into two literals because the compiler
    // would otherwise read \x01b as one escape.
    const std::u16string bad[] = {u"", std::u16string(kAddressA) + u"\\inner", u"00.11.22.33.44.55.66.77",
                                  std::u16string(kAddressA) + u"\\Services\\1101",
                                  u"a\x01"
                                  u"b"};
    // Each entry point taking an address must refuse on its own: deletion and both reads return 0,
    // the channel lookup returns -1, and the write, whose result is not checked here, must leave
    // no trace in the registry.
    for (const std::u16string& address : bad) {
        SCOPED_TRACE(std::string(address.begin(), address.end()));
        EXPECT_EQ(DeleteDeviceRecord(address.c_str()), 0);
        EXPECT_EQ(GetServiceRfcomm(address.c_str(), 0x1101), -1);
        DeviceRecord record{};
        address.copy(record.Address, PEERSTORE_ADDRESS_CHARS);  // may fill the field without a terminator
        WriteDeviceRecord(&record);
        EXPECT_EQ(ReadDeviceRecord(&record), 0);
        EXPECT_EQ(ReadDeviceRecordFromCache(&record), 0);
    }
    // Comparing the whole registry catches a key created or removed anywhere, not only under the
    // device.
    EXPECT_EQ(DumpRegistry(), before);
}

TEST_F(PeerstoreRecord, BothFormsOfTheKeyPathNameTheSameRecord) {
    // The path is spelled out here in mixed case instead of being built by DeviceKey. Registry key
    // names ignore case, so a read by address must still find the value.
    SetDword(u"SOFTWARE\\norvane labs\\PEERVIEW\\1.0\\devices\\" + std::u16string(kAddressA), u"IconIndex", 4);
    DeviceRecord record = EmptyRecord(kAddressA);
    ASSERT_EQ(ReadDeviceRecord(&record), 1);
    EXPECT_EQ(record.IconIndex, 4u);
}

TEST_F(PeerstoreRecord, TheCacheEntryFillsOnlyItsThreeFields) {
    ASSERT_EQ(AddFriendlyNameToCache(kAddressA, u"Heron", 0xFFFF8123, 2), 0);
    // Starting from a filled record shows whether the cache read disturbs fields it has no value
    // for.
    DeviceRecord record = FullRecord();
    DeviceRecord expected = record;
    std::fill(std::begin(expected.DeviceName), std::end(expected.DeviceName), 0);
    std::u16string(u"Heron").copy(expected.DeviceName, 255);
    expected.ClockOffset = 0x8123;
    expected.MajorCoD = 2;
    ASSERT_EQ(ReadDeviceRecordFromCache(&record), 1);
    EXPECT_EQ(std::u16string(record.DeviceName), u"Heron");
    // The cache holds the full 0xFFFF8123, and the 16-bit field takes 0x8123 from it.
    EXPECT_EQ(record.ClockOffset, 0x8123) << "the low 16 bits of a sign-extended offset";
    EXPECT_EQ(record.MajorCoD, 2);
    // Compares everything from DeviceClass to the end of the record, so fields there that the
    // cache does not supply must still hold the values from FullRecord.
    EXPECT_EQ(
        std::memcmp(&record.DeviceClass, &expected.DeviceClass, sizeof record - offsetof(DeviceRecord, DeviceClass)),
        0);
    DeviceRecord unknown = EmptyRecord(kAddressB);
    EXPECT_EQ(ReadDeviceRecordFromCache(&unknown), 0);
}

// Instances are tried in two steps: P1 wins if it has a channel, otherwise the first instance with
// a channel does. -1 means that none was found.
TEST_F(PeerstoreRecord, TheServiceCachePrefersThePrimaryInstanceElseTheFirstWithAChannel) {
    struct Instance {
        const char16_t* name;
        int channel;  // < 0: no channel value
    };
    struct Case {
        const char* what;
        std::vector<Instance> instances;
        DWORD serviceClass;
        int expected;
    };
    // With P3 on 5 and P1 on 2 the answer is 2 although P3 was stored first; with P3 on 5 and P4
    // on 6 it is 5. The name comparison respects case, so p1 counts as an ordinary instance and
    // P3's 5 wins. Only the low 16 bits of the class are used, which turns 0xABCD1101 into 0x1101.
    const std::vector<Case> cases = {
        {"P1 after P3", {{u"P3", 5}, {u"P1", 2}}, 0x1101, 2},
        {"first of two", {{u"P3", 5}, {u"P4", 6}}, 0x1101, 5},
        {"none with a channel", {{u"P3", -1}, {u"P1", -1}}, 0x1101, -1},
        {"no instance", {}, 0x1101, -1},
        {"a lower-case p1 is not primary", {{u"P3", 5}, {u"p1", 2}}, 0x1101, 5},
        {"skips one without a channel", {{u"P3", -1}, {u"P4", 6}}, 0x1101, 6},
        {"class high bits ignored", {{u"P1", 4}}, 0xABCD1101, 4},
        {"other class", {{u"P1", 4}}, 0x1103, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, DeviceKey(kAddressA).c_str());
        // The class key is created even when no instances follow, so the empty case tests a class
        // without instances and not a missing class.
        CreateKey(DeviceKey(kAddressA) + u"\\Services\\1101");
        for (const Instance& instance : c.instances) CacheService(kAddressA, 0x1101, instance.name, instance.channel);
        EXPECT_EQ(GetServiceRfcomm(kAddressA, c.serviceClass), c.expected);
    }
    EXPECT_EQ(GetServiceRfcomm(kAddressB, 0x1101), -1) << "no device";
}

}  // namespace
}  // namespace peerstore_test
