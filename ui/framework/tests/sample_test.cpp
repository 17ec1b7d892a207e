// NrvnSample, a program written on the framework, started as the device
// starts it and driven through its dialogs at every screen profile and at
// 96 and 192 dots per inch, with pictures of each dialog in each variant
// (<build>/pictures/NrvnSample/<dialog>-<profile>.png).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host_testing/common_controls_driver.h"
#include "framework_test_support.h"
#include "host_testing/device.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/gdi.h"
#include "host_testing/dialog_layout.h"
#include "host_testing/screen_driver.h"
#include "host_testing/shell_driver.h"
#include "host_testing/window_driver.h"
#include "nrvnapp.h"
#include "sample_ids.h"

namespace {

using host_testing::ControlText;
using host_testing::FindControl;

// Ties a screen to the text that the main dialog's IDC_LAYOUT control must show there. The name
// lives in the dialog variant itself, so reading it back tells which variant was loaded.
struct Layout {
    host_testing::ScreenProfile screen;
    const char16_t* name;  // the variant's own name for itself
};

// The layout each screen gets: the quarter-VGA ones at 96 dots per inch, the
// VGA ones at 96 (wide) and at 192 (the quarter-VGA layouts, doubled).
const Layout kLayouts[] = {
    {{240, 320, 96}, u"Portrait layout"},    {{320, 240, 96}, u"Landscape layout"},
    {{240, 240, 96}, u"Square layout"},      {{480, 640, 96}, u"Wide screen layout"},
    {{640, 480, 96}, u"Wide screen layout"}, {{480, 640, 192}, u"Portrait layout"},
    {{640, 480, 192}, u"Landscape layout"},  {{480, 480, 192}, u"Square layout"},
};

// Compares profiles by their names, which must therefore differ when the dots per inch alone
// differ: 480 x 640 at 96 expects the wide layout, at 192 the portrait one. A profile not in the
// table yields a text that is no layout's name, so the caller's comparison fails with a readable
// message.
std::u16string LayoutAt(const host_testing::ScreenProfile& profile) {
    for (const Layout& layout : kLayouts)
        if (host_testing::ProfileName(layout.screen) == host_testing::ProfileName(profile)) return layout.name;
    return u"(no layout listed)";
}

// Copies each char into one char16_t without decoding, which is right for ASCII such as the digits
// of std::to_string but not for multi-byte text.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Starts the program and waits for it to end; its exit code.
DWORD RunSample(const char16_t* command_line) { return framework_test::RunProgram(u"NrvnSample.exe", command_line); }

// Every control of the dialog lies inside the part of the screen the dialog covers,
// at every resolution: the framework's frames grow with the screen's dots per inch
// as the templates' dialog units do.
void ExpectControlsOnScreen(HWND dialog) {
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
    // entries that were found.
    EXPECT_EQ(host_testing::ControlsOutOfSight(dialog), std::vector<std::string>{});
}

// GoogleTest builds a new fixture object for each test, so root_ is new each time as well. The run
// with "-own" relies on this: it expects revision 0 although another test writes KVRRev.
class FrameworkSample : public ::testing::Test {
protected:
    // Writes the value that the main dialog reports as its KVR revision, so it has to run before
    // RunSample. ASSERT_EQ leaves this helper alone, not the calling test; it keeps the unset key
    // from being used when the key can't be created.
    void SetKvrRevision(DWORD revision) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\KVR", 0, nullptr, 0, 0, nullptr, &key,
                                  &disposition),
                  ERROR_SUCCESS);
        RegSetValueExW(key, u"KVRRev", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&revision), sizeof(revision));
        RegCloseKey(key);
    }

    host_testing::TempDeviceRoot root_;
};

// RunSample blocks until the program ends, so the whole dialogue is scripted beforehand. Handlers
// are found by caption, not by order of registration: the main dialog opens first though its
// handler is added last, and its clicks bring up the other two.
TEST_F(FrameworkSample, EveryProfileShowsItsVariantOfEachDialog) {
    // 0x305 is 3 * 256 + 5 = 773, the number expected in the main dialog's text. Setting it once
    // is enough, since root_ outlives the loop.
    SetKvrRevision(0x305);
    // The handheld's screens, and the VGA screens at 96 dots per inch and the
    // square one at 192, which have variants of their own.
    for (const host_testing::ScreenProfile& profile :
         host_testing::HandheldScreensAnd({{480, 640, 96}, {640, 480, 96}, {480, 480, 192}})) {
        // The screen must be in place before the program starts, because the variants and the
        // reported size are checked against it.
        host_testing::ScopedScreen screen(profile);
        SCOPED_TRACE(host_testing::ProfileName(profile));
        // A new script for each profile keeps the count of pending actions below to this run.
        host_testing::DialogScript script;
        script.OnDialog(u"Settings", [&](HWND settings) {
            ExpectControlsOnScreen(settings);
            // The picture is taken before any input, so it shows the dialog as it opens. An empty
            // result counts as a failure.
            EXPECT_FALSE(host_testing::WriteWindowPicture(settings, "NrvnSample", "settings", profile).empty());
            // This name travels through the dialog's OK into the main dialog, which must then show
            // "Saved: Handheld".
            EXPECT_TRUE(host_testing::Type(FindControl(settings, IDC_NAME), u"Handheld"));
            EXPECT_TRUE(host_testing::SetCheck(FindControl(settings, IDC_PAIRED), BST_CHECKED));
            EXPECT_TRUE(host_testing::Click(FindControl(settings, IDOK)));
        });
        script.OnDialog(u"Device Properties", [&](HWND sheet) {
            // The controls belong to the page's window, not to the sheet, so they are looked up
            // through the current page.
            HWND page = host_testing::CurrentPage(sheet);
            ExpectControlsOnScreen(page);
            EXPECT_FALSE(host_testing::WriteWindowPicture(sheet, "NrvnSample", "properties", profile).empty());
            EXPECT_TRUE(host_testing::SetCheck(FindControl(page, IDC_TRUSTED), BST_CHECKED));
            // The services page joined the running sheet.
            HWND tabs = host_testing::SheetTabs(sheet);
            // Two tabs are needed before index 1, the services page, can be tapped.
            ASSERT_EQ(TabCtrl_GetItemCount(tabs), 2);
            ASSERT_TRUE(host_testing::TapTab(tabs, 1));
            // The current page has to be asked for again after the tap; `page` still refers to the
            // first one.
            HWND services = host_testing::CurrentPage(sheet);
            ExpectControlsOnScreen(services);
            // Nothing in this script touches the box before this line, so it is checked from the
            // start.
            EXPECT_EQ(host_testing::CheckState(FindControl(services, IDC_SERIAL)), static_cast<UINT>(BST_CHECKED));
            EXPECT_TRUE(host_testing::SetCheck(FindControl(services, IDC_DIAL_UP), BST_CHECKED));
            EXPECT_TRUE(host_testing::PressSheetButton(sheet, host_testing::SheetButton::kOk));
        });
        script.OnDialog(u"Bluetooth Sample", [&](HWND main) {
            EXPECT_EQ(ControlText(FindControl(main, IDC_LAYOUT)), LayoutAt(profile));
            EXPECT_EQ(ControlText(FindControl(main, IDC_SOURCE)), u"Texts from the resource library");
            EXPECT_EQ(ControlText(FindControl(main, IDC_KVR)), u"KVR revision 773");
            // At the first quarter-VGA screen, for example, this gives "Screen 240 x 320 at 96
            // dpi".
            EXPECT_EQ(ControlText(FindControl(main, IDC_SCREEN)), u"Screen " + Widen(std::to_string(profile.width)) +
                                                                      u" x " + Widen(std::to_string(profile.height)) +
                                                                      u" at " + Widen(std::to_string(profile.dpi)) +
                                                                      u" dpi");
            ExpectControlsOnScreen(main);
            EXPECT_FALSE(host_testing::WriteWindowPicture(main, "NrvnSample", "main", profile).empty());
            // The settings handler runs inside this click: the next line already expects the saved
            // name, so the dialog must have closed by the time the click returns. The properties
            // click below works the same way.
            EXPECT_TRUE(host_testing::Click(FindControl(main, IDC_SETTINGS)));
            EXPECT_EQ(ControlText(FindControl(main, IDC_STATUS)), u"Saved: Handheld");
            EXPECT_TRUE(host_testing::Click(FindControl(main, IDC_PROPERTIES)));
            EXPECT_EQ(ControlText(FindControl(main, IDC_STATUS)), u"Properties saved");
            EXPECT_TRUE(host_testing::PressCaptionOk(main));
        });
        // The caption's OK ends the main dialog, and its IDOK is expected back as the program's
        // exit code.
        EXPECT_EQ(RunSample(u""), static_cast<DWORD>(IDOK));
        // Expectations inside a handler that never ran would go unnoticed; zero pending actions
        // shows that all three dialogs appeared.
        EXPECT_EQ(script.pending_actions(), 0u);
    }
}

// Leaves the registry without a KVR value and the screen at its default, which is expected to take
// the portrait layout. The "-own" switch makes the text source change from the resource library to
// the program.
TEST_F(FrameworkSample, WithoutItsLibraryTheProgramsOwnResourcesServe) {
    host_testing::DialogScript script;
    script.OnDialog(u"Bluetooth Sample", [](HWND main) {
        EXPECT_EQ(ControlText(FindControl(main, IDC_SOURCE)), u"Texts from the program itself");
        EXPECT_EQ(ControlText(FindControl(main, IDC_KVR)), u"KVR revision 0") << "no KVR key on this device";
        EXPECT_EQ(ControlText(FindControl(main, IDC_LAYOUT)), u"Portrait layout");
        EXPECT_TRUE(host_testing::PressCaptionOk(main));
    });
    EXPECT_EQ(RunSample(u"-own"), static_cast<DWORD>(IDOK));
    EXPECT_EQ(script.pending_actions(), 0u);
}

// Counts drawing objects around a complete run that also opens the details and the settings
// dialog, so what these create is covered too. At 192 dots per inch the icons made for 96 have to
// be shown at another scale.
TEST_F(FrameworkSample, ARunLeavesNoDrawingObjectsBehind) {
    host_testing::ScopedScreen screen(480, 640, 192);
    // Counted after the screen is set, so that both counts are made on the same screen.
    auto before = host_testing::CountGdiObjects();
    host_testing::DialogScript script;
    script.OnDialog(u"Settings",
                    [](HWND settings) { EXPECT_TRUE(host_testing::Click(FindControl(settings, IDCANCEL))); });
    script.OnDialog(u"Bluetooth Sample", [](HWND main) {
        // The details control is checked for visibility only after this box is ticked.
        EXPECT_TRUE(host_testing::SetCheck(FindControl(main, IDC_ADVANCED), BST_CHECKED));
        EXPECT_TRUE(IsWindowVisible(FindControl(main, IDC_DETAILS)));
        EXPECT_EQ(ControlText(FindControl(main, IDC_DETAILS)), u"Icons made at 96 dpi, shown at 192 dpi");
        EXPECT_TRUE(host_testing::Click(FindControl(main, IDC_SETTINGS)));
        EXPECT_EQ(ControlText(FindControl(main, IDC_STATUS)), u"Settings unchanged");
        EXPECT_TRUE(host_testing::PressCaptionOk(main));
    });
    EXPECT_EQ(RunSample(u""), static_cast<DWORD>(IDOK));
    // The comparison waits until RunSample has returned, when the program should have released its
    // objects. The description names the difference if there is one.
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
}

// The order of launches follows the clicks, not the registration of the handlers: help from the
// main dialog, then the link, then help from the settings dialog that the main one opens last.
TEST_F(FrameworkSample, HelpAndTheWebPageStartWithTheirCommandLines) {
    // Clears what was recorded earlier, so the indexes below count from this test's first launch.
    host_testing::ClearShellHistory();
    host_testing::ScriptLaunch(u"peghelp.exe", ERROR_SUCCESS);
    host_testing::ScriptLaunch(u"iexplore.exe", ERROR_SUCCESS);
    host_testing::DialogScript script;
    script.OnDialog(u"Settings", [](HWND settings) {
        EXPECT_TRUE(host_testing::PressCaptionHelp(settings));
        // Lets queued messages run before the Cancel click ends the dialog.
        host_testing::PumpUntilIdle();
        EXPECT_TRUE(host_testing::Click(FindControl(settings, IDCANCEL)));
    });
    script.OnDialog(u"Bluetooth Sample", [](HWND main) {
        EXPECT_TRUE(host_testing::Click(FindControl(main, IDC_HELPBUTTON)));
        EXPECT_TRUE(host_testing::Click(FindControl(main, IDC_LINK)));
        host_testing::PumpUntilIdle();
        EXPECT_TRUE(host_testing::Click(FindControl(main, IDC_SETTINGS)));
        EXPECT_TRUE(host_testing::PressCaptionOk(main));
    });
    EXPECT_EQ(RunSample(u""), static_cast<DWORD>(IDOK));
    auto launches = host_testing::ShellHistory().launches;
    // Stops the test here on any other count, since the lines below index three entries.
    ASSERT_EQ(launches.size(), 3u);
    EXPECT_EQ(launches[0].file, u"peghelp.exe");
    // The part after '#' selects the help topic; it differs between the main window and the
    // settings dialog, while the page is the same.
    EXPECT_EQ(launches[0].parameters, u"file:\\Windows\\NrvnSample.htm#Main_window");
    EXPECT_EQ(launches[1].file, u"\\Windows\\iexplore.exe");
    EXPECT_EQ(launches[1].parameters, u"http://www.norvanelabs.com/");
    EXPECT_EQ(launches[2].file, u"peghelp.exe");
    EXPECT_EQ(launches[2].parameters, u"file:\\Windows\\NrvnSample.htm#Bluetooth_settings");
}

// The sample's pairing wizard at the handheld's screens, with pictures of
// each page (<build>/pictures/NrvnSample/wizard-<page>-<W>x<H>@<dpi>.png).
class FrameworkWizardSample : public FrameworkSample {};

// All three pages carry the caption "Pairing", so the handlers are used up in the order they are
// added: intro, device, finish. Each one ends by pressing Next, which brings up the page for the
// following handler.
TEST_F(FrameworkWizardSample, PairsADeviceOnEachScreen) {
    for (const host_testing::ScreenProfile& profile : host_testing::HandheldScreens()) {
        host_testing::ScopedScreen screen(profile);
        SCOPED_TRACE(host_testing::ProfileName(profile));
        host_testing::DialogScript script;
        // The name serves twice, as the label of a layout failure and in the picture's name:
        // "intro" becomes "wizard-intro".
        auto picture = [&](HWND page, const char* name) {
            EXPECT_EQ(host_testing::LayoutFaults(page), std::vector<std::string>{}) << name;
            EXPECT_FALSE(
                host_testing::WriteWindowPicture(page, "NrvnSample", std::string("wizard-") + name, profile).empty());
        };
        script.OnDialog(u"Pairing", [&](HWND intro) {
            picture(intro, "intro");
            // The first page has nothing to go back to.
            EXPECT_FALSE(IsWindowEnabled(FindControl(intro, IDC_WIZ_BACK)));
            EXPECT_TRUE(host_testing::Click(FindControl(intro, IDC_WIZ_NEXT)));
        });
        script.OnDialog(u"Pairing", [&](HWND device) {
            // Next without a name keeps the page and says why.
            EXPECT_TRUE(host_testing::Click(FindControl(device, IDC_WIZ_NEXT)));
            EXPECT_EQ(ControlText(FindControl(device, IDC_WIZ_HINT)), u"Enter the device's name first.");
            // The same window is used after the refused Next, and with a name entered the second
            // press goes on. The picture therefore shows the filled-in page.
            EXPECT_TRUE(host_testing::Type(FindControl(device, IDC_WIZ_DEVICE), u"Headset"));
            picture(device, "device");
            EXPECT_TRUE(host_testing::Click(FindControl(device, IDC_WIZ_NEXT)));
        });
        script.OnDialog(u"Pairing", [&](HWND finish) {
            // The last page keeps the Next button's id and changes its text, so the same id
            // finishes the wizard.
            EXPECT_EQ(ControlText(FindControl(finish, IDC_WIZ_NEXT)), u"Finish");
            picture(finish, "finish");
            EXPECT_TRUE(host_testing::Click(FindControl(finish, IDC_WIZ_NEXT)));
        });
        // A finished wizard exits with 1, a cancelled one with 0.
        EXPECT_EQ(RunSample(u"-wizard"), 1u);
        EXPECT_EQ(script.pending_actions(), 0u);
    }
}

// The answer has to be queued before the run, because the question comes up while the Cancel click
// is being handled.
TEST_F(FrameworkWizardSample, CancelAsksBeforeItEndsTheWizard) {
    host_testing::MessageBoxScript boxes;
    boxes.Answer(IDYES);
    host_testing::DialogScript script;
    script.OnDialog(u"Pairing",
                    [](HWND intro) { EXPECT_TRUE(host_testing::Click(FindControl(intro, IDC_WIZ_CANCEL))); });
    EXPECT_EQ(RunSample(u"-wizard"), 0u);
    // Exactly one question is expected, and the check also protects the index below.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"Are you sure you want to cancel the Pairing Wizard?");
}

}  // namespace
