// Pictures of the properties, services and favourites pages (one for each role
// and the Headset page) at each screen profile (<build>/pictures/peerview/<page>-<W>x<H>@<dpi>.png).
#include <string>
#include <utility>
#include <vector>

#include "host_testing/common_controls_driver.h"
#include "host_testing/device_rig.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/dialog_layout.h"
#include "host_testing/gdi.h"
#include "host_testing/picture_checks.h"
#include "host_testing/screen_driver.h"
#include "peerview_test_support.h"

namespace peerview_test {
namespace {

constexpr char16_t kPhonePort[] = u"Software\\Norvane Labs\\Bluetooth\\Norvane BT Phone";

void CacheService(const std::u16string& class_key, const std::u16string& instance, const std::u16string& name,
                  const std::u16string& description) {
    std::u16string key =
        std::u16string(kDevicesKey) + u"\\" + kAddressA + u"\\Services\\" + class_key + u"\\" + instance;
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, key, u"0100", name);
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, key, u"0101", description);
    host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, key, u"RFCOMM Channel", 3);
}

// A title as a picture's name takes it: "com-port-2".
std::string PictureWord(const std::u16string& title) {
    std::string word;
    for (char16_t c : title) word += c == u' ' ? '-' : static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
    return word;
}

using PeerviewSheetPictures = PeerviewTest;

// The sheet's current page pictured as `page_name`: every control of it lies
// where it shows, or where its scroll bar brings it, and every text shows
// whole, at every resolution.
void PicturePage(HWND sheet, const char* page_name, const host_testing::ScreenProfile& profile) {
    HWND page = host_testing::CurrentPage(sheet);
    UpdateWindow(page);
    EXPECT_EQ(host_testing::ControlsOutOfSight(page), std::vector<std::string>{}) << page_name;
    EXPECT_EQ(host_testing::PictureFaults(sheet, "peerview", page_name, profile), std::vector<std::string>{})
        << page_name;
    EXPECT_EQ(host_testing::LayoutFaults(page), std::vector<std::string>{})
        << page_name << " at " << profile.dpi << " dots per inch";
}

// The first page, then the second, pictured; the sheet then cancelled.
void PictureTwoPages(HWND sheet, const char* first, const char* second, const host_testing::ScreenProfile& profile) {
    PicturePage(sheet, first, profile);
    EXPECT_TRUE(host_testing::TapTab(host_testing::SheetTabs(sheet), 1));
    PicturePage(sheet, second, profile);
    host_testing::PressSheetButton(sheet, host_testing::SheetButton::kCancel);
}

TEST_F(PeerviewSheetPictures, ThePagesAtEachScreenProfile) {
    StoreDevice(kAddressA, u"Office phone", {.device_class = 1, .icon = 1});
    DeviceRecord record = ReadBack(kAddressA);
    record.MajorCoD = 2;
    record.MinorCoD = 3;
    record.ServiceClass = 0x22;
    WriteDeviceRecord(&record);
    CacheService(u"1103", u"Dial-up Networking", u"Dial-up Networking", u"");
    CacheService(u"1105", u"OBEX Object Push", u"OBEX Object Push", u"Cards, calendar entries and pictures.");
    CacheService(u"1106", u"OBEX File Transfer", u"OBEX File Transfer", u"");
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, u"Drivers\\Active\\65", u"Key", kPhonePort);
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, u"Drivers\\Active\\65", u"Name", u"COM5:");
    // Every role's port loaded, and headset audio on: the favourites sheet
    // shows all its pages.
    const std::pair<const char16_t*, char16_t> kOtherPorts[] = {{u"LAP", u'1'},      {u"Desktop", u'2'},
                                                                {u"Printer", u'3'},  {u"FAX", u'4'},
                                                                {u"COM Port", u'6'}, {u"COM Port 2", u'7'}};
    for (const auto& [role, digit] : kOtherPorts) {
        const std::u16string active = std::u16string(u"Drivers\\Active\\7") + digit;
        host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, active, u"Key",
                                        std::u16string(u"Software\\Norvane Labs\\Bluetooth\\Norvane BT ") + role);
        host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, active, u"Name", std::u16string(u"COM") + digit + u":");
    }
    ASSERT_TRUE(MakeHeadsetAudioAvailable());
    for (const auto& profile : host_testing::HandheldScreens()) {
        host_testing::ScopedScreen screen(profile);
        SCOPED_TRACE(host_testing::ProfileName(profile));
        Start();
        ASSERT_TRUE(Select(0));
        {
            host_testing::DialogScript driver;
            driver.OnDialog(u"Bluetooth Devices",
                            [&](HWND sheet) { PictureTwoPages(sheet, "properties", "services", profile); });
            Command(IDM_PROPERTIES);
            EXPECT_EQ(driver.pending_actions(), 0u);
        }
        {
            host_testing::DialogScript driver;
            driver.OnDialog(u"Bluetooth Devices", [&](HWND sheet) {
                // Every role's page, each tab in turn: favorites-phone, favorites-lap, ...
                const std::vector<std::u16string> titles = TabTitles(sheet);
                EXPECT_EQ(titles.size(), 8u);
                for (size_t tab = 0; tab < titles.size(); ++tab) {
                    if (tab > 0) {
                        EXPECT_TRUE(host_testing::TapTab(host_testing::SheetTabs(sheet), static_cast<int>(tab)));
                    }
                    // On a narrow screen the row scrolls: the chosen tab always shows.
                    const host_testing::TabRowView row = host_testing::ShownTabs(host_testing::SheetTabs(sheet));
                    EXPECT_TRUE(tab < row.whole.size() && row.whole[tab]) << PictureWord(titles[tab]);
                    PicturePage(sheet, ("favorites-" + PictureWord(titles[tab])).c_str(), profile);
                }
                host_testing::PressSheetButton(sheet, host_testing::SheetButton::kCancel);
            });
            Command(IDM_FAVORITES);
            EXPECT_EQ(driver.pending_actions(), 0u);
        }
        EXPECT_EQ(Close(), 0u);
    }
}

}  // namespace
}  // namespace peerview_test
