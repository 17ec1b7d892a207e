// The IrDA driver switch on a fresh device: the three tests over every mix
// of keys and marks, switching off and on as exact inverses, and what the
// device manager then loads.
#include "irda_switch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host_testing/device.h"
#include "host_testing/device_rig.h"
#include "host_testing/text.h"

namespace {

using host_testing::RegistryString;
using host_testing::SetRegistryRaw;
using host_testing::SetRegistryString;

// The switch keeps its key names private to its source file, so they are repeated here and have to
// be changed in both places.
const std::u16string kIrda = u"Drivers\\BuiltIn\\IrDa";
const std::u16string kIrcomm = u"Drivers\\BuiltIn\\IrCOMM";
const std::u16string kObex = u"Services\\OBEX";

// A value's type and bytes as stored, to tell a rewrite from no write.
struct Stored {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    // Lets whole values be compared, by type and by every byte, also when wrapped in an optional.
    bool operator==(const Stored&) const = default;
};
// Reads a value without interpreting it. The result is empty when the key or the value does not
// exist, which the Dll and Prefix helpers would report as "(none)".
std::optional<Stored> Raw(const std::u16string& key, LPCWSTR value) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, 0, &h) != ERROR_SUCCESS) return std::nullopt;
    Stored stored;
    DWORD size = 0;
    // The first query passes no buffer and only learns the type and size; the second fills a
    // buffer of that size.
    LONG result = RegQueryValueExW(h, value, nullptr, &stored.type, nullptr, &size);
    stored.bytes.resize(size);
    if (result == ERROR_SUCCESS) result = RegQueryValueExW(h, value, nullptr, &stored.type, stored.bytes.data(), &size);
    // Closed before the result is looked at, so the handle is released on failure as well.
    RegCloseKey(h);
    if (result != ERROR_SUCCESS) return std::nullopt;
    return stored;
}

class IrdaSwitchTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with its own device root and
    // no marks left by another.
    host_testing::TempDeviceRoot root_;

    static void Driver(const std::u16string& key, const std::u16string& dll, const std::u16string& prefix) {
        ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, key, u"Dll", dll));
        ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, key, u"Prefix", prefix));
    }
    // A missing value becomes "(none)", so a comparison fails with readable text instead of
    // reading an empty optional.
    static std::u16string Dll(const std::u16string& key) {
        return RegistryString(HKEY_LOCAL_MACHINE, key, u"Dll").value_or(u"(none)");
    }
    static std::u16string Prefix(const std::u16string& key) {
        return RegistryString(HKEY_LOCAL_MACHINE, key, u"Prefix").value_or(u"(none)");
    }
};

// ---- The tests over the keys present and their marks ------------------------

struct Mix {
    const char* name;
    std::optional<std::u16string> irda;    // the IrDA stack's Dll; nullopt: no key
    std::optional<std::u16string> ircomm;  // the COM port's Dll; nullopt: no key
    // Counts keys by their presence alone, whether marked or not.
    int keys;
    // Follows the stack's library name, and the COM port's only where the stack has no key.
    BOOL enabled;  // IsIrdaEnabled
    // Looks at both drivers, so it differs from the field above when the stack is off and the port
    // on (FALSE, TRUE) and when there are no keys (TRUE, FALSE).
    BOOL any;      // IsAnyIrdaDriverEnabled
};

using IrdaSwitchTests = IrdaSwitchTest;

TEST_F(IrdaSwitchTests, CountAndBothTestsFollowTheKeysAndTheirMarks) {
    // The marker counts only as the first five characters in exactly this case: "NRVNx" alone is
    // marked, "NRVN" ends one character too early, and "nrvnx" differs at the first letter.
    const Mix mixes[] = {
        {"no keys", std::nullopt, std::nullopt, 0, TRUE, FALSE},
        {"both on", u"irdastk.dll", u"ircomm.dll", 2, TRUE, TRUE},
        {"both off", u"NRVNxirdastk.dll", u"NRVNxircomm.dll", 2, FALSE, FALSE},
        {"stack off, port on", u"NRVNxirdastk.dll", u"ircomm.dll", 2, FALSE, TRUE},
        {"stack on, port off", u"irdastk.dll", u"NRVNxircomm.dll", 2, TRUE, TRUE},
        {"only the port, on", std::nullopt, u"ircomm.dll", 1, TRUE, TRUE},
        {"only the port, off", std::nullopt, u"NRVNxircomm.dll", 1, FALSE, FALSE},
        {"only the stack, off", u"NRVNxirdastk.dll", std::nullopt, 1, FALSE, FALSE},
        {"marker in another case", u"nrvnxirdastk.dll", std::nullopt, 1, TRUE, TRUE},
        {"marker alone", u"NRVNx", std::nullopt, 1, FALSE, FALSE},
        {"part of the marker", u"NRVN", std::nullopt, 1, TRUE, TRUE},
        {"no library name", u"", std::nullopt, 1, TRUE, TRUE},
    };
    for (const Mix& mix : mixes) {
        SCOPED_TRACE(mix.name);
        // All the mixes share one device root, so a key left from the previous mix would be
        // counted again.
        host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kIrda);
        host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kIrcomm);
        if (mix.irda) Driver(kIrda, *mix.irda, u"IRD");
        if (mix.ircomm) Driver(kIrcomm, *mix.ircomm, u"COM");
        // An empty Dll stands for a key without the value.
        if (mix.irda && mix.irda->empty()) {
            // Only the library name goes. The key itself stays, so it still counts as one driver,
            // and a name that cannot be read is taken as unmarked, hence enabled.
            HKEY h = nullptr;
            ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kIrda.c_str(), 0, 0, &h), ERROR_SUCCESS);
            RegDeleteValueW(h, u"Dll");
            RegCloseKey(h);
        }
        EXPECT_EQ(CountIrdaDriverKeys(), mix.keys);
        EXPECT_EQ(IsIrdaEnabled(), mix.enabled);
        EXPECT_EQ(IsAnyIrdaDriverEnabled(), mix.any);
    }
}

// ---- Switching ---------------------------------------------------------------

using IrdaSwitchChanges = IrdaSwitchTest;

TEST_F(IrdaSwitchChanges, OffMarksTheDriversAndTheObexServiceAndOnRestoresThemExactly) {
    Driver(kIrda, u"irdastk.dll", u"IRD");
    Driver(kIrcomm, u"ircomm.dll", u"COM");
    Driver(kObex, u"obexsrvr.dll", u"OBX");
    DisableIrda();
    // Five characters of marker and the eleven of irdastk.dll make the sixteen that the size check
    // below starts from.
    EXPECT_EQ(Dll(kIrda), u"NRVNxirdastk.dll");
    EXPECT_EQ(Prefix(kIrda), u"NRVNxIRD");
    EXPECT_EQ(Dll(kIrcomm), u"NRVNxircomm.dll");
    EXPECT_EQ(Prefix(kIrcomm), u"NRVNxCOM");
    EXPECT_EQ(Dll(kObex), u"NRVNxobexsrvr.dll");
    EXPECT_EQ(Prefix(kObex), u"NRVNxOBX");
    // Written as terminated text whose size counts the terminator.
    EXPECT_EQ(Raw(kIrda, u"Dll")->bytes.size(), (16u + 1u) * sizeof(WCHAR));
    EXPECT_EQ(Raw(kIrda, u"Dll")->type, static_cast<DWORD>(REG_SZ));
    EXPECT_FALSE(IsIrdaEnabled());
    EXPECT_FALSE(IsAnyIrdaDriverEnabled());
    EnableIrda();
    EXPECT_EQ(Dll(kIrda), u"irdastk.dll");
    EXPECT_EQ(Prefix(kIrda), u"IRD");
    EXPECT_EQ(Dll(kIrcomm), u"ircomm.dll");
    EXPECT_EQ(Prefix(kIrcomm), u"COM");
    EXPECT_EQ(Dll(kObex), u"obexsrvr.dll");
    EXPECT_EQ(Prefix(kObex), u"OBX");
    EXPECT_TRUE(IsIrdaEnabled());
}

TEST_F(IrdaSwitchChanges, OnLeavesUnmarkedValuesUntouched) {
    // Stored without a terminator: a rewrite would add one.
    const char16_t dll[] = u"ircomm.dll";
    // The size covers the ten characters only, 20 bytes, and leaves out the terminator that the
    // array itself has.
    ASSERT_TRUE(SetRegistryRaw(HKEY_LOCAL_MACHINE, kIrcomm, u"Dll", REG_SZ, dll, 10 * sizeof(WCHAR)));
    ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, kIrcomm, u"Prefix", u"COM"));
    const auto before = Raw(kIrcomm, u"Dll");
    EnableIrda();
    // Equal bytes show that the value was skipped, not written back with the same text.
    EXPECT_EQ(Raw(kIrcomm, u"Dll"), before);
    EXPECT_EQ(Prefix(kIrcomm), u"COM");
}

TEST_F(IrdaSwitchChanges, MixedStatesSwitchedOffTwiceComeBackWithOneSwitchOn) {
    // The stack is on, the port was switched off already: the applet sees
    // "on" and switches off; the port must not be marked a second time.
    Driver(kIrda, u"irdastk.dll", u"IRD");
    // Both values of the port are marked beforehand, as an earlier switch off would have left
    // them.
    Driver(kIrcomm, u"NRVNxircomm.dll", u"NRVNxCOM");
    DisableIrda();
    // By now every value present carries the marker, so this call has to change nothing. A second
    // marker would survive the single EnableIrda below, which takes off just one.
    DisableIrda();
    EXPECT_EQ(Dll(kIrda), u"NRVNxirdastk.dll");
    EXPECT_EQ(Dll(kIrcomm), u"NRVNxircomm.dll");
    EXPECT_EQ(Prefix(kIrcomm), u"NRVNxCOM");
    EnableIrda();
    EXPECT_EQ(Dll(kIrda), u"irdastk.dll");
    EXPECT_EQ(Dll(kIrcomm), u"ircomm.dll");
    EXPECT_EQ(Prefix(kIrcomm), u"COM");
    EXPECT_TRUE(IsAnyIrdaDriverEnabled());
}

TEST_F(IrdaSwitchChanges, TheLongestNameMarkedComesBackAndALongerOneIsLeftAlone) {
    // The limit comes from the read buffer of 31 characters, one of which is kept for a terminator
    // the read adds. That leaves 30 for the stored text: 29 characters and its own terminator fit,
    // 30 and a terminator do not.
    const std::u16string longest = u"abcdefghijklmnopqrstuvw12.dll";  // 29 characters
    const std::u16string longer = u"abcdefghijklmnopqrstuvw123.dll";  // 30
    ASSERT_EQ(longest.size(), 29u);
    Driver(kIrda, longest, u"IRD");
    Driver(kIrcomm, longer, u"COM");
    DisableIrda();
    EXPECT_EQ(Dll(kIrda), u"NRVNx" + longest);
    EXPECT_EQ(Dll(kIrcomm), longer);
    // Each value is judged by itself, so the prefix is marked although the library name beside it
    // was too long.
    EXPECT_EQ(Prefix(kIrcomm), u"NRVNxCOM");
    EXPECT_FALSE(IsIrdaEnabled());
    // Marked, the longest name has 5 + 29 = 34 characters. With its terminator and the one kept
    // spare that is 36, exactly the room EnableIrda reads into.
    EnableIrda();
    EXPECT_EQ(Dll(kIrda), longest);
    EXPECT_EQ(Dll(kIrcomm), longer);
    EXPECT_EQ(Prefix(kIrcomm), u"COM");
}

TEST_F(IrdaSwitchChanges, MissingAndForeignValuesAreNeitherCreatedNorChanged) {
    // No Prefix; a Dll that is not text.
    const DWORD number = 7;
    // With no Prefix stored, the read fails and nothing is written, so switching must not create
    // the value.
    ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, kIrda, u"Dll", u"irdastk.dll"));
    // A number cannot be read as text, so this value is passed over in the same way and keeps its
    // type.
    ASSERT_TRUE(SetRegistryRaw(HKEY_LOCAL_MACHINE, kIrcomm, u"Dll", REG_DWORD, &number, sizeof(number)));
    DisableIrda();
    EXPECT_EQ(Dll(kIrda), u"NRVNxirdastk.dll");
    EXPECT_FALSE(Raw(kIrda, u"Prefix").has_value());
    EXPECT_EQ(Raw(kIrcomm, u"Dll")->type, static_cast<DWORD>(REG_DWORD));
    // A service key that does not exist is skipped, not created, when the switch goes through its
    // list.
    EXPECT_FALSE(host_testing::RegistryKeyExists(HKEY_LOCAL_MACHINE, kObex));
    EnableIrda();
    EXPECT_EQ(Dll(kIrda), u"irdastk.dll");
    EXPECT_FALSE(Raw(kIrda, u"Prefix").has_value());
}

// ---- What the device loads -----------------------------------------------------

using IrdaSwitchDevice = IrdaSwitchTest;

// The infrared COM port stands in as one of the host's serial ports.
TEST_F(IrdaSwitchDevice, APortSwitchedOffIsNotLoadedAndLoadsAgainOnceSwitchedOn) {
    host_testing::StartDeviceManager();
    ASSERT_TRUE(host_testing::WriteDriverKey({kIrcomm, u"serial.dll", u"COM", 3}));
    ASSERT_TRUE(SetRegistryString(HKEY_LOCAL_MACHINE, kIrcomm, u"Pipe", u"infrared"));
    DisableIrda();
    // The key is still there, but its marked library name leads to no driver, so activation gives
    // no handle and COM3: stays unclaimed.
    EXPECT_EQ(ActivateDevice(kIrcomm.c_str(), 0), nullptr);
    EXPECT_TRUE(host_testing::ActiveKeyOf(u"COM3:").empty());
    EnableIrda();
    HANDLE port = ActivateDevice(kIrcomm.c_str(), 0);
    // An ASSERT, because the handle is passed to DeactivateDevice below.
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(host_testing::ActiveKeyOf(u"COM3:").empty());
    // Unloads the port while the device root still exists; the fixture removes that after the test
    // body.
    DeactivateDevice(port);
}

}  // namespace
