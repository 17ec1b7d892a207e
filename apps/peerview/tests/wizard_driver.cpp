/*
 * Finds the wizard's page by its window title, tells its kind from the controls on it, and moves
 * on by tapping its buttons. A tapped page's window is destroyed and another takes its place, so a
 * handle is good for one step and each step returns the next one. Opening and searching are built
 * from these steps, while waiting for results is left to a separate call.
 */
#include "wizard_driver.h"

#include "host_testing/common_controls_driver.h"
#include "host_testing/dialog_driver.h"

namespace peerview_test {

std::u16string AirDevice::Address() const {
    char16_t text[32];
    // The bytes run from the highest to the lowest: nap 0x0001, uap 0x01 and lap 0x000001 give
    // "00.01.01.00.00.01".
    wsprintfW(text, u"%02x.%02x.%02x.%02x.%02x.%02x", (nap >> 8) & 0xFF, nap & 0xFF, uap, (lap >> 16) & 0xFF,
              (lap >> 8) & 0xFF, lap & 0xFF);
    return text;
}

void PeerviewWizardTest::AddToAir(const AirDevice& device) {
    stack_.AddDevice(device.lap, device.uap, device.nap, device.name, device.class_of_device);
}

HWND PeerviewWizardTest::Page() const { return host_testing::FindDialog(kWizardTitle); }

HWND PeerviewWizardTest::WaitForPage(WizardPage kind) const {
    HWND page = nullptr;
    bool shown = host_testing::WaitUntil([&] {
        // The page is looked up afresh on each try, since the one found before may have been
        // replaced meanwhile.
        page = Page();
        return page != nullptr && IsWindowVisible(page) && KindOf(page) == kind;
    });
    return shown ? page : nullptr;
}

// The first three kinds are known by a control of their own. The intro is what remains when the
// Next button does not read "Finish", so an unfamiliar page also counts as the intro.
WizardPage PeerviewWizardTest::KindOf(HWND page) {
    if (page == nullptr) return WizardPage::kNone;
    if (GetDlgItem(page, 1012) != nullptr) return WizardPage::kOptions;
    if (GetDlgItem(page, 1017) != nullptr) return WizardPage::kSearching;
    if (GetDlgItem(page, 1024) != nullptr) return WizardPage::kBrowse;
    return host_testing::ControlText(GetDlgItem(page, kWizNext)) == u"Finish" ? WizardPage::kFinish
                                                                              : WizardPage::kIntro;
}

HWND PeerviewWizardTest::OpenWizard() {
    // Posted, not sent: the message is answered only when the wizard ends, so sending it would
    // block the test.
    PostMessageW(window(), WM_PEERVIEW_NEWDEVICES, 0, 0);
    HWND page = nullptr;
    EXPECT_TRUE(host_testing::WaitUntil([&] { return (page = Page()) != nullptr && IsWindowVisible(page); }));
    return page;
}

namespace {

// The page that follows once the tapped one is gone: a message sent to the
// main window is served by the next page's loop, or by the main loop when
// the wizard ended, so the answer is settled either way.
HWND AfterTap(HWND window, HWND page, int button, const std::function<HWND()>& find) {
    EXPECT_TRUE(host_testing::Click(GetDlgItem(page, button)));
    EXPECT_TRUE(host_testing::WaitUntil([&] { return !IsWindow(page); }));
    SendMessageW(window, WM_NULL, 0, 0);
    return find();
}

}  // namespace

HWND PeerviewWizardTest::Next(HWND page) {
    return AfterTap(window(), page, kWizNext, [this] { return Page(); });
}

HWND PeerviewWizardTest::Back(HWND page) {
    return AfterTap(window(), page, kWizBack, [this] { return Page(); });
}

HWND PeerviewWizardTest::Cancel(HWND page) {
    return AfterTap(window(), page, kWizCancel, [this] { return Page(); });
}

// True also covers a search that ended on the finish page or a page already gone, so a caller that
// needs the list must check the kind itself.
bool PeerviewWizardTest::ResultsShown(HWND page) const {
    return host_testing::WaitUntil([&] {
        // Nothing found: the finish page instead, which may have come
        // before the test looked for the searching page.
        if (!IsWindow(page) || KindOf(page) == WizardPage::kFinish) return true;
        return IsWindowVisible(Results(page)) && IsWindowVisible(GetDlgItem(page, kWizNext));
    });
}

// Returns right after leaving the options, possibly with the search still running; ResultsShown
// does the waiting.
HWND PeerviewWizardTest::SearchWith(const std::u16string& seconds, int filter_button) {
    HWND intro = OpenWizard();
    EXPECT_EQ(KindOf(intro), WizardPage::kIntro);
    HWND options = Next(intro);
    EXPECT_EQ(KindOf(options), WizardPage::kOptions);
    if (!seconds.empty()) {
        // The field starts with a default, so it is emptied before typing.
        SetDlgItemTextW(options, 1012, u"");
        EXPECT_TRUE(host_testing::Type(GetDlgItem(options, 1012), seconds));
    }
    if (filter_button != 0) {
        EXPECT_TRUE(host_testing::SetCheck(GetDlgItem(options, filter_button), BST_CHECKED));
    }
    return Next(options);
}

bool PeerviewWizardTest::FinishOffersBack(HWND page) { return IsWindowEnabled(GetDlgItem(page, kWizBack)) != 0; }

}  // namespace peerview_test
