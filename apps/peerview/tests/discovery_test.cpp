// Discovery through the new-device wizard's searching page: devices on the
// air found with their names and types, names from the friendly-name cache,
// the class filter, known devices left out, and a search that the stack's
// end cuts short, with its animation and countdown on the manual clock.
#include <algorithm>

#include "host_testing/common_controls_driver.h"
#include "host_testing/device.h"
#include "host_testing/dialog_driver.h"
#include "wizard_driver.h"

namespace peerview_test {
namespace {

const AirDevice kHandheld{0x334455, 0x22, 0x0011, u"Pocket handheld", 0x000110};  // computer, handheld
const AirDevice kPhone{0x0C0D0E, 0x0B, 0x000A, u"Office phone", 0x5A020C};        // phone, object transfer
const AirDevice kPrinter{0x789ABC, 0x56, 0x1234, u"Laser printer", 0x040680};     // imaging, printer
const AirDevice kNameless{0x010203, 0x04, 0x0506, u"", 0x000100};                 // computer without a name

using PeerviewDiscovery = PeerviewWizardTest;

std::vector<std::u16string> Sorted(std::vector<std::u16string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST_F(PeerviewDiscovery, DevicesOnTheAirAreListedWithTheirNamesTypesAndAddresses) {
    for (const AirDevice& device : {kHandheld, kPhone, kPrinter}) AddToAir(device);
    Start();
    HWND page = SearchWith();
    ASSERT_EQ(KindOf(page), WizardPage::kSearching);
    ASSERT_TRUE(ResultsShown(page));
    auto rows = host_testing::ListRows(Results(page));
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::u16string> seen;
    for (const auto& row : rows) seen.push_back(row[0] + u"|" + row[1] + u"|" + row[2]);
    EXPECT_EQ(Sorted(seen),
              Sorted({u"Pocket handheld|Handheld|" + kHandheld.Address(), u"Office phone|Phone|" + kPhone.Address(),
                      u"Laser printer|Printer|" + kPrinter.Address()}));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(host_testing::IsListItemChecked(Results(page), i));
    auto inquiries = stack_.CallsTo("IHcmLink::Inquiry");
    ASSERT_EQ(inquiries.size(), 1u);
    EXPECT_EQ(inquiries[0].args[0], 0x9E8B33u) << "the general inquiry access code";
    EXPECT_EQ(inquiries[0].args[1], 8u) << "ten seconds in units of 1.28 seconds, rounded up";
    EXPECT_EQ(stack_.CountCalls("IHcmLink::RemoteNameRequest"), 3u);
    // The names learnt are kept for the next search.
    WCHAR cached[PEERSTORE_NAME_CHARS] = {};
    EXPECT_EQ(FriendlyNameLookup(kPhone.Address().c_str(), cached), 1);
    EXPECT_EQ(std::u16string(cached), u"Office phone");
}

TEST_F(PeerviewDiscovery, ADeviceWithoutANameKeepsItsAddressAsName) {
    AddToAir(kNameless);
    Start();
    HWND page = SearchWith();
    ASSERT_TRUE(ResultsShown(page));
    auto rows = host_testing::ListRows(Results(page));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], kNameless.Address());
    WCHAR cached[PEERSTORE_NAME_CHARS] = {};
    EXPECT_EQ(FriendlyNameLookup(kNameless.Address().c_str(), cached), 0) << "nothing to remember";
}

TEST_F(PeerviewDiscovery, ACachedNameIsUsedWithoutAskingTheDevice) {
    AddToAir(kPhone);
    AddToAir(kHandheld);
    ASSERT_EQ(AddFriendlyNameToCache(kPhone.Address().c_str(), u"Phone seen before", 0, 2), 0);
    Start();
    HWND page = SearchWith();
    ASSERT_TRUE(ResultsShown(page));
    EXPECT_EQ(Sorted(host_testing::ListLabels(Results(page))), Sorted({u"Phone seen before", u"Pocket handheld"}));
    auto requests = stack_.CallsTo("IHcmLink::RemoteNameRequest");
    ASSERT_EQ(requests.size(), 1u) << "only the handheld was asked";
    EXPECT_EQ(requests[0].args[0], kHandheld.lap);

    // Back to the options and a second search: the list starts empty, and
    // the handheld's name now comes from the cache as well.
    HWND options = Back(page);
    ASSERT_EQ(KindOf(options), WizardPage::kOptions);
    page = Next(options);
    ASSERT_EQ(KindOf(page), WizardPage::kSearching);
    ASSERT_TRUE(ResultsShown(page));
    EXPECT_EQ(host_testing::ListLabels(Results(page)).size(), 2u);
    EXPECT_EQ(stack_.CountCalls("IHcmLink::RemoteNameRequest"), 1u);
}

TEST_F(PeerviewDiscovery, TheClassFilterKeepsOnlyItsMajorClassAndKnownDevicesAreLeftOut) {
    AddToAir(kPhone);
    AddToAir(kHandheld);
    AddToAir(kPrinter);
    std::u16string known = kPrinter.Address();
    std::transform(known.begin(), known.end(), known.begin(), [](char16_t c) { return c >= u'a' ? c - 32 : c; });
    StoreDevice(known, u"Printer known already");  // upper case: still the same device
    Start();
    HWND page = SearchWith(u"", 1003);  // phones
    ASSERT_TRUE(ResultsShown(page));
    EXPECT_EQ(host_testing::ListLabels(Results(page)), std::vector<std::u16string>{u"Office phone"});
    HWND options = Back(page);
    ASSERT_TRUE(host_testing::SetCheck(GetDlgItem(options, 1002), BST_CHECKED));  // all devices
    page = Next(options);
    ASSERT_TRUE(ResultsShown(page));
    EXPECT_EQ(Sorted(host_testing::ListLabels(Results(page))), Sorted({u"Office phone", u"Pocket handheld"}));
}

TEST_F(PeerviewDiscovery, TheStacksEndCutsASearchShortWhileTheCountdownRuns) {
    AddToAir(kPhone);
    stack_->FailCall("IHcmLink::Inquiry", 5, 1);  // no inquiry: the search waits out its time
    boxes_.Answer(IDOK);
    Start();
    host_testing::ManualClock clock;
    HWND page = SearchWith(u"4");
    ASSERT_EQ(KindOf(page), WizardPage::kSearching);
    ASSERT_TRUE(boxes_.WaitForBoxes(1));
    EXPECT_EQ(boxes_.boxes()[0].text, u"Got error 5 calling HcmLink.Inquiry().");
    HWND bar = GetDlgItem(page, 1016);
    HWND icon = GetDlgItem(page, 1020);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 5) << "the duration and a second";
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, kWizNext))) << "no buttons while searching";
    // Three threads wait on the clock: the inquiry, the animation and the countdown.
    LRESULT first_frame = 0;
    ASSERT_TRUE(clock.AdvanceUntil([&] { return (first_frame = SendMessageW(icon, STM_GETICON, 0, 0)) != 0; }, 1, 3));
    ASSERT_TRUE(clock.AdvanceUntil([&] { return SendMessageW(icon, STM_GETICON, 0, 0) != first_frame; }, 1, 3));
    ASSERT_TRUE(clock.AdvanceUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) == 3; }, 10, 3));
    EXPECT_GE(clock.NowMs(), 2000u);
    stack_->Stop();
    HWND finish = nullptr;
    ASSERT_TRUE(host_testing::WaitUntil([&] { return KindOf(finish = Page()) == WizardPage::kFinish; }));
    EXPECT_TRUE(FinishOffersBack(finish)) << "nothing was found: another search may follow";
    EXPECT_EQ(stack_.CountCalls("IHcmLink::RemoteNameRequest"), 0u);
    stack_->Start();
    EXPECT_EQ(Next(finish), nullptr) << "Finish ends the wizard";
}

}  // namespace
}  // namespace peerview_test
