// Where a link finds its port's set-up: the service key chosen from the
// active key's "Key" and Nodeward's "BuiltInPort", the values read and
// written there, and the platform's connection restored for null-modem ports.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "host_testing/device_rig.h"
#include "link_registry.h"
#include "port_link.h"

namespace {

// The tests write this active key themselves, so no driver has to be loaded for the lookup to find
// it.
constexpr const char16_t* kActiveKey = u"Drivers\\Active\\91";
constexpr const char16_t* kNodewardKey = u"Software\\Norvane Labs\\Nodeward\\1.0";
constexpr const char16_t* kCommKey = u"ControlPanel\\Comm";
constexpr const char16_t* kPrinterKey = u"Software\\Norvane Labs\\Bluetooth\\Norvane BT Printer";

// A null key and an empty built_in stand for values that are not written at all, whereas a
// BuiltInPort of 0 is written as such.
struct ServiceKeyCase {
    const char* name;
    const char16_t* key;  // the active key's "Key"; null: no such value
    std::optional<DWORD> built_in;
    const char16_t* expected;  // null: no service key
};

// The first row pairs the printer's own key with BuiltInPort 0, while the second row reaches the
// printer through index 3, so a match in the first row comes from Key and not from the index.
const ServiceKeyCase kServiceKeyCases[] = {
    {"a port key names itself whatever BuiltInPort says", kPrinterKey, 0, kPrinterKey},
    {"any other key takes the built-in port", u"Drivers\\BuiltIn\\Serial9", 3, kPrinterKey},
    {"BuiltInPort missing means the phone", u"Drivers\\BuiltIn\\Serial9", std::nullopt,
     u"Software\\Norvane Labs\\Bluetooth\\Norvane BT Phone"},
    {"built-in 1", u"Drivers\\BuiltIn\\Serial9", 1, u"Software\\Norvane Labs\\Bluetooth\\Norvane BT LAP"},
    {"built-in 2", u"Drivers\\BuiltIn\\Serial9", 2, u"Software\\Norvane Labs\\Bluetooth\\Norvane BT Desktop"},
    {"built-in 4", u"Drivers\\BuiltIn\\Serial9", 4, u"Software\\Norvane Labs\\Bluetooth\\Norvane BT FAX"},
    {"built-in 5", u"Drivers\\BuiltIn\\Serial9", 5, u"Software\\Norvane Labs\\Bluetooth\\Norvane BT COM Port"},
    {"built-in 6 is the second COM port", u"Drivers\\BuiltIn\\Serial9", 6,
     u"Software\\Norvane Labs\\Bluetooth\\Norvane BT COM Port 2"},
    {"no port key has index 7", u"Drivers\\BuiltIn\\Serial9", 7, nullptr},
    {"no Key value, no service key", nullptr, 0, nullptr},
};

TEST(PortweaveLinkRegistry, ServiceKeyTable) {
    for (const ServiceKeyCase& c : kServiceKeyCases) {
        SCOPED_TRACE(c.name);
        // Both keys start out absent in each pass, so a row without a value cannot pick up the one
        // that an earlier row wrote.
        host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kActiveKey);
        host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kNodewardKey);
        // A row without Key still writes a Name value, so the active key exists and the lookup
        // fails on the missing value. The key that does not open is tried after the loop.
        if (c.key != nullptr)
            host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kActiveKey, u"Key", c.key);
        else
            host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kActiveKey, u"Name", u"COM5:");
        if (c.built_in) host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kNodewardKey, u"BuiltInPort", *c.built_in);
        WCHAR service[LINK_KEY_CHARS + 1];
        // ARRAYSIZE passes the buffer's length in characters, not bytes.
        BOOL found = FindServiceKey(kActiveKey, service, ARRAYSIZE(service));
        if (c.expected == nullptr) {
            EXPECT_FALSE(found);
        } else {
            // The lookup must have succeeded before the string is built, since service starts out
            // uninitialised.
            ASSERT_TRUE(found);
            EXPECT_EQ(std::u16string(service), c.expected);
        }
    }
    host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kNodewardKey);
    WCHAR service[LINK_KEY_CHARS + 1];
    EXPECT_FALSE(FindServiceKey(u"Drivers\\Active\\92", service, ARRAYSIZE(service)))
        << "an active key that does not open";
}

// The steps share one settings struct, so a field that a step leaves alone is checked against its
// value from the step before.
TEST(PortweaveLinkRegistry, ServiceSettingsAndParent) {
    host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kPrinterKey);
    // 25 is neither the default of 400 nor a value stored below, so an untouched dwPurgeDelay can
    // be told from one that was filled in.
    ServiceSettings settings{25, 1};
    EXPECT_FALSE(ReadServiceSettings(kPrinterKey, &settings)) << "a key that does not open";
    EXPECT_EQ(settings.dwPurgeDelay, 25u);
    EXPECT_EQ(settings.fNullModem, 1) << "nothing changes";

    // Writing one unrelated value creates the key, so it opens while PurgeDelay and NullModem are
    // still missing.
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kPrinterKey, u"Dll", u"Portweave.dll");
    ASSERT_TRUE(ReadServiceSettings(kPrinterKey, &settings));
    EXPECT_EQ(settings.dwPurgeDelay, 400u) << "PurgeDelay missing";
    EXPECT_EQ(settings.fNullModem, 1) << "NullModem changes only when it is read";
    // The key was deleted at the start and the test does not write Parent, so finding it shows
    // that ReadServiceSettings stored it.
    EXPECT_TRUE(host_testing::RegistryDword(HKEY_LOCAL_MACHINE, kPrinterKey, u"Parent").has_value());

    // A stored 0 counts as a value and must not fall back to 400.
    host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kPrinterKey, u"PurgeDelay", 0);
    host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kPrinterKey, u"NullModem", 0);
    ASSERT_TRUE(ReadServiceSettings(kPrinterKey, &settings));
    EXPECT_EQ(settings.dwPurgeDelay, 0u);
    EXPECT_EQ(settings.fNullModem, 0);
    host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kPrinterKey, u"NullModem", 5);
    ASSERT_TRUE(ReadServiceSettings(kPrinterKey, &settings));
    EXPECT_EQ(settings.fNullModem, 1) << "any nonzero value";
    host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kPrinterKey);
}

struct AsyncCase {
    const char* name;
    const char16_t* default_setting;  // null: no value
    const char16_t* expected;
};

constexpr AsyncCase kAsyncCases[] = {
    {"the platform's default connection", u"Serial 115200", u"Serial 115200"},
    {"no default: the USB connection", nullptr, u"`USB"},
    {"an empty default writes nothing", u"", u"Bluetooth"},
};

TEST(PortweaveLinkRegistry, RestoreAsyncConnectionTable) {
    for (const AsyncCase& c : kAsyncCases) {
        SCOPED_TRACE(c.name);
        host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kNodewardKey);
        // A null setting leaves the value absent, because the key that holds it was deleted just
        // above.
        if (c.default_setting != nullptr)
            host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kNodewardKey, u"DefaultAsyncSetting",
                                            c.default_setting);
        // Cnct is seeded again in each pass, so a result of Bluetooth means that
        // RestoreAsyncConnection left it alone.
        host_testing::SetRegistryString(HKEY_CURRENT_USER, kCommKey, u"Cnct", u"Bluetooth");
        RestoreAsyncConnection();
        EXPECT_EQ(host_testing::RegistryString(HKEY_CURRENT_USER, kCommKey, u"Cnct"), c.expected);
    }
    host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kNodewardKey);
    host_testing::DeleteRegistryKey(HKEY_CURRENT_USER, kCommKey);
}

}  // namespace
