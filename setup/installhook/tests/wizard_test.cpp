// The setup wizard as the user meets it during installation: its screens
// at each screen profile (pictures in <build>/pictures/installhook/), the
// name, the infrared choice and the ports chosen on its pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_testing/device_rig.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/dialog_layout.h"
#include "host_testing/gdi.h"
#include "host_testing/picture_checks.h"
#include "host_testing/screen_driver.h"
#include "host_testing/window_driver.h"
#include "installhook_ids.h"
#include "installhook_test_support.h"

namespace installhook_test {
namespace {

using host_testing::FindControl;
using host_testing::RegistryDword;
using host_testing::RegistryString;
using host_testing::SetupOutcome;

// The script picks its action by the page's title, and the last test searches the recorded events
// for one, so these must match the captions exactly.
constexpr char16_t kNamePage[] = u"Give your PDA a name";
constexpr char16_t kIrdaPage[] = u"Disable IrDA?";
constexpr char16_t kPortsPage[] = u"Choose your ports";

class InstallhookWizard : public InstallhookTest {
protected:
    // `free` COM port numbers left by the loaded drivers; both IrDA drivers on.
    static void Prepare(int free) {
        // Drivers left by an earlier pass would take numbers of their own and make the free count
        // too low.
        host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, u"Drivers\\Active");
        // With 3 free, five keys "a" to "e" are written, holding COM1: to COM5:. One character is
        // enough for each number, as n stays below 8 for a count that is not negative.
        for (int n = 0; n < 8 - free; ++n)
            ASSERT_TRUE(host_testing::SetRegistryString(HKEY_LOCAL_MACHINE,
                                                        u"Drivers\\Active\\" + std::u16string(1, u'a' + n), u"Name",
                                                        u"COM" + std::u16string(1, u'1' + n) + u":"));
        // Needed on every call, because a previous pass through the wizard may have left the
        // drivers marked.
        WriteIrdaKeys();
    }
    // Next on the welcome screen, the pages answered by the test's script,
    // Finish on the finish screen.
    static SetupOutcome InstallThroughTheWizard() {
        // The test's dialog script must be set up before this is called, since the pages open as
        // soon as Next is pressed on the welcome screen.
        InstallerRun run(true);
        HWND wizard = run.WaitForWizard();
        // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(wizard, nullptr);
        EXPECT_TRUE(PressWizardButton(wizard, IDC_WIZARD_NEXT));
        // Next and Finish share one control ID, so the second press has to wait until the finish
        // screen is up.
        EXPECT_TRUE(WaitForFinishScreen(wizard));
        EXPECT_TRUE(PressWizardButton(wizard, IDC_WIZARD_NEXT));
        return run.Wait();
    }
    // A value that was not written shows as 9, which matches neither an enabled nor a disabled
    // port in the expected strings.
    static std::string Flags() {
        std::string flags;
        for (const char16_t* value : {u"PhoneEnabled", u"LapEnabled", u"DesktopEnabled", u"PrinterEnabled",
                                      u"FaxEnabled", u"ComEnabled", u"Com2Enabled"})
            flags += static_cast<char>('0' + RegistryDword(HKEY_LOCAL_MACHINE, kNodewardKey, value).value_or(9));
        return flags;
    }
};

TEST_F(InstallhookWizard, EveryProfileShowsEachScreen) {
    host_testing::MessageBoxScript boxes;
    // The handheld's screens, and the VGA screens at 96 dots per inch and the
    // square one at 192.
    for (const host_testing::ScreenProfile& profile :
         host_testing::HandheldScreensAnd({{480, 640, 96}, {640, 480, 96}, {480, 480, 192}})) {
        SCOPED_TRACE(host_testing::ProfileName(profile));
        // Set before the installer starts, so that the wizard and its pages are created at this
        // profile.
        host_testing::ScopedScreen screen(profile);
        Prepare(3);  // 3 free and 2 IrDA drivers: every page is needed
        host_testing::DialogScript script;
        for (const auto& [title, name] : {std::pair{kNamePage, "name"}, {kIrdaPage, "irda"}, {kPortsPage, "ports"}}) {
            // The name is copied into the action because the pages open after this inner loop has
            // ended. The profile can be held by reference, as it outlives the run.
            script.OnDialog(title, [&, name = std::string(name)](HWND page) {
                EXPECT_EQ(host_testing::PictureFaults(page, "installhook", name, profile,
                                                      host_testing::Placement::kAboveInputPanelBand),
                          std::vector<std::string>{})
                    << name;
                // Comes after the picture check, since pressing Next leaves the page.
                EXPECT_TRUE(host_testing::Click(FindControl(page, IDC_WIZARD_NEXT)));
            });
        }
        InstallerRun run(true);
        HWND wizard = run.WaitForWizard();
        ASSERT_NE(wizard, nullptr);
        // Compared with an empty list instead of testing for emptiness, so that a failure prints
        // which controls are out of sight.
        EXPECT_EQ(host_testing::ControlsOutOfSight(wizard), std::vector<std::string>{});
        EXPECT_EQ(host_testing::PictureFaults(wizard, "installhook", "welcome", profile), std::vector<std::string>{});
        EXPECT_TRUE(PressWizardButton(wizard, IDC_WIZARD_NEXT));
        ASSERT_TRUE(WaitForFinishScreen(wizard));
        EXPECT_EQ(host_testing::PictureFaults(wizard, "installhook", "finish", profile), std::vector<std::string>{});
        EXPECT_TRUE(PressWizardButton(wizard, IDC_WIZARD_NEXT));
        EXPECT_EQ(run.Wait(), SetupOutcome::kInstalled);
        // Nothing pending means that each of the three scripted pages really appeared.
        EXPECT_EQ(script.pending_actions(), 0u);
    }
}

TEST_F(InstallhookWizard, TheNameTheInfraredChoiceAndTheChosenPortsAreWritten) {
    Prepare(3);
    host_testing::MessageBoxScript boxes;
    host_testing::DialogScript script;
    script.OnDialog(kNamePage, [](HWND page) {
        HWND edit = FindControl(page, IDC_DEVICE_NAME);
        // The page offers the default name, the one the setup falls back on when no stored name is
        // found.
        EXPECT_EQ(host_testing::ControlText(edit), u"Norvane Bluetooth Enabled PDA");
        SetWindowTextW(edit, u"Tobrin's Pocket PC");
        EXPECT_TRUE(host_testing::Click(FindControl(page, IDC_WIZARD_NEXT)));
    });
    script.OnDialog(kIrdaPage, [](HWND page) {
        // Three is the count before any infrared driver is switched off; the two they would free
        // are not included yet.
        EXPECT_EQ(host_testing::ControlText(FindControl(page, IDC_FREE_PORTS)),
                  u"Your PDA has 3 COM ports free. The preferred number of free ports is 6 or more. You can still use "
                  u"all of the Bluetooth features with fewer ports.");
        // The box is ticked when the page opens, so pressing Next alone switches the drivers off.
        EXPECT_EQ(host_testing::CheckState(FindControl(page, IDC_DISABLE_IRDA)), static_cast<UINT>(BST_CHECKED));
        EXPECT_TRUE(host_testing::Click(FindControl(page, IDC_WIZARD_NEXT)));
    });
    script.OnDialog(kPortsPage, [](HWND page) {
        // 3 free and 2 from the infrared drivers: five, in the offered order.
        EXPECT_EQ(host_testing::ControlText(FindControl(page, IDC_FREE_PORTS)),
                  u"Choose the 5 ports and services that you plan to use the most frequently.");
        for (int id : {IDC_PORT_PHONE, IDC_PORT_PRINTER, IDC_PORT_DESKTOP, IDC_PORT_FAX, IDC_PORT_LAP})
            EXPECT_EQ(host_testing::CheckState(FindControl(page, id)), static_cast<UINT>(BST_CHECKED)) << id;
        // A sixth is refused; one given up makes room for another.
        EXPECT_TRUE(host_testing::Click(FindControl(page, IDC_PORT_COM)));
        // The refused click also raises a message box, which is looked for among the recorded
        // boxes at the end.
        EXPECT_EQ(host_testing::CheckState(FindControl(page, IDC_PORT_COM)), static_cast<UINT>(BST_UNCHECKED));
        // Giving up Fax brings the count down to four, so COM2 can become the fifth. Phone, LAP,
        // Desktop, Printer and COM2 remain, which reads as 1111001.
        EXPECT_TRUE(host_testing::Click(FindControl(page, IDC_PORT_FAX)));
        EXPECT_TRUE(host_testing::Click(FindControl(page, IDC_PORT_COM2)));
        EXPECT_TRUE(host_testing::Click(FindControl(page, IDC_WIZARD_NEXT)));
    });
    EXPECT_EQ(InstallThroughTheWizard(), SetupOutcome::kInstalled);
    EXPECT_EQ(script.pending_actions(), 0u);
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kNodewardKey, u"DeviceName"), u"Tobrin's Pocket PC");
    //          Phone LAP Desktop Printer Fax COM COM2
    EXPECT_EQ(Flags(), "1111001");
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kIrdaKey, u"Dll"), u"NRVNxirdastk.dll");
    // Searches all the boxes, because others can appear during the same installation and the
    // position of this one is not fixed.
    bool refused = false;
    for (const auto& box : boxes.boxes())
        refused |= box.text == u"You must deselect one of the other ports before you can select this one.";
    EXPECT_TRUE(refused);
}

TEST_F(InstallhookWizard, AnEmptyNameComesBackAndCancelOnAPageStillAppliesTheDefaults) {
    // Four free and two infrared drivers make six, enough for the default ports once the drivers
    // are off.
    Prepare(4);
    // Differs from the built-in default, so the second visit shows where the replacement for the
    // emptied name came from.
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, u"Ident", u"Name", u"Platform Name");
    host_testing::MessageBoxScript boxes;
    host_testing::DialogScript script;
    // The name page is scripted twice because it is visited twice: Next with an empty name leads
    // to the infrared page, Back returns, and the second action sees the name put in place of the
    // empty one.
    script.OnDialog(kNamePage, [](HWND page) {
        SetWindowTextW(FindControl(page, IDC_DEVICE_NAME), u"");
        EXPECT_TRUE(host_testing::Click(FindControl(page, IDC_WIZARD_NEXT)));
    });
    script.OnDialog(kIrdaPage, [](HWND page) { EXPECT_TRUE(host_testing::Click(FindControl(page, IDC_WIZARD_BACK))); });
    script.OnDialog(kNamePage, [](HWND page) {
        EXPECT_EQ(host_testing::ControlText(FindControl(page, IDC_DEVICE_NAME)), u"Platform Name");
        EXPECT_TRUE(host_testing::Click(FindControl(page, IDC_WIZARD_CANCEL)));  // answered Yes
    });
    // Driven step by step, since cancelling on a page never reaches the finish screen that
    // InstallThroughTheWizard waits for.
    InstallerRun run(true);
    HWND wizard = run.WaitForWizard();
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(PressWizardButton(wizard, IDC_WIZARD_NEXT));
    EXPECT_EQ(run.Wait(), SetupOutcome::kInstalled);
    EXPECT_EQ(script.pending_actions(), 0u);
    // The choice to switch the infrared drivers off stands, and frees enough.
    EXPECT_EQ(Flags(), "1111110");
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, kIrdaKey, u"Dll"), u"NRVNxirdastk.dll");
}

TEST_F(InstallhookWizard, KeepingTheInfraredBoxWithEnoughPortsSkipsThePortsPage) {
    // 4 + 2 = 6 reaches the preferred number, so there is nothing for the user to choose between.
    Prepare(4);
    host_testing::MessageBoxScript boxes;
    host_testing::DialogScript script;
    for (const char16_t* title : {kNamePage, kIrdaPage})
        script.OnDialog(title, [](HWND page) { EXPECT_TRUE(host_testing::Click(FindControl(page, IDC_WIZARD_NEXT))); });
    EXPECT_EQ(InstallThroughTheWizard(), SetupOutcome::kInstalled);
    // The recorded events are searched because the script has no action for the ports page, and a
    // count of pending actions would not reveal it.
    for (const auto& event : script.events()) EXPECT_NE(event.title, kPortsPage);
    // Six numbers enable the first six ports and leave COM2 off.
    EXPECT_EQ(Flags(), "1111110");
}

}  // namespace
}  // namespace installhook_test
