// The LGX client against the host's real LGX device and device manager.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "host_testing/device_rig.h"
#include "host_testing/device.h"
#include "lgx_client.h"

namespace {

using host_testing::SetRegistryDword;
using host_testing::SetRegistryString;

const std::u16string kLgxKey = u"Drivers\\Test\\LGX3";
// The key the client is opened with; it holds ClientInfo and Key.
const std::u16string kActive = u"Drivers\\Active\\Test";

// Holds a result event open, as the LGX device does, and tells whether it
// was set since the last look.
class ResultEvent {
public:
    // Has to be constructed before the client signals: the client closes its own handle right
    // after SetEvent, and the event survives only while another handle is open.
    explicit ResultEvent(const std::u16string& name) : event_(CreateEventW(nullptr, FALSE, FALSE, name.c_str())) {}
    ~ResultEvent() { CloseHandle(event_); }
    // The zero timeout makes this a poll. The event is auto-reset, so a successful wait also
    // clears it, and a second look sees only a new signal.
    bool WasSet() { return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0; }

private:
    HANDLE event_;
};

// Each test starts with LGX device 3 active and a client key that points at it, but with no client
// open; tests call LgxInit themselves.
class DriverSupportLgx : public ::testing::Test {
protected:
    void SetUp() override {
        host_testing::StartDeviceManager();
        host_testing::WriteDriverKey({kLgxKey, u"lgx.dll", u"LGX", 3});
        SetRegistryString(HKEY_LOCAL_MACHINE, kLgxKey, u"RegistryPath", u"Drivers\\BuiltIn\\Slotwire");
        SetRegistryString(HKEY_LOCAL_MACHINE, kLgxKey + u"\\Names\\BCSP", u"Value", u"COM2:");
        SetRegistryString(HKEY_LOCAL_MACHINE, kLgxKey + u"\\Names\\BCSP", u"Path", u"Software\\Norvane Labs\\BCSP");
        lgx_ = ActivateDevice(kLgxKey.c_str(), 0);
        ASSERT_NE(lgx_, nullptr);
        // The low four bits, 3, select LGX3:, and the whole value appears in event names as
        // decimal 35.
        SetRegistryDword(HKEY_LOCAL_MACHINE, kActive, u"ClientInfo", 0x23);
        SetRegistryString(HKEY_LOCAL_MACHINE, kActive, u"Key", u"Drivers\\BuiltIn\\BCSP");
    }
    void TearDown() override {
        // The client's handle is closed before the device is deactivated. This also works for
        // tests that left no client open.
        LgxDeinit();
        DeactivateDevice(lgx_);
        host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kActive);
        host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kLgxKey);
    }
    HANDLE lgx_ = nullptr;
};

TEST_F(DriverSupportLgx, ClientInfoNamesTheDeviceAndTheEvents) {
    ResultEvent success(u"BCSP 35 INIT SUCCESS");
    ASSERT_EQ(LgxInit(kActive.c_str(), 0, nullptr), static_cast<DWORD>(LGX_OK));
    LgxClient* client = LgxGlobalClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(std::u16string(client->deviceName), u"LGX3:");
    EXPECT_EQ(std::u16string(client->name), u"BCSP");
    EXPECT_EQ(LgxSignalInit(1), static_cast<DWORD>(LGX_OK));
    EXPECT_TRUE(success.WasSet());
    // The repeated call still returns LGX_OK, but the client's signalled flag stops it from
    // setting the event again.
    EXPECT_EQ(LgxSignalInit(1), static_cast<DWORD>(LGX_OK));
    EXPECT_FALSE(success.WasSet()) << "each result is signalled once";
}

// 0x0C and 0x1F have low four bits 12 and 15, above the limit of 9. 0x05 passes that check, but no
// LGX5: was activated, so opening the device fails. In each case the global client must stay null.
TEST_F(DriverSupportLgx, UnusableClientInfoGivesNoDevice) {
    struct Case {
        const char* name;
        bool present;
        DWORD info;
    } cases[] = {{"number 12", true, 0x0C},
                 {"number 15", true, 0x1F},
                 {"missing", false, 0},
                 {"no such LGX device", true, 0x05}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.present) {
            SetRegistryDword(HKEY_LOCAL_MACHINE, kActive, u"ClientInfo", c.info);
        } else {
            // Deleting the key removes ClientInfo, and writing Key creates it again. The key
            // therefore opens, and only the value is missing.
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, kActive.c_str());
            SetRegistryString(HKEY_LOCAL_MACHINE, kActive, u"Key", u"x");
        }
        EXPECT_EQ(LgxInit(kActive.c_str(), 0, nullptr), static_cast<DWORD>(LGX_NO_DEVICE));
        EXPECT_EQ(LgxGlobalClient(), nullptr);
        EXPECT_EQ(LgxSignalInit(1), static_cast<DWORD>(LGX_NO_CLIENT));
        EXPECT_EQ(LgxDeinitProgress(0), static_cast<DWORD>(LGX_NO_CLIENT));
        // Deinit succeeds without a client, unlike the signal and progress calls above.
        EXPECT_EQ(LgxDeinit(), static_cast<DWORD>(LGX_OK));
    }
}

// Calls LgxReadClientName directly, so no client is opened and only the registry matters.
TEST_F(DriverSupportLgx, ClientNameFromTheKeyValue) {
    // 80 characters exceed the 63 that fit in the name field beside the terminator.
    const std::u16string long_component(80, u'n');
    struct Case {
        const char* name;
        const char16_t* key_path;
        bool write_key;
        std::u16string key;
        std::u16string expected;
    } cases[] = {
        {"last component", kActive.c_str(), true, u"A\\B\\Name", u"Name"},
        {"no backslash", kActive.c_str(), true, u"Name", u"Name"},
        {"empty", kActive.c_str(), true, u"", u"DEFAULT CLIENT"},
        {"missing", kActive.c_str(), false, u"", u"DEFAULT CLIENT"},
        {"key does not open", u"Drivers\\Nowhere", false, u"", u"DEFAULT CLIENT"},
        {"too long is cut", kActive.c_str(), true, u"A\\" + long_component, std::u16string(63, u'n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kActive.c_str());
        // Recreates the key just deleted, so the "missing" case has a key that opens but holds no
        // Key value left over from an earlier case.
        SetRegistryDword(HKEY_LOCAL_MACHINE, kActive, u"ClientInfo", 3);
        if (c.write_key) SetRegistryString(HKEY_LOCAL_MACHINE, kActive, u"Key", c.key);
        WCHAR name[LGX_NAME_CHARS];
        LgxReadClientName(c.key_path, name);
        EXPECT_EQ(std::u16string(name), c.expected);
    }
}

// Each case sends its reports against a target of 2 and pins the exact report that sets the event.
// In the case {2, 0}, FAILURE comes after report 0, and the second report must not signal again.
TEST_F(DriverSupportLgx, ProgressCompletesAtTheTarget) {
    struct Case {
        const char* name;
        std::vector<DWORD> reports;
        int success_after;  // report index after which SUCCESS is set, -1 never
        int failure_after;
    } cases[] = {
        {"0, 0 succeeds after the second", {0, 0}, 1, -1},
        {"0, 1 fails after the second", {0, 1}, -1, 1},
        {"2 fails at once", {2, 0}, -1, 0},
        {"a third report does nothing", {0, 0, 1}, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultEvent success(u"BCSP 35 DEINIT SUCCESS"), failure(u"BCSP 35 DEINIT FAILURE");
        ASSERT_EQ(LgxInit(kActive.c_str(), 0, nullptr), static_cast<DWORD>(LGX_OK));
        // The client is new in each case, so its count starts at 0, and the target has to be set
        // before the first report.
        LgxSetDeinitTarget(2);
        bool saw_success = false, saw_failure = false;
        for (size_t i = 0; i < c.reports.size(); ++i) {
            LgxDeinitProgress(c.reports[i]);
            // Looking after every report ties the signal to its index; looking only after the loop
            // would not show when it came.
            if (success.WasSet()) {
                EXPECT_FALSE(saw_success);
                saw_success = true;
                EXPECT_EQ(static_cast<int>(i), c.success_after);
            }
            if (failure.WasSet()) {
                EXPECT_FALSE(saw_failure);
                saw_failure = true;
                EXPECT_EQ(static_cast<int>(i), c.failure_after);
            }
        }
        // The checks in the loop run only when an event was set, so an expected signal that never
        // came is caught here.
        EXPECT_EQ(saw_success, c.success_after >= 0);
        EXPECT_EQ(saw_failure, c.failure_after >= 0);
        // Without this, the next case's LgxInit would return LGX_ALREADY_OPEN, and the old count
        // and signalled flag would carry over.
        LgxDeinit();
    }
}

TEST_F(DriverSupportLgx, InitAndDeinitAreIndependentAndNoTargetMeansNothing) {
    ResultEvent init_ok(u"BCSP 35 INIT SUCCESS"), deinit_ok(u"BCSP 35 DEINIT SUCCESS");
    ASSERT_EQ(LgxInit(kActive.c_str(), 0, nullptr), static_cast<DWORD>(LGX_OK));
    // Target and count are both 0, so the report is dropped before it is counted.
    LgxDeinitProgress(0);
    EXPECT_FALSE(deinit_ok.WasSet()) << "no target set";
    // With a target of 1, a single report of 0 completes the init phase; the deinit event must
    // stay unset, as each phase has its own counters.
    LgxSetInitTarget(1);
    LgxInitProgress(0);
    EXPECT_TRUE(init_ok.WasSet());
    EXPECT_FALSE(deinit_ok.WasSet());
}

TEST_F(DriverSupportLgx, SecondInitKeepsTheClientAndDeinitAllowsAFreshOne) {
    ASSERT_EQ(LgxInit(kActive.c_str(), 0, nullptr), static_cast<DWORD>(LGX_OK));
    LgxClient* first = LgxGlobalClient();
    // The arguments differ from the first call on purpose: the checks below would show if they had
    // replaced the open client or its name.
    EXPECT_EQ(LgxInit(nullptr, 4, u"Other"), static_cast<DWORD>(LGX_ALREADY_OPEN));
    EXPECT_EQ(LgxGlobalClient(), first);
    EXPECT_EQ(std::u16string(first->name), u"BCSP");
    EXPECT_EQ(LgxDeinit(), static_cast<DWORD>(LGX_OK));
    EXPECT_EQ(LgxGlobalClient(), nullptr);
    // Without a key path, the device number comes from the argument and becomes clientInfo, and
    // the given name is used as it is.
    ASSERT_EQ(LgxInit(nullptr, 3, u"Named"), static_cast<DWORD>(LGX_OK));
    EXPECT_EQ(std::u16string(LgxGlobalClient()->name), u"Named");
    EXPECT_EQ(LgxGlobalClient()->clientInfo, 3u);
}

TEST_F(DriverSupportLgx, LookupAndRegistryPath) {
    ASSERT_EQ(LgxInit(kActive.c_str(), 0, nullptr), static_cast<DWORD>(LGX_OK));
    // The initial text shows whether the call wrote to the buffer, which the return code does not
    // tell.
    WCHAR value[LGX_VALUE_CHARS] = u"untouched";
    WCHAR path[LGX_PATH_CHARS] = u"untouched";
    EXPECT_EQ(LgxLookupName(u"BCSP", value, path), static_cast<DWORD>(LGX_OK));
    EXPECT_EQ(std::u16string(value), u"COM2:");
    EXPECT_EQ(std::u16string(path), u"Software\\Norvane Labs\\BCSP");

    WCHAR value2[LGX_VALUE_CHARS] = u"untouched";
    // SetUp wrote no entry for this name, so the query fails while the call still returns LGX_OK.
    // The null path shows that an output can be left out.
    EXPECT_EQ(LgxLookupName(u"Bluetooth Serial", value2, nullptr), static_cast<DWORD>(LGX_OK));
    EXPECT_EQ(std::u16string(value2), u"untouched") << "a failed lookup leaves the outputs as they were";

    WCHAR registry[256] = {};
    EXPECT_EQ(LgxGetRegistryPath(registry, sizeof registry), static_cast<DWORD>(LGX_OK));
    EXPECT_EQ(std::u16string(registry), u"Drivers\\BuiltIn\\Slotwire");
    // Four characters are 8 bytes, which leaves room for three letters and the terminator.
    WCHAR small[4] = {};
    EXPECT_EQ(LgxGetRegistryPath(small, sizeof small), static_cast<DWORD>(LGX_OK));
    EXPECT_EQ(std::u16string(small), u"Dri") << "cut to the caller's buffer and terminated";
}

}  // namespace
