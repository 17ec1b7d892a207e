// Pairguide as a program: one wizard at a time (a second start brings the
// first forward and, for another device type, tells the user), the About box
// from the accelerator's command, and Cancel ending the process with 0.
#include "wizard_rig.h"
#include "wizard_window.h"

namespace {

using namespace pairguide_test;

class PairguideProgram : public ::testing::Test {
protected:
    void SetUp() override { WriteDeviceFile(u"\\windows\\PWG.txt", kTwoPageConfig); }

    // Waits for a started program's end: its exit code.
    static DWORD WaitExit(PROCESS_INFORMATION& started) {
        EXPECT_EQ(WaitForSingleObject(started.hProcess, 10000), WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeProcess(started.hProcess, &code);
        CloseHandle(started.hProcess);
        CloseHandle(started.hThread);
        return code;
    }
    static DWORD Run(const char16_t* commandLine) {
        PROCESS_INFORMATION started = {};
        if (!CreateProcessW(u"Pairguide.exe", commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                            &started))
            return 99;
        return WaitExit(started);
    }

    host_testing::TempDeviceRoot root;
};

TEST_F(PairguideProgram, ASecondStartOnlyActivatesTheRunningWizard) {
    WizardRig rig;
    rig.Start(u"");  // a phone wizard runs
    EXPECT_EQ(Run(u"0 \\windows\\PWG.txt"), 0u);
    EXPECT_EQ(Run(u"1 \\windows\\PWG.txt"), 0u);  // a headset wizard was asked for
    ASSERT_TRUE(rig.boxes.WaitForBoxes(1));
    auto boxes = rig.boxes.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Please finish using Pairwell for Phones before proceeding.");
    EXPECT_EQ(boxes[0].caption, u"Pairwell!");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(rig.Page(), u"PAGE_INTRO");
}

TEST_F(PairguideProgram, RunsUntilCancelledAndShowsItsAboutBox) {
    host_testing::StackScript stack;
    host_testing::QuorlScript quorl;
    host_testing::MessageBoxScript boxes;
    host_testing::DialogScript dialogs;
    bool aboutShown = false;
    dialogs.OnDialog(u"About Quendric", [&](HWND about) {
        aboutShown = host_testing::FindControl(about, u"Quendric Version 1.0") != nullptr;
        host_testing::Click(host_testing::FindControl(about, IDOK));
    });
    PROCESS_INFORMATION started = {};
    ASSERT_TRUE(CreateProcessW(u"Pairguide.exe", u"2 \\windows\\PWG.txt", nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, &started));
    HWND wizard = nullptr;
    ASSERT_TRUE(host_testing::WaitUntil(
        [&] { return (wizard = FindWindowW(wizards::kWizardClass, wizards::kWizardTitle)) != nullptr; }));
    PostMessageW(wizard, WM_COMMAND, MAKEWPARAM(IDM_ABOUT, 1), 0);  // as Ctrl+A gives it
    ASSERT_TRUE(host_testing::WaitUntil([&] { return dialogs.pending_actions() == 0; }));
    boxes.Answer(IDYES);
    PostMessageW(wizard, WM_COMMAND, MAKEWPARAM(IDC_WIZ_CANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(wizard, IDC_WIZ_CANCEL)));
    EXPECT_EQ(WaitExit(started), 0u);
    EXPECT_TRUE(aboutShown);
    EXPECT_EQ(quorl->OpenInits(), 0u);
    EXPECT_EQ(FindWindowW(wizards::kWizardClass, wizards::kWizardTitle), nullptr);
}

}  // namespace
