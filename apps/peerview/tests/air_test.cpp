// Discovery on the air between handhelds: other handhelds (the handheld
// tool, each in a process of its own) are found by the new-device wizard's
// search with their names and classes of device, a handheld without a name
// keeps its address, names asked once come from the friendly-name cache
// afterwards, and a handheld ticked in the wizard becomes a known device
// whose services (Object Push, File Transfer, a serial port) the browse
// files from the far handheld's own records.
#include <algorithm>

#include "host_testing/air_peers.h"
#include "host_testing/common_controls_driver.h"
#include "host_testing/device_rig.h"
#include "host_testing/device.h"
#include "wizard_driver.h"

namespace peerview_test {
namespace {

// Another handheld: as the handheld tool names it, and as Peerview shows it.
struct Peer {
    const char* address;
    const char* name;
    const char* class_of_device;
    std::u16string shown;  // the address text Peerview writes
    std::u16string type;   // the type column
    int icon;              // the row's image
};

const Peer kAlpha{"00:AE:48:00:51:61", "Alpha handheld", "0x000110", u"00.ae.48.00.51.61", u"Handheld", 11};
const Peer kBravo{"00:AE:48:00:51:62", "Bravo phone", "0x5A020C", u"00.ae.48.00.51.62", u"Phone", 1};
const Peer kNameless{"00:AE:48:00:51:63", "", "0x000114", u"00.ae.48.00.51.63", u"Handheld", 12};  // palm-sized

std::u16string Wide(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

class PeerviewAir : public PeerviewWizardTest {
protected:
    // On the air with the other handhelds, each listening on channel 1
    // (`extra`: further listen arguments, e.g. a service offered there).
    void StartPeers(std::initializer_list<Peer> peers, const std::vector<std::string>& extra = {}) {
        for (const Peer& peer : peers) {
            std::vector<std::string> listen = {"1"};
            listen.insert(listen.end(), extra.begin(), extra.end());
            ASSERT_TRUE(air_.Start(peer.address, peer.name, peer.class_of_device, listen)) << peer.address;
        }
    }
    // The row of the results list showing this address, or -1.
    int RowOf(HWND page, const std::u16string& address) const {
        auto rows = host_testing::ListRows(Results(page));
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].size() > 2 && rows[i][2] == address) return static_cast<int>(i);
        }
        return -1;
    }
    int ImageOf(HWND page, int row) const {
        LVITEMW item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        return ListView_GetItem(Results(page), &item) ? item.iImage : -1;
    }

    host_testing::AirPeers air_{u"00:AE:48:00:51:60", u"Peerview PDA"};  // this handheld
};

std::u16string Cached(const std::u16string& address) {
    WCHAR name[PEERSTORE_NAME_CHARS] = {};
    return FriendlyNameLookup(address.c_str(), name) == 1 ? std::u16string(name) : u"<none>";
}

TEST_F(PeerviewAir, HandheldsOnTheAirAreFoundWithTheirNamesAndClassesAndOneWithoutANameByItsAddress) {
    StartPeers({kAlpha, kBravo, kNameless});
    Start();
    HWND page = SearchWith(u"2");
    ASSERT_EQ(KindOf(page), WizardPage::kSearching);
    ASSERT_TRUE(ResultsShown(page));
    ASSERT_EQ(host_testing::ListRows(Results(page)).size(), 3u);
    for (const Peer& peer : {kAlpha, kBravo, kNameless}) {
        SCOPED_TRACE(peer.address);
        int row = RowOf(page, peer.shown);
        ASSERT_GE(row, 0);
        auto cells = host_testing::ListRows(Results(page))[static_cast<size_t>(row)];
        std::u16string name = Wide(peer.name);
        EXPECT_EQ(cells[0], name.empty() ? peer.shown : name);
        EXPECT_EQ(cells[1], peer.type);
        EXPECT_EQ(ImageOf(page, row), peer.icon);
        EXPECT_FALSE(host_testing::IsListItemChecked(Results(page), row));
        EXPECT_EQ(Cached(peer.shown), name.empty() ? u"<none>" : name) << "only a name learnt is kept";
    }
    EXPECT_EQ(stack_.CountCalls("IHcmLink::RemoteNameRequest"), 3u) << "each device asked once";
}

TEST_F(PeerviewAir, NamesAskedOnceComeFromTheFriendlyNameCacheInTheNextSearch) {
    StartPeers({kAlpha, kBravo});
    Start();
    HWND page = SearchWith(u"1");
    ASSERT_TRUE(ResultsShown(page));
    EXPECT_EQ(stack_.CountCalls("IHcmLink::RemoteNameRequest"), 2u);
    ASSERT_EQ(Cached(kAlpha.shown), u"Alpha handheld");
    // The cache now answers for both; what it holds is what the next search shows.
    ASSERT_EQ(AddFriendlyNameToCache(kAlpha.shown.c_str(), u"Alpha, as remembered", 0, 1), 0);
    HWND options = Back(page);
    ASSERT_EQ(KindOf(options), WizardPage::kOptions);
    page = Next(options);
    ASSERT_EQ(KindOf(page), WizardPage::kSearching);
    ASSERT_TRUE(ResultsShown(page));
    auto labels = host_testing::ListLabels(Results(page));
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::u16string>{u"Alpha, as remembered", u"Bravo phone"}));
    EXPECT_EQ(stack_.CountCalls("IHcmLink::RemoteNameRequest"), 2u) << "no device asked again";
    EXPECT_EQ(stack_.CountCalls("IHcmLink::Inquiry"), 2u);
}

TEST_F(PeerviewAir, TheWizardAddsATickedHandheldWithItsRecordAndTheServicesItOffers) {
    // Object Push, File Transfer and a serial port, each recorded on channel 1.
    StartPeers({kAlpha}, {"--service", "0x1105", "--service", "0x1106", "--service", "0x1101"});
    StartPeers({kBravo});
    Start();
    HWND page = SearchWith(u"1");
    ASSERT_TRUE(ResultsShown(page));
    int row = RowOf(page, kAlpha.shown);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(host_testing::CheckListItem(Results(page), row, true));
    Next(page);
    HWND finish = WaitForPage(WizardPage::kFinish);
    ASSERT_NE(finish, nullptr) << "after the service browse";
    EXPECT_FALSE(FinishOffersBack(finish));
    EXPECT_EQ(Next(finish), nullptr);

    EXPECT_EQ(Labels(), std::vector<std::u16string>{u"Alpha handheld"});
    DeviceRecord record = ReadBack(kAlpha.shown);
    EXPECT_EQ(std::u16string(record.DeviceName), u"Alpha handheld");
    EXPECT_EQ(record.DeviceClass, 2u) << "a handheld computer";
    EXPECT_EQ(record.IconIndex, 11u);
    EXPECT_EQ(record.MajorCoD, 1);
    EXPECT_EQ(record.MinorCoD, 4);
    EXPECT_EQ(record.ClockOffset, 0x5161) << "as the air gives it";
    EXPECT_EQ(record.RfcommChannel, 1) << "the serial port's channel";
    const std::u16string services = std::u16string(kDevicesKey) + u"\\" + kAlpha.shown + u"\\Services\\";
    for (const char16_t* instance : {u"1101\\1101 Service 1", u"1105\\1105 Service 1", u"1106\\1106 Service 1"}) {
        EXPECT_EQ(host_testing::RegistryDword(HKEY_LOCAL_MACHINE, services + instance, u"RFCOMM Channel"), 1u)
            << std::string(instance, instance + std::char_traits<char16_t>::length(instance));
    }
    EXPECT_FALSE(host_testing::RegistryKeyExists(HKEY_LOCAL_MACHINE, services + u"1103"))
        << "only the classes the far handheld offers";
    EXPECT_FALSE(
        host_testing::RegistryKeyExists(HKEY_LOCAL_MACHINE, std::u16string(kDevicesKey) + u"\\" + kBravo.shown))
        << "the unticked handheld is not stored";
    EXPECT_EQ(stack_.CountCalls("ISdpClient::Connect"), 1u) << "one browse, of the added handheld";
    EXPECT_TRUE(boxes_.boxes().empty());
}

}  // namespace
}  // namespace peerview_test
