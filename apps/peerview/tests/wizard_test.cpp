// The new-device wizard's pages and endings: the options read into the
// search, ticked rows stored, listed and written, the endings that added
// nothing, a full known list, and pictures of every page at each screen
// profile, the service browse caught half-way
// (<build>/pictures/peerview/wizard-<page>-<W>x<H>@<dpi>.png).
#include <thread>
#include <vector>

#include "host_testing/common_controls_driver.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/dialog_layout.h"
#include "host_testing/gdi.h"
#include "host_testing/picture_checks.h"
#include "host_testing/screen_driver.h"
#include "wizard_driver.h"

namespace peerview_test {
namespace {

const AirDevice kFirst{0x000001, 0x01, 0x0001, u"First phone", 0x000204};
const AirDevice kSecond{0x000002, 0x02, 0x0002, u"Second phone", 0x000204};
const AirDevice kThird{0x000003, 0x03, 0x0003, u"Third phone", 0x000204};

using PeerviewWizard = PeerviewWizardTest;

bool Registered(const std::u16string& address) {
    HKEY key = nullptr;
    std::u16string path = std::u16string(kDevicesKey) + u"\\" + address;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, 0, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

TEST_F(PeerviewWizard, TheDurationFieldGivesTheInquiryLength) {
    struct Case {
        const char16_t* typed;
        DWORD length;
    };
    // Empty: ten seconds; typed values are kept within the spin control's 1 to 20.
    const Case cases[] = {{u"", 8}, {u"5", 4}, {u"1", 1}, {u"20", 16}, {u"0", 1}, {u"99", 16}};
    Start();
    // Device time stands still: a search ends by its inquiry's end, never by
    // its wait for that end running out while the machine is slow.
    host_testing::ManualClock clock;
    for (const Case& c : cases) {
        std::u16string typed = c.typed;
        SCOPED_TRACE(std::string(typed.begin(), typed.end()));
        size_t before = stack_.CountCalls("IHcmLink::Inquiry");
        HWND intro = OpenWizard();
        HWND options = Next(intro);
        ASSERT_EQ(KindOf(options), WizardPage::kOptions);
        EXPECT_EQ(host_testing::CheckState(GetDlgItem(options, 1002)), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(host_testing::ControlText(GetDlgItem(options, 1012)), u"10");
        SetDlgItemTextW(options, 1012, c.typed);
        Next(options);
        // Nothing on the air: the search goes on to the finish page by
        // itself, after its inquiry (the searching page may be gone already).
        HWND finish = WaitForPage(WizardPage::kFinish);
        ASSERT_NE(finish, nullptr);
        auto inquiries = stack_.CallsTo("IHcmLink::Inquiry");
        ASSERT_EQ(inquiries.size(), before + 1);
        EXPECT_EQ(inquiries.back().args[1], c.length);
        EXPECT_EQ(Next(finish), nullptr);
    }
}

TEST_F(PeerviewWizard, TickedRowsAreStoredListedAndWrittenAndTheFinishHasNoBack) {
    for (const AirDevice& device : {kFirst, kSecond, kThird}) AddToAir(device);
    Start();
    HWND page = SearchWith();
    ASSERT_TRUE(ResultsShown(page));
    HWND results = Results(page);
    auto labels = host_testing::ListLabels(results);
    ASSERT_EQ(labels.size(), 3u);
    ASSERT_TRUE(host_testing::CheckListItem(results, 0, true));
    ASSERT_TRUE(host_testing::CheckListItem(results, 2, true));
    Next(page);
    HWND finish = WaitForPage(WizardPage::kFinish);
    ASSERT_NE(finish, nullptr) << "after the service browse";
    EXPECT_FALSE(FinishOffersBack(finish));
    EXPECT_EQ(Labels(), (std::vector<std::u16string>{labels[0], labels[2]}));
    int stored = 0;
    for (const AirDevice& device : {kFirst, kSecond, kThird}) stored += Registered(device.Address()) ? 1 : 0;
    EXPECT_EQ(stored, 2);
    DeviceRecord first = ReadBack(kFirst.Address());
    EXPECT_EQ(first.DeviceClass, 1u);
    EXPECT_EQ(first.MajorCoD, 2);
    EXPECT_EQ(first.MinorCoD, 1);
    EXPECT_EQ(Next(finish), nullptr);
}

TEST_F(PeerviewWizard, NoRowTickedEndsOnAFinishPageWhoseBackLeadsToTheOptions) {
    AddToAir(kFirst);
    Start();
    HWND page = SearchWith();
    ASSERT_TRUE(ResultsShown(page));
    HWND finish = Next(page);
    ASSERT_EQ(KindOf(finish), WizardPage::kFinish);
    EXPECT_TRUE(FinishOffersBack(finish));
    EXPECT_TRUE(Labels().empty());
    EXPECT_FALSE(Registered(kFirst.Address()));
    HWND options = Back(finish);
    EXPECT_EQ(KindOf(options), WizardPage::kOptions);
    boxes_.Answer(IDYES);  // "Are you sure ...?"
    EXPECT_EQ(Cancel(options), nullptr);
}

TEST_F(PeerviewWizard, CancelAfterTheResultsEndsTheWizardWithNothingStored) {
    AddToAir(kFirst);
    AddToAir(kSecond);
    Start();
    HWND page = SearchWith();
    ASSERT_TRUE(ResultsShown(page));
    ASSERT_TRUE(host_testing::CheckListItem(Results(page), 0, true));
    boxes_.Answer(IDYES);
    EXPECT_EQ(Cancel(page), nullptr);
    EXPECT_TRUE(Labels().empty());
    EXPECT_FALSE(Registered(kFirst.Address()));
}

TEST_F(PeerviewWizard, BackDuringASearchCancelsItsInquirySoTheNextSearchRunsAlone) {
    AddToAir(kFirst);
    AddToAir(kSecond);
    // The first inquiry stays running until the page is left; device time
    // stands still, so its wait never runs out either.
    stack_->HoldInquiries(true);
    Start();
    host_testing::ManualClock clock;
    HWND searching = SearchWith();
    ASSERT_EQ(KindOf(searching), WizardPage::kSearching);
    ASSERT_TRUE(stack_.WaitForCalls("IHcmLink::Inquiry", 1));
    HWND options = Back(searching);
    ASSERT_EQ(KindOf(options), WizardPage::kOptions);
    // The page is gone only once its search has ended: the radio was told.
    ASSERT_EQ(stack_.CountCalls("IHcmLink::InquiryCancel"), 1u);

    // The second search starts at once and alone (a still running first
    // inquiry would leave the radio busy); once released, it lists each device once.
    HWND again = Next(options);
    ASSERT_EQ(KindOf(again), WizardPage::kSearching);
    ASSERT_TRUE(stack_.WaitForCalls("IHcmLink::Inquiry", 2));
    stack_->HoldInquiries(false);
    ASSERT_TRUE(ResultsShown(again));
    ASSERT_EQ(KindOf(again), WizardPage::kSearching);
    EXPECT_EQ(host_testing::ListLabels(Results(again)).size(), 2u);
    EXPECT_EQ(stack_.CountCalls("IHcmLink::Inquiry"), 2u);
    EXPECT_EQ(stack_.CountCalls("IHcmLink::InquiryCancel"), 1u);
    boxes_.Answer(IDYES);
    EXPECT_EQ(Cancel(again), nullptr);
    EXPECT_EQ(stack_.CountCalls("IHcmLink::Inquiry"), 2u);
}

TEST_F(PeerviewWizard, ADeviceTheFullKnownListCannotHoldIsNotWrittenListedOrBrowsed) {
    for (int i = 0; i < 100; ++i) {
        WCHAR address[24];
        wsprintfW(address, u"10.00.00.00.00.%02x", i);
        StoreDevice(address, u"Known");
    }
    AddToAir(kFirst);
    Start();
    ASSERT_EQ(Labels().size(), 100u);
    HWND page = SearchWith();
    ASSERT_TRUE(ResultsShown(page));
    ASSERT_TRUE(host_testing::CheckListItem(Results(page), 0, true));
    HWND finish = Next(page);
    ASSERT_EQ(KindOf(finish), WizardPage::kFinish);
    EXPECT_TRUE(FinishOffersBack(finish)) << "nothing was added";
    EXPECT_EQ(Labels().size(), 100u);
    EXPECT_FALSE(Registered(kFirst.Address()));
    EXPECT_EQ(Next(finish), nullptr);
}

TEST_F(PeerviewWizard, AnotherProgramsNewDevicesMessageRunsTheWizardAndIsAnsweredZeroAtItsEnd) {
    Start();
    LRESULT answer = -1;
    std::thread other(
        [&] { InOtherProcess([&] { answer = SendBtDevicesFolderMessage(WM_PEERVIEW_NEWDEVICES, 0, 0); }); });
    HWND intro = WaitForPage(WizardPage::kIntro);
    EXPECT_NE(intro, nullptr);
    if (intro != nullptr) {
        boxes_.Answer(IDYES);  // "Are you sure ...?"
        host_testing::Click(GetDlgItem(intro, kWizCancel));
    }
    other.join();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(Page(), nullptr);
}

TEST_F(PeerviewWizard, PicturesOfEveryPageAtEachScreenProfile) {
    AddToAir(kFirst);
    AddToAir(kSecond);
    for (const auto& profile : host_testing::HandheldScreens()) {
        host_testing::ScopedScreen screen(profile);
        SCOPED_TRACE(host_testing::ProfileName(profile));
        Start();
        auto picture = [&](HWND page, const char* which) {
            EXPECT_EQ(host_testing::PictureFaults(page, "peerview", std::string("wizard-") + which, profile),
                      std::vector<std::string>{})
                << which;
        };
        HWND intro = OpenWizard();
        picture(intro, "intro");
        HWND options = Next(intro);
        picture(options, "options");
        HWND page = Next(options);
        ASSERT_TRUE(ResultsShown(page));
        ASSERT_TRUE(host_testing::CheckListItem(Results(page), 0, true));
        const std::u16string ticked = host_testing::ListLabels(Results(page)).at(0);
        picture(page, "results");
        // The device's first service search is held unanswered: the browse
        // page shows the device, the count and the animation meanwhile.
        stack_->HoldSdpAnswers(true);
        size_t searches = stack_.CountCalls("ISdpClient::Request");
        HWND browse = Next(page);
        ASSERT_EQ(KindOf(browse), WizardPage::kBrowse);
        ASSERT_TRUE(stack_.WaitForCalls("ISdpClient::Request", searches + 1));
        ASSERT_TRUE(host_testing::WaitUntil([&] {
            return host_testing::ControlText(GetDlgItem(browse, 1021)) == u"1 of 1" &&
                   SendMessageW(GetDlgItem(browse, 1020), STM_GETICON, 0, 0) != 0;
        }));
        EXPECT_EQ(host_testing::ControlText(GetDlgItem(browse, 1024)), ticked);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(browse, kWizNext))) << "no buttons while browsing";
        picture(browse, "browse");
        stack_->HoldSdpAnswers(false);
        HWND finish = WaitForPage(WizardPage::kFinish);
        ASSERT_NE(finish, nullptr);
        picture(finish, "finish-added");
        EXPECT_EQ(Next(finish), nullptr);
        // A second run finds only the other device; nothing ticked.
        page = Next(Next(OpenWizard()));
        ASSERT_TRUE(ResultsShown(page));
        Next(page);
        finish = WaitForPage(WizardPage::kFinish);
        ASSERT_NE(finish, nullptr);
        picture(finish, "finish-none");
        EXPECT_EQ(Next(finish), nullptr);
        EXPECT_EQ(Close(), 0u);
        for (const AirDevice& device : {kFirst, kSecond}) DeleteDeviceRecord(device.Address().c_str());
    }
}

}  // namespace
}  // namespace peerview_test
