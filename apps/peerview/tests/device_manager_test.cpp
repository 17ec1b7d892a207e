// The platform's device manager that a live device starts (the host's
// Nodeward) as the device window meets it: the favourites sheet has a page
// for each port it loaded, Device > Pair brings its PIN prompt instead of
// "Unable to find Device Manager window.", a payload that is not a pair
// request asks nothing, and closing it unloads its ports.
#include "host_testing/common_controls_driver.h"
#include "host_testing/device_rig.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/quorl_script.h"
#include "modules/platform_windows.h"
#include "peerview_test_support.h"

namespace peerview_test {
namespace {

constexpr char16_t kRoleSwitches[][16] = {u"LapEnabled", u"DesktopEnabled", u"PrinterEnabled", u"FaxEnabled",
                                          u"Com2Enabled"};

bool PortLoaded(const std::u16string& role) {
    for (int i = 0; i < 100; ++i) {
        std::u16string entry =
            u"Drivers\\Active\\" + std::u16string(1, u'0' + i / 10) + std::u16string(1, u'0' + i % 10);
        if (host_testing::RegistryString(HKEY_LOCAL_MACHINE, entry, u"Key").value_or(u"") ==
            u"Software\\Norvane Labs\\Bluetooth\\Norvane BT " + role)
            return true;
    }
    return false;
}

class HostDeviceManager : public PeerviewTest {
protected:
    void SetUp() override {
        PeerviewTest::SetUp();
        // The settings leave the Phone and COM Port ports on.
        for (const char16_t* role : kRoleSwitches) SetNodeward(role, 0);
        platform_ = host::StartPlatformPrograms();
        ASSERT_EQ(platform_.size(), 1u);
        ASSERT_TRUE(host_testing::WaitUntil([&] { return DeviceManager() != nullptr; }));
    }
    void TearDown() override {
        PeerviewTest::TearDown();
        for (host::StartedProgram& p : platform_) {
            if (HWND window = DeviceManager()) PostMessageW(window, WM_CLOSE, 0, 0);
            EXPECT_EQ(WaitForSingleObject(p.process, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
            CloseHandle(p.process);
            CloseHandle(p.thread);
        }
    }
    static HWND DeviceManager() { return FindWindowW(host::kDeviceManagerWindow, host::kDeviceManagerWindow); }
    static void SetNodeward(const char16_t* value, DWORD data) {
        host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kNodewardKey, value, data);
    }

    std::vector<host::StartedProgram> platform_;
};

TEST_F(HostDeviceManager, TheFavouritesSheetHasAPageForEachPortItLoaded) {
    EXPECT_TRUE(PortLoaded(u"Phone"));
    EXPECT_TRUE(PortLoaded(u"COM Port"));
    EXPECT_FALSE(PortLoaded(u"LAP"));
    Start();
    host_testing::DialogScript driver;
    driver.OnDialog(u"Bluetooth Devices", [](HWND sheet) {
        EXPECT_EQ(TabTitles(sheet), (std::vector<std::u16string>{u"Phone", u"COM Port"}));
        EXPECT_TRUE(host_testing::PressSheetButton(sheet, host_testing::SheetButton::kOk));
    });
    Command(IDM_FAVORITES);
    EXPECT_EQ(driver.pending_actions(), 0u) << "the sheet was shown";
    // Closed, it unloads its ports.
    PostMessageW(DeviceManager(), WM_CLOSE, 0, 0);
    ASSERT_EQ(WaitForSingleObject(platform_[0].process, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_FALSE(PortLoaded(u"Phone"));
    EXPECT_FALSE(PortLoaded(u"COM Port"));
}

TEST_F(HostDeviceManager, PairAsksForThePinOfTheSelectedDevice) {
    host_testing::QuorlScript quorl;
    quorl.CancelPin();
    StoreDevice(kAddressA, u"Phone");
    Start();
    ASSERT_TRUE(Select(0));
    Command(IDM_PAIR);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return !quorl->PinPrompts().empty(); }));
    EXPECT_EQ(quorl->PinPrompts()[0].address, kAddressA);
    EXPECT_EQ(quorl->PinPrompts()[0].owner, DeviceManager());
    // A cancelled prompt says nothing more; nobody was told the window is missing.
    SendMessageW(DeviceManager(), WM_NULL, 0, 0);
    EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(HostDeviceManager, APayloadThatIsNotAPairRequestAsksNothing) {
    host_testing::QuorlScript quorl;
    struct Case {
        ULONG_PTR code;
        std::vector<BYTE> payload;
    };
    std::vector<BYTE> unterminated(44, 'A');
    std::vector<BYTE> good(44, 0);
    std::memcpy(good.data(), kAddressC, 34);
    const Case cases[] = {{0, std::vector<BYTE>(43, 0)}, {0, unterminated}, {1, good}, {0, std::vector<BYTE>(44, 0)}};
    for (const Case& c : cases) {
        InOtherProcess([&] {
            COPYDATASTRUCT copy{c.code, static_cast<DWORD>(c.payload.size()), const_cast<BYTE*>(c.payload.data())};
            SendMessageW(DeviceManager(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
        });
    }
    SendMessageW(DeviceManager(), WM_NULL, 0, 0);
    EXPECT_TRUE(quorl->PinPrompts().empty());
}

}  // namespace
}  // namespace peerview_test
