// The searches and the result page: a phone already bonded, a picker that
// fails or is cancelled, a bond that cannot be tested, another phone that
// is the favourite, and the texts the pages show.
#include "peerstore.h"
#include "phoneguide_rig.h"

namespace {

using namespace phoneguide;
using namespace phoneguide_test;
using host_testing::SheetButton;

class PhoneguideSearch : public ::testing::Test {
protected:
    // The members are constructed before SetUp runs, so the scripted stack already exists when the
    // phone is added to it.
    void SetUp() override { AddPhone(stack, kPhone); }

    // From the welcome page to `page` for `model`, pressing Next.
    void GoTo(PhoneguideRun& run, int model, int page) {
        // Stops on `page` before its own Next is pressed, so the test can still script what that
        // press sets off. For model 3 and kPrepare2 the loop presses twice, by way of kPrepare1;
        // the guard ends it after six presses if the page never comes. A failed ASSERT returns
        // from GoTo only, not from the calling test.
        ASSERT_TRUE(run.Next());
        ASSERT_TRUE(run.ChooseModel(model));
        for (int guard = 0; run.Page() != page && guard < 6; ++guard) ASSERT_TRUE(run.Next());
        ASSERT_EQ(run.Page(), page);
    }

    host_testing::TempDeviceRoot root;
    host_testing::StackScript stack;
    host_testing::QuorlScript quorl;
    host_testing::MessageBoxScript boxes;
};

// The link key is kept before the wizard starts, so the phone counts as bonded once it is picked.
// Model 3 would otherwise go from kPrepare2 to kBonding; here a single Next ends on the result
// page.
TEST_F(PhoneguideSearch, ABondedPhoneGoesStraightToCongratulations) {
    KeepLinkKey(kPhone.linkKey);
    PhoneguideRun run;
    GoTo(run, 3, kPrepare2);
    quorl.Pick(kPhone.address);
    ASSERT_TRUE(run.Next());
    EXPECT_EQ(run.Title(), u"Congratulations!");
    EXPECT_EQ(host_testing::ControlText(run.Item(IDC_RESULT_HEADING)), u"The Wizard has completed successfully.");
    EXPECT_EQ(host_testing::ControlText(run.Item(IDC_RESULT_TEXT)),
              u"Your PDA and Dweln's T39 are now configured for wireless connections with each other.\nTap the "
              u"Finish button to exit the Wizard.");
    // Success is told in the heading and result text controls, and the body control is hidden; the
    // other outcomes put their text in the body.
    EXPECT_FALSE(IsWindowVisible(run.Item(IDC_BODY)));
    EXPECT_FALSE(run.Enabled(SheetButton::kBack));
    EXPECT_TRUE(run.Enabled(SheetButton::kFinish));
    EXPECT_EQ(FavoritePhone(), kPhone.address);
}

// The scripted error 7 must come back in the box's text, and the result page must still follow
// once the box is answered.
TEST_F(PhoneguideSearch, APickerFailureOnTheSecondPreparationPageIsReported) {
    PhoneguideRun run;
    GoTo(run, 2, kPrepare2);
    quorl->FailCall("QrGetDevice", 7, 1);
    ASSERT_TRUE(run.Next());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"PairwellRun Internal Error: QrGetDevice failed with 7");
    EXPECT_EQ(boxes.boxes()[0].caption, u"Pairwell!");
    EXPECT_EQ(boxes.boxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST));
    EXPECT_EQ(run.Title(), u"Unsuccessful!");
    EXPECT_EQ(
        run.Body(),
        u"The Wizard was unsuccessful because an internal software failure occurred.\r\nThe most likely reason is "
        u"that the Wizard has lost his mind. Try resetting your device and trying again.\r\n\r\nTap Back if you "
        u"would like to try again, or tap Finish to exit the Wizard.\r\n");
    EXPECT_TRUE(run.Enabled(SheetButton::kBack));
    // Back returns to the page whose Next began the search. The second attempt finds the phone,
    // and as no link key is kept for it, the route goes on to kBonding.
    ASSERT_TRUE(run.Back());
    EXPECT_EQ(run.Page(), kPrepare2);  // and the search can be tried again
    quorl.Pick(kPhone.address);
    ASSERT_TRUE(run.Next());
    EXPECT_EQ(run.Page(), kBonding);
}

// Model 6 has a single page between selection and result, so two presses of Back lead from the
// result to kSelect. A cancelled search sets no favourite, hence the empty address at the end.
TEST_F(PhoneguideSearch, ACancelledPickerFromThePasskeyPageLeadsBackThere) {
    PhoneguideRun run;
    GoTo(run, 6, kFindPasskey);
    quorl.CancelPicker();
    ASSERT_TRUE(run.Next());
    EXPECT_EQ(run.Title(), u"Unsuccessful!");
    EXPECT_EQ(run.Body(),
              u"The Wizard was unsuccessful because the phone was not found.\r\nThe most likely reasons are that the "
              u"phone is too far away, or it is not turned on.\r\n\r\nTap Back if you would like to try again, or tap "
              u"Finish to exit the Wizard.\r\n");
    EXPECT_TRUE(boxes.boxes().empty());  // only the second preparation page reports the picker
    ASSERT_TRUE(run.Back());
    EXPECT_EQ(run.Page(), kFindPasskey);
    ASSERT_TRUE(run.Back());
    EXPECT_EQ(run.Page(), kSelect);
    EXPECT_EQ(FavoritePhone(), u"");
}

TEST_F(PhoneguideSearch, ABondThatCannotBeTestedShowsNoBoxAndPartialSuccess) {
    PhoneguideRun run;
    GoTo(run, 10, kPasskey);
    quorl.Pick(kPhone.address);
    // The picker succeeds and only the bonding query fails, with 9. The phone therefore counts as
    // found but not bonded, which gives Partial Success instead of Unsuccessful.
    quorl->FailCall("QrGetBondedStatus", 9, 1);
    ASSERT_TRUE(run.Next());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(run.Title(), u"Partial Success!");
    EXPECT_EQ(run.Body(),
              u"Your phone was found, but Bonding failed.\r\nYou may be able to use your phone and try "
              u"bonding-on-the-fly, or you can try Bonding again here.\r\n\r\nTap Back to try Bonding again, or tap "
              u"Finish to exit the Wizard.\r\n");
    // Back offers the bonding the Docomo's own route skipped; it fails over the scripted air.
    ASSERT_TRUE(run.Back());
    // Back does not return to kPasskey, where Next was pressed, but to a page this run has not
    // shown yet. Its body is empty because this model has no text for it.
    EXPECT_EQ(run.Page(), kBonding);
    EXPECT_EQ(run.Body(), u"");
    // The PIN has to be scripted before Next, which starts the bonding that asks for it.
    quorl.Pin(u"1234");
    ASSERT_TRUE(run.Next());
    EXPECT_EQ(run.Title(), u"Partial Success!");
}

// The favourite outlives each run, so the passes build on one another. Pass 0 picks Office Phone,
// which becomes the favourite unasked. IDNO picks the other phone and leaves the favourite alone,
// so IDYES meets the same question again and then replaces it.
TEST_F(PhoneguideSearch, AnotherFavouritePhoneIsReplacedOnlyWhenTheUserSaysSo) {
    AddPhone(stack, kOtherPhone);
    for (int answer : {0, IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        // Destroyed at the end of each pass, which cancels the sheet and waits for the process;
        // the next pass needs that, because a second start beside a running wizard shows no sheet
        // of its own.
        PhoneguideRun run;
        GoTo(run, 6, kFindPasskey);
        quorl.Pick(answer == 0 ? kOtherPhone.address : kPhone.address);
        // An answer is scripted only for the passes that expect a box.
        if (answer != 0) boxes.Answer(answer);
        ASSERT_TRUE(run.Next());
        EXPECT_EQ(run.Page(), kResult);
    }
    auto shown = boxes.boxes();
    // Two boxes also prove that IDNO changed nothing: had it replaced the favourite, the third
    // pass would have had nothing to ask.
    ASSERT_EQ(shown.size(), 2u);  // none for the first favourite
    EXPECT_EQ(shown[0].text,
              u"Office Phone is currently your favorite (default) phone. Would you like to change it to Dweln's T39?");
    EXPECT_EQ(shown[0].caption, u"Favorite Phone");
    EXPECT_EQ(FavoritePhone(), kPhone.address);
}

// Both texts belong to the same page, kPrepare1, and are chosen by the model. The whole body is
// compared, so anything left over from model 0 would fail the second check.
TEST_F(PhoneguideSearch, InstructionPagesRenderTheirMarkUpByAppending) {
    PhoneguideRun run;
    GoTo(run, 0, kPrepare1);
    EXPECT_EQ(run.Body(),
              u"Take this opportunity to give your Bluetooth phone a name.\r\nMost Bluetooth phones come with a "
              u"factory-preset name like \"R520\", \"Motorola Phone\", or something similar.\r\nWe suggest changing "
              u"the name to \"Dweln's R520\", etc.\r\nConsult your phone's instruction manual  if necessary.\r\n");
    // The model can be changed only on the selection page, since ChooseModel looks for the list on
    // the page being shown.
    ASSERT_TRUE(run.Back());
    ASSERT_TRUE(run.ChooseModel(5));
    ASSERT_TRUE(run.Next());
    EXPECT_EQ(run.Body(),
              u"Give your Motorola phone a name that you will recognise:\r\n\r\n1.  Press Menu and choose Settings, "
              u"Connection, Bluetooth Link.\r\n2.  Choose Setup, then Device Name.\r\n3.  Enter a name such as "
              u"\"Dweln's Timeport\" and press OK.\r\n\r\nThen tap Next to continue.\r\n");
}

}  // namespace
