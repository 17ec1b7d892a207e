// Pairguide's window driven as a user drives it: through every page and
// back, the search and bond actions with their failure pages, the favourite
// question, the body's scroll bar, Cancel, configuration errors and a failed
// start of the stack library.
#include <cstring>

#include "peerview_messages.h"
#include "host_testing/screen_driver.h"
#include "host_testing/stand_in_windows.h"
#include "peerstore.h"
#include "quorl.h"
#include "wizard_rig.h"

namespace {

using namespace pairguide_test;
using pairguide::Wizard;

constexpr DWORD kSerialClass = 0x000500;  // peripheral
// The dotted form of the parts given to AddDevice: 0x00AE, 0x48 and 0x000001 become
// 00.AE.48.00.00.01.
const char16_t kAcme[] = u"00.AE.48.00.00.01";
const char16_t kOther[] = u"00.AE.48.00.00.02";

class PairguideNavigation : public ::testing::Test {
protected:
    // Runs before any wizard is started, so a test may still overwrite the file or add a link key
    // before its own Start.
    void SetUp() override {
        rig.stack().AddDevice(0x000001, 0x48, 0x00AE, u"Acme Serial", kSerialClass, {1});
        rig.stack().AddDevice(0x000002, 0x48, 0x00AE, u"Other Serial", kSerialClass, {1});
        WriteDeviceFile(u"\\windows\\PWG.txt", kTwoPageConfig);
    }
    // The leading 3 selects the serial device type, which decides the words in the page texts and
    // which favourite is used.
    void StartSerialWizard() { rig.Start(u"3 \\windows\\PWG.txt"); }
    bool BackEnabled() { return IsWindowEnabled(rig.Control(IDC_WIZ_BACK)) != FALSE; }
    std::u16string NextLabel() { return host_testing::WindowText(rig.Control(IDC_WIZ_NEXT)); }
    // Through the welcome and device-choice pages to the search page.
    void ToSearchPage() {
        // A failed ASSERT returns from this helper only; the calling test carries on after it.
        ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
        ASSERT_EQ(rig.Page(), u"PAGE_PICK");
        ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
        ASSERT_EQ(rig.Page(), u"SEARCH");
    }

    // A chain of one page, `page`, with `action` and the success page after
    // it; the wizard is taken to that page.
    void StartOnOnePage(const std::string& page, const std::string& action) {
        // Start and End name the same page, so the chain is that page alone. For "S" and
        // "PAGE_SEARCH" the file holds [S] with Next=PAGE_FINISH, Back=PAGE_PICK and
        // Action=PAGE_SEARCH.
        WriteDeviceFile(u"\\windows\\PWG.txt", "[Devices]\rDevice=D\rStart=" + page + "\rEnd=" + page + "\r[" + page +
                                                   "]\rNext=PAGE_FINISH\rBack=PAGE_PICK\rAction=" + action + "\r");
        StartSerialWizard();
        // The first press leaves the welcome page, the second the device choice, where the
        // configured chain begins.
        ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
        ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
        // Widens the name character by character, which is right for plain ASCII page names only.
        ASSERT_EQ(rig.Page(), std::u16string(page.begin(), page.end()));
    }

    // Declared before rig, so it exists before the rig is built and is destroyed after it.
    host_testing::TempDeviceRoot root;
    WizardRig rig;
};

TEST_F(PairguideNavigation, EveryPageForwardAndBackWithTheButtonStates) {
    StartSerialWizard();
    EXPECT_EQ(rig.Page(), u"PAGE_INTRO");
    EXPECT_FALSE(BackEnabled());
    EXPECT_EQ(NextLabel(), u"&Next >");
    EXPECT_EQ(host_testing::WindowText(rig.Control(IDC_WIZ_BACK)), u"< &Back");
    // A press on the disabled button must be reported as not done.
    EXPECT_FALSE(rig.Press(IDC_WIZ_BACK));

    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    EXPECT_EQ(rig.Page(), u"PAGE_PICK");
    // The handle is fetched once and used on later pages too: the list is hidden and shown again,
    // not made anew.
    HWND devices = rig.Control(IDC_DEVICE_LIST);
    ASSERT_NE(devices, nullptr);
    EXPECT_TRUE(IsWindowVisible(devices));
    EXPECT_EQ(host_testing::Items(devices), (std::vector<std::u16string>{u"Acme Serial", u"Zeta Link"}));
    // The first device is selected from the start, so Next works without a choice.
    EXPECT_EQ(host_testing::Selection(devices), 0);
    EXPECT_TRUE(BackEnabled());
    ASSERT_TRUE(rig.Press(IDC_WIZ_BACK));  // back to the welcome page, and on again: the choice is kept
    EXPECT_EQ(rig.Page(), u"PAGE_INTRO");
    EXPECT_FALSE(IsWindowVisible(devices));
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    ASSERT_TRUE(host_testing::Choose(devices, u"Zeta Link"));

    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    EXPECT_EQ(rig.Page(), u"SEARCH");
    EXPECT_FALSE(IsWindowVisible(devices));
    // The body's markup arrives as plain text: list items are numbered and each break is a
    // carriage return and line feed.
    EXPECT_EQ(
        rig.EditText(),
        u"Turn the device on and make it discoverable.\r\n\r\nThen tap Next:\r\n\r\n1.  the Wizard searches\r\n2.  "
        u"you choose your device\r\n3.  it becomes your favorite");
    // Entry 0 is the device choice, so entry 1 is the first page from the file.
    EXPECT_EQ(rig.Read([](Wizard& w) { return std::u16string(w.pageTable().entries[1].name); }), u"SEARCH");

    // The picker's answer has to be set first, because the search runs as part of the press.
    rig.quorl.Pick(kAcme);
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));  // found, not bonded: on to the bond page
    EXPECT_EQ(rig.Page(), u"BOND");
    EXPECT_EQ(rig.quorl->Pickers().at(0).prompt, u"serial device");
    EXPECT_EQ(rig.EditText(), u"Tap Next and enter the same passkey on both devices.");

    rig.quorl.Pin(u"0000");
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));  // no air to bond over: the bond fails
    EXPECT_EQ(rig.Page(), u"PAGE_FAILURE");
    // The failure page has nothing after it, so its Next button becomes Finish while Back stays
    // usable.
    EXPECT_EQ(NextLabel(), u"Finish");
    EXPECT_EQ(rig.EditText(),
              u"Your serial device was found, but Bonding failed.\r\n\r\nYou may be able to use your serial device "
              u"and try Bonding on-the-fly, or you can try Bonding again here.\r\n\r\nTap Back to try Bonding again, "
              u"or tap Finish to exit the Wizard.");

    // The failure page returns to BOND, the end of the chain, and from there each page follows its
    // own Back down to the welcome page.
    for (const char16_t* page : {u"BOND", u"SEARCH", u"PAGE_PICK", u"PAGE_INTRO"}) {
        ASSERT_TRUE(rig.Press(IDC_WIZ_BACK));
        EXPECT_EQ(rig.Page(), page);
    }
    // The first favourite is set without a question and the failed bond is told on its page, so no
    // box appears.
    EXPECT_TRUE(rig.boxes.boxes().empty());
}

TEST_F(PairguideNavigation, AnAlreadyBondedDeviceJumpsToTheSuccessPageAndFinishCloses) {
    // The same address as kAcme, written without dots. The key has to be there before the search,
    // which asks whether the picked device is bonded.
    KeepLinkKey(u"00AE48000001");
    StartSerialWizard();
    ToSearchPage();
    rig.quorl.Pick(kAcme);
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    // The configured Next of SEARCH is BOND; the existing bond overrides it and skips that page.
    EXPECT_EQ(rig.Page(), u"PAGE_FINISH");
    EXPECT_FALSE(BackEnabled());
    EXPECT_EQ(NextLabel(), u"Finish");
    // The search keeps the picked device after its page has been left.
    EXPECT_EQ(rig.Read([](Wizard& w) { return std::u16string(w.search().device().szName); }), u"Acme Serial");
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    EXPECT_TRUE(rig.WaitClosed());
}

TEST_F(PairguideNavigation, ACancelledPickerLeadsToUnsuccessfulAndBackRetriesTheSearch) {
    StartSerialWizard();
    ToSearchPage();
    // A cancelled picker counts as a device not found, while a picker that returns an error,
    // further down, gets the text about an internal failure.
    rig.quorl.CancelPicker();
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    EXPECT_EQ(rig.Page(), u"PAGE_FAILURE");
    EXPECT_EQ(rig.EditText(),
              u"The Wizard was unsuccessful because the serial device was not found.\r\n\r\nThe most likely reasons "
              u"are that the serial device is too far away, or it is not turned on.\r\n\r\nTap Back if you would like "
              u"to try again, or tap Finish to exit the Wizard.");
    ASSERT_TRUE(rig.Press(IDC_WIZ_BACK));
    EXPECT_EQ(rig.Page(), u"SEARCH");

    // Back has returned to the search page, so this press runs the search a second time in the
    // same wizard.
    rig.quorl->FailCall("QrGetDevice", 7, 1);  // the picker itself fails
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    EXPECT_EQ(rig.Page(), u"PAGE_FAILURE");
    EXPECT_NE(rig.EditText().find(u"an internal software failure occurred"), std::u16string::npos);
}

TEST_F(PairguideNavigation, AFailedBondedTestShowsItsBoxAndThePartialSuccessPage) {
    StartSerialWizard();
    ToSearchPage();
    rig.quorl.Pick(kAcme);
    // The device is picked before this call fails. The wizard therefore shows a box, does not go
    // on to BOND, and words the failure page as found but not bonded.
    rig.quorl->FailCall("QrGetBondedStatus", 9, 1);
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    EXPECT_EQ(rig.Page(), u"PAGE_FAILURE");
    ASSERT_EQ(rig.boxes.boxes().size(), 1u);
    EXPECT_EQ(rig.boxes.boxes()[0].text, u"QrGetBondedStatus() failed.");
    EXPECT_EQ(rig.boxes.boxes()[0].caption, u"Pairwell!");
    EXPECT_NE(rig.EditText().find(u"Your serial device was found"), std::u16string::npos);
}

// A chain that starts with bonding has nothing picked: its failure page
// shows the blank reason and cause (the cause's one space is dropped as a
// space right after a tag).
TEST_F(PairguideNavigation, AFailurePageBeforeAnySearchShowsBlankTexts) {
    StartOnOnePage("B", "PAGE_BOND");
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    EXPECT_EQ(rig.Page(), u"PAGE_FAILURE");
    EXPECT_EQ(rig.EditText(),
              u"The Wizard was unsuccessful because  .\r\n\r\n\r\n\r\nTap Back if you would like to try again, or "
              u"tap Finish to exit the Wizard.");
    // The chain has one page, so its end, to which the failure page leads back, is the bond page
    // itself.
    ASSERT_TRUE(rig.Press(IDC_WIZ_BACK));
    EXPECT_EQ(rig.Page(), u"B");
}

// A search page that leads to the success page but finds no bond goes to
// the failure page, whose Back is still the chain's end.
TEST_F(PairguideNavigation, ASearchBeforeTheSuccessPageWithoutABondFails) {
    StartOnOnePage("S", "PAGE_SEARCH");
    // This device has no link key. In the two-page chain that leads on to BOND; here Next is
    // PAGE_FINISH, which may be reached only with a bond.
    rig.quorl.Pick(kAcme);
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    EXPECT_EQ(rig.Page(), u"PAGE_FAILURE");
    EXPECT_EQ(rig.Read([](Wizard& w) { return w.backPage(); }), u"S");
    EXPECT_NE(rig.EditText().find(u"Your serial device was found, but Bonding failed."), std::u16string::npos);
}

// The favourite: the first pick becomes it without a question; another
// device asks, Yes changes it and tells the device window both addresses,
// No keeps it and tells nothing; picking the favourite again asks nothing.
TEST_F(PairguideNavigation, TheFavouriteIsSetAskedForAndTold) {
    // Has to exist before the first pick, or the first of the two messages counted below would
    // find no window.
    auto deviceWindow = host_testing::StandInWindow::DeviceWindow();
    StartSerialWizard();
    ToSearchPage();
    rig.quorl.Pick(kAcme);
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    WCHAR favorite[PEERSTORE_ADDRESS_CHARS] = {}, name[PEERSTORE_NAME_CHARS] = {};
    // A result of 1 means that a favourite is stored; the address and name are then in the
    // buffers.
    ASSERT_EQ(GetFavoriteDevice(FAVORITE_COM, favorite, name), 1);
    EXPECT_EQ(std::u16string(favorite), kAcme);
    EXPECT_EQ(std::u16string(name), u"Acme Serial");
    ASSERT_TRUE(deviceWindow->WaitFor(WM_COPYDATA, 1));

    // Steps back from BOND to SEARCH, picks again and goes on. An answer of 0 queues none, for
    // picks that must not ask. A failed ASSERT leaves the lambda only, not the test.
    auto retry = [&](const char16_t* address, int answer) {
        ASSERT_TRUE(rig.Press(IDC_WIZ_BACK));
        ASSERT_EQ(rig.Page(), u"SEARCH");
        rig.quorl.Pick(address);
        if (answer != 0) rig.boxes.Answer(answer);
        ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    };
    // No keeps the stored favourite, yet the wizard still goes on to BOND with the device picked,
    // which the next retry relies on when it presses Back.
    retry(kOther, IDNO);
    ASSERT_EQ(rig.boxes.boxes().size(), 1u);
    EXPECT_EQ(rig.boxes.boxes()[0].text,
              u"Acme Serial is currently your favorite (default) serial device. Would you like to change it to Other "
              u"Serial?");
    EXPECT_EQ(rig.boxes.boxes()[0].caption, u"Favorite Serial Device");
    EXPECT_EQ(rig.boxes.boxes()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_TOPMOST));
    GetFavoriteDevice(FAVORITE_COM, favorite, name);
    EXPECT_EQ(std::u16string(favorite), kAcme);

    retry(kOther, IDYES);
    GetFavoriteDevice(FAVORITE_COM, favorite, name);
    EXPECT_EQ(std::u16string(favorite), kOther);
    // The count covers the whole test: one message for the first pick, none after No, and one
    // after Yes.
    ASSERT_TRUE(deviceWindow->WaitFor(WM_COPYDATA, 2));
    auto told = deviceWindow->ReceivedOf(WM_COPYDATA);
    ASSERT_EQ(told.size(), 2u);
    for (const auto& message : told) {
        EXPECT_EQ(message.copyDataCode, 0u);
        // Checked before the copies below, which read a whole structure from each payload.
        ASSERT_EQ(message.payload.size(), sizeof(FavoriteChangedData));
        // By the WM_COPYDATA convention wParam carries the sender's window, here the wizard's.
        EXPECT_EQ(reinterpret_cast<HWND>(message.wParam), rig.hwnd());
    }
    // Only expected starts zeroed; the other two are filled completely by the copies that follow.
    FavoriteChangedData first, second, expected = {};
    std::memcpy(&first, told[0].payload.data(), sizeof(first));
    std::memcpy(&second, told[1].payload.data(), sizeof(second));
    // The size includes the terminator: 18 characters of two bytes, 36 bytes. PreviousAddress
    // stays zero because there was no favourite before.
    std::memcpy(expected.NewAddress, kAcme, sizeof(kAcme));
    EXPECT_EQ(std::memcmp(&first, &expected, sizeof(expected)), 0);  // every other byte zero
    // Both addresses have the same length, so nothing of the first is left in the field.
    std::memcpy(expected.NewAddress, kOther, sizeof(kOther));
    std::memcpy(expected.PreviousAddress, kAcme, sizeof(kAcme));
    EXPECT_EQ(std::memcmp(&second, &expected, sizeof(expected)), 0);

    retry(kOther, 0);  // the favourite itself: no question, nothing told
    EXPECT_EQ(rig.boxes.boxes().size(), 2u);
    EXPECT_EQ(deviceWindow->ReceivedOf(WM_COPYDATA).size(), 2u);
    EXPECT_EQ(rig.Page(), u"BOND");
}

// A body that fits shows no scroll bar; one line more shows it with a range
// of one line, and the lines move by one.
TEST_F(PairguideNavigation, TheScrollBarShowsForABodyOneLineTooLong) {
    // Set before the wizard starts, because the number of lines that fit depends on the window's
    // size; it stays in force for both runs.
    host_testing::ScopedScreen screen(240, 320);
    StartSerialWizard();
    ToSearchPage();
    HWND bar = rig.Control(IDC_BODY_SCROLL);
    EXPECT_FALSE(IsWindowVisible(bar));
    RECT area = rig.Read([](Wizard& w) { return w.bodyArea(); });
    const int lineHeight = rig.Read([](Wizard& w) { return w.lineHeight(); });
    RECT client;
    GetClientRect(rig.hwnd(), &client);
    EXPECT_LT(area.bottom, client.bottom - 35);  // cut to the measured body
    const int visible = (client.bottom - 67) / lineHeight;
    // The first wizard has to be gone before the changed file is written and the same rig is
    // started again.
    rig.Stop();

    std::string config = kTwoPageConfig, items = "HTML=<OL>";
    for (int i = 0; i <= visible; ++i) items += "<LI>line";  // one line more than the area holds
    size_t html = config.find("HTML=<p>Turn");
    // Replaces the body from its key up to, but not including, the line end, so the following line
    // of the file stays separate. All items sit on one line because the reader takes a body from a
    // single line.
    config.replace(html, config.find("\r\n", html) - html, items + "</OL>");
    WriteDeviceFile(u"\\windows\\PWG.txt", config);
    StartSerialWizard();
    ToSearchPage();
    // The second run has a new window, so the earlier handle no longer applies.
    bar = rig.Control(IDC_BODY_SCROLL);
    EXPECT_TRUE(IsWindowVisible(bar));
    // GetScrollInfo needs the structure's size filled in beforehand, and SIF_ALL asks for every
    // field.
    SCROLLINFO info = {sizeof(SCROLLINFO), SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 1);
    // The last position is nMax - nPage + 1, here 1 - 1 + 1 = 1, which is exactly the one line
    // that does not fit.
    EXPECT_EQ(info.nPage, 1u);
    ASSERT_TRUE(host_testing::Scroll(bar, SB_LINEDOWN));
    EXPECT_EQ(rig.Read([](Wizard& w) { return w.scrollPosition(); }), 1);
    // Already at the last position, a page down must not move any further.
    ASSERT_TRUE(host_testing::Scroll(bar, SB_PAGEDOWN));
    EXPECT_EQ(rig.Read([](Wizard& w) { return w.scrollPosition(); }), 1);
    ASSERT_TRUE(host_testing::Scroll(bar, SB_THUMBTRACK, 0));
    EXPECT_EQ(rig.Read([](Wizard& w) { return w.scrollPosition(); }), 0);
    // The bar belongs to the page's body and has to go when a page that does not need it is shown.
    ASSERT_TRUE(rig.Press(IDC_WIZ_BACK));
    EXPECT_FALSE(IsWindowVisible(bar));
}

TEST_F(PairguideNavigation, CancelAsksAndClosesOnlyOnYes) {
    StartSerialWizard();
    rig.boxes.Answer(IDNO);
    ASSERT_TRUE(rig.Press(IDC_WIZ_CANCEL));
    // Lets any posted close take effect first; without it the window could seem alive merely
    // because the message was still waiting.
    host_testing::PumpUntilIdle();
    EXPECT_TRUE(rig.Alive());
    rig.boxes.Answer(IDYES);
    ASSERT_TRUE(rig.Press(IDC_WIZ_CANCEL));
    EXPECT_TRUE(rig.WaitClosed());
    ASSERT_EQ(rig.boxes.boxes().size(), 2u);
    EXPECT_EQ(rig.boxes.boxes()[0].text, u"Confirm - exit the Pairwell Wizard?");
    EXPECT_EQ(rig.boxes.boxes()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
}

TEST_F(PairguideNavigation, AMissingFileLeavesTheListEmptyAndGoingOnCloses) {
    // The file is looked for at the start: its box appears before any button is pressed, and the
    // wizard stays open.
    rig.Start(u"0 \\nofile.txt");
    ASSERT_EQ(rig.boxes.boxes().size(), 1u);
    EXPECT_EQ(rig.boxes.boxes()[0].text, u"Unable to locate configuration file \\nofile.txt.");
    EXPECT_EQ(rig.boxes.boxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    EXPECT_TRUE(host_testing::Items(rig.Control(IDC_DEVICE_LIST)).empty());
    // Without a file there are no lines, so building the page table fails on the [Devices] section
    // and the wizard closes after a second box.
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    EXPECT_TRUE(rig.WaitClosed());
    ASSERT_EQ(rig.boxes.boxes().size(), 2u);
    EXPECT_EQ(rig.boxes.boxes()[1].text, u"Unable to find section: [Devices]. The configuration file may be corrupt.");
}

TEST_F(PairguideNavigation, AnOverLongPathIsNeverOpened) {
    // The file does exist, so the box can only come from the path's length: 20 characters do not
    // fit. The message still shows the path in full.
    WriteDeviceFile(u"\\a_path_of_twenty_ch", kTwoPageConfig);
    rig.Start(u"0 \\a_path_of_twenty_ch");
    ASSERT_EQ(rig.boxes.boxes().size(), 1u);
    EXPECT_EQ(rig.boxes.boxes()[0].text, u"Unable to locate configuration file \\a_path_of_twenty_ch.");
}

TEST_F(PairguideNavigation, AConfigurationErrorClosesTheWizardAfterItsBox) {
    WriteDeviceFile(u"\\windows\\PWG.txt",
                    "[Devices]\rDevice=D\rStart=A\rEnd=A\r[A]\rBack=PAGE_PICK\rNext=PAGE_FINISH\r");
    // An empty command line falls back to \windows\PWG.txt, the file just written.
    rig.Start(u"");
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    // The chain is built when the device choice is left, so a faulty page section goes unnoticed
    // until this press.
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    EXPECT_TRUE(rig.WaitClosed());
    ASSERT_EQ(rig.boxes.boxes().size(), 1u);
    EXPECT_EQ(rig.boxes.boxes()[0].text,
              u"Unable to find Next entry for screen: [A]. The configuration file may be corrupt.");
}

TEST_F(PairguideNavigation, AStackLibraryThatDoesNotStartEndsTheProgram) {
    // Has to be arranged before Start, as the wizard starts the library while it opens.
    rig.quorl->FailCall("QuorlInit", 5, 1);
    rig.Start(u"");
    EXPECT_TRUE(rig.WaitClosed());
    ASSERT_EQ(rig.boxes.boxes().size(), 1u);
    EXPECT_EQ(rig.boxes.boxes()[0].text, u"Unable to initialize Bluetooth.");
    EXPECT_EQ(rig.boxes.boxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST));
    // The failed start took no hold and the wizard must not release one, so the count stays at
    // zero.
    EXPECT_EQ(rig.quorl->OpenInits(), 0u);
}

// The wizard lets go of the stack library only if it got hold of it: a
// failed start leaves another holder in this process its hold.
TEST_F(PairguideNavigation, AFailedStartLeavesAnotherHoldOnTheStackLibrary) {
    ASSERT_EQ(QuorlInit(), 0u);
    // Comes after the test's own QuorlInit, so that the failure strikes the wizard's call and not
    // that one.
    rig.quorl->FailCall("QuorlInit", 5, 1);
    rig.Start(u"");
    EXPECT_TRUE(rig.WaitClosed());
    // Still the test's own hold; a release by the wizard would have brought it down to 0.
    EXPECT_EQ(rig.quorl->OpenInits(), 1u);
    // Gives back the hold taken at the top of the test.
    QuorlDeinit();
}

}  // namespace
