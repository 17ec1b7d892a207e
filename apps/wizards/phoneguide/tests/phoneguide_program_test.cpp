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
    EXPECT_EQ(SheetShown(), run.sheet());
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
    EXPECT_EQ(SheetShown(), run.sheet());
}

TEST_F(PhoneguideProgram, ClosingTheHiddenWindowClosesTheWizard) {
    PhoneguideRun run;
    ASSERT_TRUE(run.Next());
    HWND hidden = FindWindowW(wizards::kWizardClass, wizards::kWizardTitle);
    ASSERT_NE(hidden, nullptr);
    PostMessageW(hidden, WM_CLOSE, 0, 0);  // as a setup program closes the wizards
    EXPECT_EQ(run.WaitExit(), 0u);
    EXPECT_EQ(quorl->OpenInits(), 0u);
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

// ---- Beside Pairguide, which owns a window of the same class and title and
// sends the same number to it when started a second time ----------------------------

class PhoneguideBesidePairguide : public PhoneguideProgram {
protected:
    void SetUp() override {
        HANDLE file = CreateFileW(u"\\windows\\PWG.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const char config[] =
            "[Devices]\r\nDevice=Acme Phone\r\nStart=FIND\r\nEnd=FIND\r\n[FIND]\r\nNext=PAGE_FINISH\r\n"
            "Back=PAGE_PICK\r\nAction=PAGE_SEARCH\r\n";
        DWORD written = 0;
        WriteFile(file, config, sizeof(config) - 1, &written, nullptr);
        CloseHandle(file);
    }

    static bool StartPairguide(PROCESS_INFORMATION* process) {
        return CreateProcessW(u"Pairguide.exe", u"0 \\windows\\PWG.txt", nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              nullptr, process) != FALSE;
    }
    static DWORD WaitPairguide(PROCESS_INFORMATION& process) {
        DWORD code = 99;
        if (WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        return code;
    }
    // Pairguide's own window (the other "Pairwell!" belongs to Phoneguide).
    static HWND PairguideWindow(DWORD processId) {
        for (HWND hwnd : host_testing::TopLevelWindowsOf(processId))
            if (host_testing::WindowText(hwnd) == wizards::kWizardTitle) return hwnd;
        return nullptr;
    }
};

TEST_F(PhoneguideBesidePairguide, PairguideStartedDuringTheWizardDoesNotStartASecondOne) {
    PhoneguideRun run;
    ASSERT_TRUE(run.Next());
    // Pairguide finds Phoneguide's window, sends it its activation (the
    // number Phoneguide starts with) and ends.
    PROCESS_INFORMATION pairguide = {};
    ASSERT_TRUE(StartPairguide(&pairguide));
    EXPECT_EQ(WaitPairguide(pairguide), 0u);
    ASSERT_TRUE(run.ChooseModel(2));
    ASSERT_TRUE(run.Next());
    EXPECT_EQ(run.Page(), kPrepare1);
    EXPECT_EQ(quorl->OpenInits(), 1u);
    EXPECT_TRUE(boxes.boxes().empty());
    ASSERT_TRUE(run.Press(SheetButton::kCancel));
    EXPECT_EQ(run.WaitExit(), 0u);
    EXPECT_EQ(quorl->OpenInits(), 0u);
}

TEST_F(PhoneguideBesidePairguide, BothWizardsRunAtOnceAndASecondPhoneguideStartTouchesNeither) {
    PROCESS_INFORMATION pairguide = {};
    ASSERT_TRUE(StartPairguide(&pairguide));
    HWND pairguideWindow = nullptr;
    ASSERT_TRUE(host_testing::WaitUntil([&] { return (pairguideWindow = PairguideWindow(pairguide.dwProcessId)); }));
    {
        PhoneguideRun run;
        ASSERT_EQ(run.Page(), kWelcome);
        EXPECT_EQ(RunToEnd(), 0u);  // whichever "Pairwell!" it finds, nothing starts or shows
        ASSERT_TRUE(run.Next());
        EXPECT_EQ(run.Page(), kSelect);
        EXPECT_TRUE(IsWindow(pairguideWindow));
        EXPECT_TRUE(boxes.boxes().empty());
        ASSERT_TRUE(run.Press(SheetButton::kCancel));
        EXPECT_EQ(run.WaitExit(), 0u);
    }
    EXPECT_TRUE(IsWindow(pairguideWindow));
    PostMessageW(pairguideWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitPairguide(pairguide), 0u);
    EXPECT_TRUE(boxes.boxes().empty());
}
