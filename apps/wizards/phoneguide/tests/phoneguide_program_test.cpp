// Phoneguide as a program: one wizard at a time, later start messages left
// alone, and Pairguide running beside it without either taking the other's
// messages for its own.
#include "phoneguide.h"
#include "host_testing/locale_driver.h"
#include "phoneguide_rig.h"
#include "wizard_window.h"

namespace {

using namespace phoneguide;
using namespace phoneguide_test;
using host_testing::SheetButton;

class PhoneguideProgram : public ::testing::Test {
protected:
    host_testing::TempDeviceRoot root;
    host_testing::StackScript stack;
    host_testing::QuorlScript quorl;
    host_testing::MessageBoxScript boxes;
};

TEST_F(PhoneguideProgram, BackOnTheWelcomePageLeavesTheWizardAndReleasesTheMutex) {
    host_testing::ClearDebugOutput();
    PhoneguideRun run;
    EXPECT_TRUE(run.Enabled(SheetButton::kBack));
    EXPECT_TRUE(run.Enabled(SheetButton::kNext));
    ASSERT_TRUE(run.Back());
    EXPECT_EQ(run.WaitExit(), 0u);
    EXPECT_NE(host_testing::DebugOutput().find(u"Releaseing Mutex\r\n"), std::u16string::npos);
    EXPECT_EQ(quorl->OpenInits(), 0u);
    EXPECT_EQ(FindWindowW(wizards::kWizardClass, wizards::kWizardTitle), nullptr);
    // The mutex is free again: a new start shows the wizard.
    PhoneguideRun again;
    EXPECT_EQ(again.Page(), kWelcome);
}

TEST_F(PhoneguideProgram, ASecondStartOnlyBringsTheFirstForward) {
    PhoneguideRun run;
    ASSERT_TRUE(run.Next());
    EXPECT_EQ(RunToEnd(), 0u);
    EXPECT_EQ(run.Page(), kSelect);
    EXPECT_EQ(host_testing::FindDialog(u"Pairwell!"), run.sheet());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(PhoneguideProgram, AFurtherStartMessageIsIgnored) {
    PhoneguideRun run;
    ASSERT_TRUE(run.Next());
    HWND hidden = FindWindowW(wizards::kWizardClass, wizards::kWizardTitle);
    ASSERT_NE(hidden, nullptr);
    PostMessageW(hidden, WM_PHONEGUIDE_START, 0, 0);
    PostMessageW(hidden, WM_PHONEGUIDE_ACTIVATE, 0, 0);
    ASSERT_TRUE(run.Next());  // the sheet's thread has served the posted messages by now
    EXPECT_EQ(run.Page(), kPrepare1);
    EXPECT_EQ(quorl->OpenInits(), 1u);  // one wizard, one Quorl
    EXPECT_EQ(host_testing::FindDialog(u"Pairwell!"), run.sheet());
}

TEST_F(PhoneguideProgram, NoBluetoothShowsItsBoxAndEnds) {
    quorl->FailCall("QuorlInit", 5, 1);
    EXPECT_EQ(RunToEnd(), 0u);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"Unable to initialize Bluetooth.");
    EXPECT_EQ(boxes.boxes()[0].caption, u"Pairwell!");
    EXPECT_EQ(boxes.boxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONSTOP | MB_TOPMOST));
}

}  // namespace
