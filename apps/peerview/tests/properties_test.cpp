// A device's properties sheet: the properties page's texts, renaming and
// the icon, and the services page's panel built from the service cache,
// scrolled, and refreshed by a new browse.
#include <functional>
#include <thread>

#include "host_testing/common_controls_driver.h"
#include "host_testing/device_rig.h"
#include "host_testing/dialog_driver.h"
#include "parlex.h"
#include "peerview_test_support.h"
#include "panel_scroll.h"
#include "services_page.h"

namespace peerview_test {
namespace {

// Control ids from both pages of the sheet: kName to kNext are looked up on the properties page,
// kRefresh, kPanel and kBar on the services page.
constexpr int kName = 1001, kPrevious = 1005, kAddress = 1007, kMajor = 1010, kMinor = 1011, kServices = 1016,
              kNext = 1017, kRefresh = 1028, kPanel = 1058, kBar = 1059;

// Reads the whole record, changes three fields and writes it all back, so the name and the rest
// survive. The device must have been stored before, because no address is filled in here.
void StoreClass(const std::u16string& address, BYTE major, BYTE minor, WORD services) {
    DeviceRecord record = ReadBack(address);
    record.MajorCoD = major;
    record.MinorCoD = minor;
    record.ServiceClass = services;
    WriteDeviceRecord(&record);
}

// Files a service under Devices\address\Services\class\instance, always for kAddressA. Without a
// description no 0101 value is written at all, which is how the tests reach the panel's own text
// for a class.
void CacheService(const std::u16string& class_key, const std::u16string& instance, const std::u16string& name,
                  const std::u16string& description = {}) {
    std::u16string key =
        std::u16string(kDevicesKey) + u"\\" + kAddressA + u"\\Services\\" + class_key + u"\\" + instance;
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, key, u"0100", name);
    if (!description.empty()) host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, key, u"0101", description);
}

struct Entry {
    DWORD bitmap;
    std::u16string name;
    std::u16string description;
    bool operator==(const Entry&) const = default;
};

// The panel control keeps a pointer to its state in GWL_USERDATA. The pointer is borrowed from the
// program, so it is fetched anew for each reading and is not freed here.
const ServicesPanel* Panel(HWND page) {
    return reinterpret_cast<const ServicesPanel*>(GetWindowLongPtrW(GetDlgItem(page, kPanel), GWL_USERDATA));
}

// Walks the linked list from the first entry to the null link and copies the texts, so the result
// stays usable after a refresh has rebuilt the panel.
std::vector<Entry> Entries(HWND page) {
    std::vector<Entry> entries;
    for (const ServiceEntry* entry = Panel(page)->first; entry != nullptr; entry = entry->next) {
        entries.push_back({entry->bitmap, entry->name, entry->description});
    }
    return entries;
}

// The bar is a scroll bar control of its own, not the panel's window border, hence SB_CTL. SIF_POS
// alone is asked for, so no other member of the structure may be relied on.
int ScrollPosition(HWND page) {
    SCROLLINFO info{sizeof(info), SIF_POS};
    GetScrollInfo(GetDlgItem(page, kBar), SB_CTL, &info);
    return info.nPos;
}

class PeerviewProperties : public PeerviewTest {
protected:
    // Opens the selected device's sheet (command 405) and runs `action` on it.
    void OnSheet(const std::function<void(HWND sheet)>& action) {
        // The action must be registered before the command is given: Command returns only when the
        // command has been served, and by then the sheet has been opened, used and closed. For the
        // same reason an action has to end by pressing OK or Cancel. The check for pending actions
        // matters because the expectations inside an action would be skipped silently if no sheet
        // appeared.
        host_testing::DialogScript driver;
        driver.OnDialog(u"Bluetooth Devices", action);
        Command(IDM_PROPERTIES);
        EXPECT_EQ(driver.pending_actions(), 0u) << "the sheet was shown";
    }
    static HWND ServicesPage(HWND sheet) {
        EXPECT_TRUE(host_testing::TapTab(host_testing::SheetTabs(sheet), 1));
        // Asked for after the tap, since the tap changes which page is current. Tab indexes start
        // at 0, so 1 is the second tab.
        HWND page = host_testing::CurrentPage(sheet);
        UpdateWindow(page);  // the panel is drawn, and measured
        return page;
    }
    static void Ok(HWND sheet) { EXPECT_TRUE(host_testing::PressSheetButton(sheet, host_testing::SheetButton::kOk)); }
};

TEST_F(PeerviewProperties, ThePropertiesPageShowsTheClassTexts) {
    struct Case {
        BYTE major, minor;
        WORD services;
        const char16_t* major_text;
        const char16_t* minor_text;
        const char16_t* services_text;
    };
    // The service bits select texts from the lowest bit up: 0x22 has bits 1 and 5, giving
    // "Rendering, Telephony", and 0x7F has all seven. An unknown minor under a known major reads
    // "Unknown" (1, 63), while an unknown major leaves the minor text empty (200, 255).
    const Case cases[] = {
        {2, 3, 0x22, u"Phone (2)", u"Smart phone (3)", u"Rendering, Telephony"},
        {1, 63, 0, u"Computer (1)", u"Unknown", u""},
        {6, 60, 0x08, u"Imaging (6)", u"Display, camera, scanner and printer (60)", u"Object transfer"},
        {31, 0, 0x7F, u"Uncategorized (31)", u"",
         u"Networking, Rendering, Capturing, Object transfer, Audio, "
         u"Telephony, Information"},
        {200, 255, 0, u"Unknown", u"", u""},
    };
    StoreDevice(kAddressA, u"Device");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.major);
        // Written while the program is not running, so each start meets the case's values from the
        // beginning.
        StoreClass(kAddressA, c.major, c.minor, c.services);
        Start();
        ASSERT_TRUE(Select(0));
        OnSheet([&](HWND sheet) {
            HWND page = host_testing::CurrentPage(sheet);
            EXPECT_EQ(host_testing::ControlText(GetDlgItem(page, kAddress)), kAddressA);
            EXPECT_EQ(host_testing::ControlText(GetDlgItem(page, kMajor)), c.major_text);
            EXPECT_EQ(host_testing::ControlText(GetDlgItem(page, kMinor)), c.minor_text);
            EXPECT_EQ(host_testing::ControlText(GetDlgItem(page, kServices)), c.services_text);
            Ok(sheet);
        });
        EXPECT_EQ(Close(), 0u);
    }
}

TEST_F(PeerviewProperties, RenamingAndChangingTheIconAreStoredAndListed) {
    StoreDevice(kAddressA, u"Old name", {.icon = 0});
    Start();
    ASSERT_TRUE(Select(0));
    OnSheet([](HWND sheet) {
        HWND page = host_testing::CurrentPage(sheet);
        EXPECT_EQ(host_testing::ControlText(GetDlgItem(page, kName)), u"Old name");
        // Three clicks cross the wrap in both directions and end on 15. Ending on 0 would prove
        // nothing, because that is the index already stored.
        EXPECT_TRUE(host_testing::Click(GetDlgItem(page, kPrevious)));  // 0 → 15
        EXPECT_TRUE(host_testing::Click(GetDlgItem(page, kNext)));      // 15 → 0
        EXPECT_TRUE(host_testing::Click(GetDlgItem(page, kPrevious)));  // 0 → 15
        EXPECT_TRUE(host_testing::Type(GetDlgItem(page, kName), u"New name"));
        Ok(sheet);
    });
    DeviceRecord record = ReadBack(kAddressA);
    EXPECT_EQ(std::u16string(record.DeviceName), u"New name");
    EXPECT_EQ(record.IconIndex, 15u);
    // Read from the window that is still open, so the new name has to reach the list without a
    // restart.
    EXPECT_EQ(Labels(), std::vector<std::u16string>{u"New name"});
}

// Another program adds a device while the sheet is open: the list is filled
// again and its selection moves, but the sheet still works on its device.
TEST_F(PeerviewProperties, TheSheetKeepsItsDeviceWhenTheListIsFilledAgainMeanwhile) {
    StoreDevice(kAddressA, u"b first");
    StoreDevice(kAddressB, u"c second");
    Start();
    // The list is sorted by name, so "c second" is at index 1 now. Once "a new" is added, index 1
    // is "b first": a sheet that went by index would rename the wrong device.
    ASSERT_TRUE(Select(1));  // "c second"
    // Stored but not yet listed; the running program takes it up when the PEERVIEW_CD_ADD message
    // arrives.
    StoreDevice(kAddressC, u"a new");
    OnSheet([this](HWND sheet) {
        // The sheet's thread serves the other program's send while it waits.
        const std::u16string added(kAddressC);
        std::thread other([&] {
            // The size is in bytes and includes the terminating zero: 17 characters plus 1, times
            // 2, makes 36.
            SendCopyData(PEERVIEW_CD_ADD, added.c_str(), static_cast<DWORD>((added.size() + 1) * sizeof(WCHAR)));
        });
        // Pumping has to come before the join. The other thread's send waits until this thread
        // serves it, so joining first would leave the two waiting for each other.
        EXPECT_TRUE(host_testing::PumpUntil([this] { return Labels().size() == 3; }));
        other.join();
        EXPECT_TRUE(host_testing::Type(GetDlgItem(host_testing::CurrentPage(sheet), kName), u"renamed"));
        Ok(sheet);
    });
    EXPECT_EQ(std::u16string(ReadBack(kAddressB).DeviceName), u"renamed");
    EXPECT_EQ(std::u16string(ReadBack(kAddressA).DeviceName), u"b first");
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"a new", u"b first", u"renamed"}));
}

TEST_F(PeerviewProperties, CancelKeepsWhatABrowseStoredMeanwhile) {
    StoreDevice(kAddressA, u"Modem");
    Start();
    ASSERT_TRUE(Select(0));
    OnSheet([](HWND sheet) {
        // Another thread (the wizard's browse) stores a channel while the sheet is open.
        DeviceRecord record = ReadBack(kAddressA);
        // The sheet was opened when the record had no channel. If Cancel wrote back what the sheet
        // had loaded, the 7 would be lost.
        record.RfcommChannel = 7;
        WriteDeviceRecord(&record);
        host_testing::PressSheetButton(sheet, host_testing::SheetButton::kCancel);
    });
    EXPECT_EQ(ReadBack(kAddressA).RfcommChannel, 7);
    EXPECT_EQ(std::u16string(ReadBack(kAddressA).DeviceName), u"Modem");
}

TEST_F(PeerviewProperties, TheServicesPanelListsKnownClassesInOrderThenOtherKeys) {
    StoreDevice(kAddressA, u"Phone");
    // Cached out of order on purpose: the panel is expected to sort 1101, 1105, 1106 and put
    // "Other" last. Class 1234 is neither known nor "Other", so it gets no entry.
    CacheService(u"1106", u"FTP", u"File Transfer");
    CacheService(u"1105", u"OPP", u"Object Push", u"Cards and pictures");
    CacheService(u"1101", u"P1", u"");
    CacheService(u"Other", u"X", u"Strange");
    CacheService(u"1234", u"Y", u"Ignored");
    Start();
    ASSERT_TRUE(Select(0));
    OnSheet([](HWND sheet) {
        HWND page = ServicesPage(sheet);
        // An empty name becomes "Unnamed service". A cached description wins, as for Object Push;
        // without one the class's own text is shown, as for File Transfer.
        EXPECT_EQ(Entries(page),
                  (std::vector<Entry>{
                      {221, u"Unnamed service", u"A serial cable replacement: programs use it as a COM port."},
                      {225, u"Object Push", u"Cards and pictures"},
                      {226, u"File Transfer", u"Browses and copies the device's files."},
                      {230, u"Strange", u"A service without a known description."},
                  }));
        Ok(sheet);
    });
}

TEST_F(PeerviewProperties, ADeviceWithoutServicesShowsTheOneHint) {
    StoreDevice(kAddressA, u"Phone");
    Start();
    ASSERT_TRUE(Select(0));
    OnSheet([](HWND sheet) {
        HWND page = ServicesPage(sheet);
        // The panel is never left with an empty list here: the hint is itself an entry, with
        // bitmap 220.
        ASSERT_EQ(Entries(page).size(), 1u);
        EXPECT_EQ(Entries(page)[0].bitmap, 220u);
        EXPECT_EQ(Entries(page)[0].name, u"No services known");
        Ok(sheet);
    });
}

TEST_F(PeerviewProperties, TheServicesPanelScrollsThroughLongTexts) {
    StoreDevice(kAddressA, u"Phone");
    std::u16string long_text;
    // Twelve sentences of 50 characters give 600, enough to make six entries taller than the
    // panel.
    for (int i = 0; i < 12; ++i) long_text += u"A long description that wraps over several lines. ";
    std::u16string long_name(200, u'N');
    for (char16_t c = u'1'; c <= u'6'; ++c) CacheService(u"1101", std::u16string(u"P") + c, long_name, long_text);
    Start();
    ASSERT_TRUE(Select(0));
    OnSheet([&](HWND sheet) {
        HWND page = ServicesPage(sheet);
        const ServicesPanel* panel = Panel(page);
        ASSERT_EQ(panel->count, 6u);
        // kServiceNameChars counts the terminating zero, so one character less than that remains
        // of the 200.
        EXPECT_EQ(std::u16string(panel->first->name).size(), static_cast<size_t>(kServiceNameChars - 1))
            << "a long name is cut to the entry";
        ASSERT_GT(panel->total_height, 0u);
        HWND bar = GetDlgItem(page, kBar);
        SCROLLINFO range{sizeof(range), SIF_RANGE};
        GetScrollInfo(bar, SB_CTL, &range);
        EXPECT_EQ(range.nMax, static_cast<int>(panel->total_height));
        // A page step is the average height of an entry: a total of 1200 over 6 entries would step
        // by 200. The checks above keep both numbers from being zero.
        int page_step = static_cast<int>(panel->total_height / panel->count);
        EXPECT_TRUE(host_testing::Scroll(bar, SB_LINEDOWN));
        EXPECT_EQ(ScrollPosition(page), 20);
        EXPECT_TRUE(host_testing::Scroll(bar, SB_PAGEDOWN));
        EXPECT_EQ(ScrollPosition(page), 20 + page_step);
        EXPECT_TRUE(host_testing::Scroll(bar, SB_LINEUP));
        // Down 20, down a page and up 20 leaves exactly one page step.
        EXPECT_EQ(ScrollPosition(page), page_step);
        EXPECT_TRUE(host_testing::Scroll(bar, SB_THUMBPOSITION, 100));
        EXPECT_EQ(ScrollPosition(page), 100) << "the thumb sets the position itself";
        // From 100, two page steps pass the minimum when an entry is at least 50 high, and the
        // position must stop at 0 instead of going negative.
        EXPECT_TRUE(host_testing::Scroll(bar, SB_PAGEUP));
        EXPECT_TRUE(host_testing::Scroll(bar, SB_PAGEUP));
        EXPECT_EQ(ScrollPosition(page), 0) << "kept at the minimum";
        // Six page steps already cover the whole height, so the remaining ones push against the
        // end. The check asks only for a position within the range, not for a particular last one.
        for (int i = 0; i < 20; ++i) host_testing::Scroll(bar, SB_PAGEDOWN);
        SCROLLINFO end{sizeof(end), SIF_ALL};
        GetScrollInfo(bar, SB_CTL, &end);
        EXPECT_GE(end.nPos, 0);
        EXPECT_LE(end.nPos, end.nMax);
        Ok(sheet);
    });
}

TEST_F(PeerviewProperties, ScrollStepsBeforeThePanelIsMeasured) {
    struct Case {
        int code, position, current;
        DWORD height, count;
        int expected;
    };
    // ScrolledPosition is called directly with a range of 0 to 300. A page is height over count,
    // so 10 + 300 / 3 = 110; with a count of 0 nothing is divided and the position stays 10. Line
    // steps are 20 and clamped: 10 - 20 gives 0, 295 + 20 gives 300. The thumb takes its own
    // position, 250, and the end of scrolling changes nothing.
    for (Case c : {Case{SB_PAGEDOWN, 0, 10, 0, 0, 10}, Case{SB_PAGEDOWN, 0, 10, 300, 3, 110},
                   Case{SB_LINEUP, 0, 10, 300, 3, 0}, Case{SB_THUMBPOSITION, 250, 10, 300, 3, 250},
                   Case{SB_LINEDOWN, 0, 295, 300, 3, 300}, Case{SB_ENDSCROLL, 0, 40, 300, 3, 40}}) {
        EXPECT_EQ(ScrolledPosition(c.code, c.position, c.current, 0, 300, c.height, c.count), c.expected);
    }
}

TEST_F(PeerviewProperties, RefreshBrowsesTheDeviceAndShowsWhatItFound) {
    StoreDevice(kAddressA, u"Peer");
    // The three parts spell kAddressA from its low end: 0x0011, 0x22 and 0x334455 are
    // 00.11.22.33.44.55. With other values the browse would not find this device.
    stack_.AddDevice(0x334455, 0x22, 0x0011, u"Peer", 0x5A020C);
    // Allocated here and handed to the stack by AddRemoteRecord, so the test does not delete it.
    auto* record = new CSdpService;
    CSdpDataElementSequence pattern;
    CSdpDataElementUuid uuid(CUuid::FromUuid16(0x1105));
    pattern.AppendElement(&uuid);
    record->SetServiceClassIDList(CSdpServiceClassIDList(pattern));
    record->AddAttribute(CSdpServiceName(u"Object Push"));
    ASSERT_EQ(stack_->AddRemoteRecord(0x334455, 0x22, 0x0011, record), 0u);
    Start();
    ASSERT_TRUE(Select(0));
    OnSheet([](HWND sheet) {
        HWND page = ServicesPage(sheet);
        EXPECT_EQ(Entries(page).front().bitmap, 220u);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, kRefresh)));
        EXPECT_TRUE(host_testing::Click(GetDlgItem(page, kRefresh)));
        // Read directly after the click, which therefore has to cover the whole browse and the
        // refilling of the panel. The record carries no description, so the class's own text is
        // expected.
        EXPECT_EQ(Entries(page),
                  (std::vector<Entry>{
                      {225, u"Object Push", u"Sends business cards, pictures and other objects to the device."}}));
        Ok(sheet);
    });
    EXPECT_TRUE(boxes_.boxes().empty());
}

}  // namespace
}  // namespace peerview_test
