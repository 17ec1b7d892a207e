// The infrared ports applet as the control panel runs it: its entry in the
// control panel, the settings sheet's state and note, the user's choice
// applied however the sheet is closed, a second opening, the handheld
// without infrared ports, and what the device loads afterwards.
#include <gtest/gtest.h>
#include <windows.h>
#include <cpl.h>

#include <string>
#include <vector>

#include "beampanel_ids.h"
#include "host_testing/common_controls_driver.h"
#include "host_testing/device.h"
#include "host_testing/device_rig.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/dialog_layout.h"
#include "host_testing/gdi.h"
#include "host_testing/picture_checks.h"
#include "host_testing/program_hosts.h"
#include "host_testing/resource_driver.h"
#include "host_testing/screen_driver.h"
#include "host_testing/window_driver.h"

namespace {

using host_testing::ControlText;
using host_testing::FindControl;
using host_testing::RegistryString;
using host_testing::SheetButton;

// Only the two-key setup writes this key. The IrCOMM key below is written in both setups, which is
// why the checks mostly read that one.
const std::u16string kIrdaKey = u"Drivers\\BuiltIn\\IrDa";
const std::u16string kIrcommKey = u"Drivers\\BuiltIn\\IrCOMM";
constexpr char16_t kSheet[] = u"IrDA Settings";
// This note stands in the page's own template and is expected with two driver keys; the applet
// replaces it with the next one when it counts a single key.
constexpr char16_t kTwoPortsNote[] =
    u"Disabling IrDA gives Norvane Bluetooth two additional COM ports to use. This applet allows you to enable or "
    u"disable IrDA ports.";
constexpr char16_t kOnePortNote[] =
    u"Disabling IrDA gives Norvane Bluetooth one additional COM port to use. This applet allows you to enable or "
    u"disable IrDA ports.";
constexpr char16_t kResetNotice[] = u"Please reset your PDA for this change to take effect.";

// The members are constructed in this order and destroyed in reverse, so root_ is in place before
// boxes_ and outlives it.
class BeampanelTest : public ::testing::Test {
protected:
    host_testing::TempDeviceRoot root_;
    host_testing::MessageBoxScript boxes_;
    host_testing::ControlPanelReport report_;

    // The infrared COM port stands in as one of the host's serial ports.
    static void WriteIrdaKeys(int keys, bool on) {
        // A port that is off keeps its driver names with a mark in front: serial.dll is written as
        // NRVNxserial.dll, the same form the tests expect after the applet has switched it off.
        const std::u16string mark = on ? u"" : u"NRVNx";
        // With one key nothing is removed here, so an IrDA key left from an earlier setup would
        // still be counted. A test that changes the number of keys deletes them first.
        if (keys == 2) {
            ASSERT_TRUE(host_testing::WriteDriverKey({kIrdaKey, mark + u"irdastk.dll", mark + u"IRD", 0}));
        }
        ASSERT_TRUE(host_testing::WriteDriverKey({kIrcommKey, mark + u"serial.dll", mark + u"COM", 3}));
        ASSERT_TRUE(host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kIrcommKey, u"Pipe", u"infrared"));
    }
    // The control panel opens the applet; `open` false only lists it.
    void RunControlPanel(bool open = true) {
        // Index 0 opens the applet and -1 opens none. Opening returns only after the applet's
        // message loop has ended, so whatever is to close the sheet must be registered before this
        // call.
        ASSERT_EQ(host_testing::RunControlPanel({u"Beampanel.cpl", open ? 0 : -1}, &report_),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }
    static std::u16string Dll(const std::u16string& key) {
        // A missing value reads as (none), so the comparison fails with a legible text.
        return RegistryString(HKEY_LOCAL_MACHINE, key, u"Dll").value_or(u"(none)");
    }
    // Counts over all boxes gathered since the test began; a test that opens the applet repeatedly
    // compares the count before and after.
    size_t Notices() const {
        size_t count = 0;
        for (const auto& box : boxes_.boxes()) count += box.text == kResetNotice ? 1 : 0;
        return count;
    }
};

using BeampanelApplet = BeampanelTest;

TEST_F(BeampanelApplet, TheControlPanelListsOneAppletNamedIrda) {
    // No driver keys are written: the listing must work without them, as they are counted only
    // when the applet is opened.
    RunControlPanel(false);
    EXPECT_TRUE(report_.initialized);
    ASSERT_EQ(report_.applets.size(), 1u);
    EXPECT_EQ(report_.applets[0].name, u"IrDA");
    EXPECT_EQ(report_.applets[0].info, u"Enables or disables IrDA ports on your PDA.");
    // This is the lData that FillAppletInfo sets, the icon's identifier 101.
    EXPECT_EQ(report_.applets[0].data, IDI_APPLET);
    // A failed Nrvn_InitApp would have put up a box during CPL_INIT.
    EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(BeampanelApplet, AHandheldWithoutInfraredPortsIsToldSoAndNothingElse) {
    // No action is registered; the script serves only to show afterwards that no sheet appeared.
    host_testing::DialogScript script;
    // Without driver keys the count is 0, and RunApplet returns before it creates its window.
    RunControlPanel();
    EXPECT_TRUE(report_.opened);
    // CPL_DBLCLK answers 0 whether or not a sheet was shown, so the box below is the real
    // evidence.
    EXPECT_EQ(report_.openAnswer, 0);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    const auto box = boxes_.boxes()[0];
    // The space at the end is part of the text and has to match the resource.
    EXPECT_EQ(box.text, u"IrDA ports can not be enabled or disabled on this model of PDA. ");
    EXPECT_EQ(box.caption, u"IrDA");
    EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST));
    EXPECT_NE(box.owner, nullptr);  // the control panel's window
    for (const auto& event : script.events()) EXPECT_NE(event.title, kSheet);
}

// ---- The sheet ---------------------------------------------------------------

struct Choice {
    const char* name;
    int keys;                 // driver keys: 1 (the COM port) or 2
    bool on;                  // the state the applet finds
    std::vector<int> clicks;  // radio buttons, in order
    SheetButton close;
    bool changed;  // the switch ran and the reset notice was shown
};

using BeampanelSheet = BeampanelTest;

TEST_F(BeampanelSheet, TheLastChoiceIsAppliedHoweverTheSheetIsClosed) {
    // The last click decides, not the button that closes the sheet. With the state on, Disable
    // then Enable takes fChosenOn from on to off and back to on; it equals fCurrentOn again, so
    // the Dll value stays serial.dll and no notice appears. A third click on Disable leaves the
    // two different, and the switch runs.
    const Choice choices[] = {
        {"switch off, OK", 2, true, {IDC_DISABLE}, SheetButton::kOk, true},
        {"switch off, Cancel", 2, true, {IDC_DISABLE}, SheetButton::kCancel, true},
        {"switch on, OK", 1, false, {IDC_ENABLE}, SheetButton::kOk, true},
        {"the state already set", 2, true, {IDC_ENABLE}, SheetButton::kOk, false},
        {"nothing touched", 1, false, {}, SheetButton::kCancel, false},
        {"back and forth, ending where it began", 2, true, {IDC_DISABLE, IDC_ENABLE}, SheetButton::kOk, false},
        {"back and forth, ending off", 2, true, {IDC_DISABLE, IDC_ENABLE, IDC_DISABLE}, SheetButton::kOk, true},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.name);
        // Both keys go before each case. Otherwise the IrDA key of a two-key case would survive
        // into a one-key case, and the page would show the wrong note.
        host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kIrdaKey);
        host_testing::DeleteRegistryKey(HKEY_LOCAL_MACHINE, kIrcommKey);
        WriteIrdaKeys(c.keys, c.on);
        const size_t notices = Notices();
        host_testing::DialogScript script;
        // Runs while RunControlPanel is still waiting below. The state and note are checked before
        // the clicks, and pressing a button at the end is what lets that call return.
        script.OnDialog(kSheet, [&](HWND sheet) {
            HWND page = host_testing::CurrentPage(sheet);
            EXPECT_EQ(ControlText(FindControl(page, IDC_STATE)),
                      c.on ? u"IrDA is now ENABLED." : u"IrDA is now DISABLED.");
            EXPECT_EQ(host_testing::CheckState(FindControl(page, c.on ? IDC_ENABLE : IDC_DISABLE)),
                      static_cast<UINT>(BST_CHECKED));
            EXPECT_EQ(ControlText(FindControl(page, IDC_NOTE)), c.keys == 1 ? kOnePortNote : kTwoPortsNote);
            for (int id : c.clicks) EXPECT_TRUE(host_testing::Click(FindControl(page, id)));
            EXPECT_TRUE(host_testing::PressSheetButton(sheet, c.close));
        });
        RunControlPanel();
        // Nothing pending means the action above did run; without this check a sheet that never
        // appeared would skip its expectations unnoticed.
        EXPECT_EQ(script.pending_actions(), 0u);
        // Found on and changed gives off, so NRVNxserial.dll is expected; found off and left alone
        // also gives off, with the same value but no notice.
        const bool now_on = c.changed ? !c.on : c.on;
        EXPECT_EQ(Dll(kIrcommKey), now_on ? u"serial.dll" : u"NRVNxserial.dll");
        EXPECT_EQ(Notices() - notices, c.changed ? 1u : 0u);
        if (c.changed) {
            EXPECT_EQ(boxes_.boxes().back().caption, u"IrDA");
        }
        // The applet's window is gone and the control panel's thread has no
        // quit message left over.
        EXPECT_EQ(FindWindowW(u"NORVANEIRDACLASS", nullptr), nullptr);
        MSG msg;
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    }
}

TEST_F(BeampanelSheet, OpeningTheAppletAgainOnlyBringsItsWindowForward) {
    WriteIrdaKeys(2, true);
    host_testing::DialogScript script;
    int sheets = 0;
    script.OnDialog(kSheet, [&](HWND sheet) {
        ++sheets;
        // The control panel already has the library loaded, so this finds that very module, with
        // the state of the opening in progress, and takes no further reference.
        HMODULE applet = GetModuleHandleW(u"Beampanel.cpl");
        ASSERT_NE(applet, nullptr);
        auto entry = reinterpret_cast<LONG (*)(HWND, UINT, LPARAM, LPARAM)>(GetProcAddress(applet, "CPlApplet"));
        // A second double click, made while the first is still in its message loop. RunApplet
        // finds the main window by its class and returns at once. The answer is 0 in any case, so
        // the surviving sheet and the count of one sheet are what prove that no second one opened.
        EXPECT_EQ(entry(GetParent(GetWindow(sheet, GW_OWNER)), CPL_DBLCLK, 0, IDI_APPLET), 0);
        EXPECT_TRUE(IsWindow(sheet));
        EXPECT_TRUE(host_testing::PressSheetButton(sheet, SheetButton::kOk));
    });
    RunControlPanel();
    EXPECT_EQ(sheets, 1);
    // No radio button was clicked, so closing with OK leaves the driver name unmarked.
    EXPECT_EQ(Dll(kIrcommKey), u"serial.dll");
}

// The applet's module kept loaded with its resources swapped for a table
// without the settings page, its own put back afterwards.
class WithoutSettingsPage {
public:
    // This reference keeps the module in memory when the control panel frees its own, so the
    // swapped resources are still there when the applet runs.
    WithoutSettingsPage() : module_(LoadLibraryW(u"Beampanel.cpl")) {}
    ~WithoutSettingsPage() {
        // The resources are restored before the reference is given up, since the module may be
        // unloaded with it. If loading failed there is nothing to restore or free.
        if (module_ == nullptr) return;
        host_testing::ReplaceModuleResources(module_, host_testing::ModuleFolder() / "Beampanel.res");
        FreeLibrary(module_);
    }
    // A copy would release the same module reference twice.
    WithoutSettingsPage(const WithoutSettingsPage&) = delete;
    WithoutSettingsPage& operator=(const WithoutSettingsPage&) = delete;
    // Performs the swap as well as reporting it: until this is called the module keeps its own
    // resources. False also when the library could not be loaded.
    bool Swapped() const {
        return module_ != nullptr &&
               host_testing::ReplaceModuleResources(module_, host_testing::ModuleFolder() / "BeampanelWithoutPage.res");
    }

private:
    HMODULE module_;
};

TEST_F(BeampanelSheet, ASheetThatCannotBeShownIsToldAndChangesNothing) {
    WriteIrdaKeys(2, true);
    host_testing::DialogScript script;
    {
        // The inner scope ends before the second opening, which needs the page restored.
        WithoutSettingsPage resources;
        ASSERT_TRUE(resources.Swapped());
        RunControlPanel();
    }
    EXPECT_TRUE(report_.opened);
    // A single box also shows that no reset notice followed: ShowSettingsSheet returns on -1
    // without reaching ApplyChoice. The text and caption are literals in the code, so they do not
    // depend on the swapped table.
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text, u"Nrvn_PropertySheet() failed.");
    EXPECT_EQ(boxes_.boxes()[0].caption, u"Status");
    EXPECT_EQ(boxes_.boxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION | MB_TOPMOST));
    for (const auto& event : script.events()) EXPECT_NE(event.title, kSheet);
    EXPECT_EQ(Dll(kIrcommKey), u"serial.dll");
    EXPECT_EQ(Dll(kIrdaKey), u"irdastk.dll");
    // The applet's window is gone and leaves no quit message behind.
    EXPECT_EQ(FindWindowW(u"NORVANEIRDACLASS", nullptr), nullptr);
    MSG msg;
    // The main window posts its own WM_CLOSE after a failed sheet too, so the quit message was
    // posted and taken by the applet's loop.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

    // With its page back the applet opens its sheet as before.
    script.OnDialog(kSheet, [&](HWND sheet) {
        EXPECT_TRUE(host_testing::Click(FindControl(host_testing::CurrentPage(sheet), IDC_DISABLE)));
        EXPECT_TRUE(host_testing::PressSheetButton(sheet, SheetButton::kOk));
    });
    RunControlPanel();
    EXPECT_EQ(script.pending_actions(), 0u);
    EXPECT_EQ(Dll(kIrcommKey), u"NRVNxserial.dll");
    // The count covers both openings, so the failed one added no notice.
    EXPECT_EQ(Notices(), 1u);
}

// ---- What the device loads ---------------------------------------------------

using BeampanelDevice = BeampanelTest;

TEST_F(BeampanelDevice, APortSwitchedOffIsNotLoadedUntilSwitchedOnAgain) {
    host_testing::StartDeviceManager();
    // The key is written once, before the loop, because each pass starts from the state the
    // previous one left.
    WriteIrdaKeys(1, true);
    // The order matters: the port starts on, so Disable is a change, and Enable is then a change
    // back. In reverse, the first pass would alter nothing.
    for (int choice : {IDC_DISABLE, IDC_ENABLE}) {
        host_testing::DialogScript script;
        script.OnDialog(kSheet, [&](HWND sheet) {
            EXPECT_TRUE(host_testing::Click(FindControl(host_testing::CurrentPage(sheet), choice)));
            EXPECT_TRUE(host_testing::PressSheetButton(sheet, SheetButton::kOk));
        });
        RunControlPanel();
        // After the reset the notice asks for, the device manager loads the
        // port or does not.
        HANDLE port = ActivateDevice(kIrcommKey.c_str(), 0);
        // With the marked driver name the activation must give null, and with serial.dll restored
        // it must give a handle.
        EXPECT_EQ(port != nullptr, choice == IDC_ENABLE);
        if (port != nullptr) DeactivateDevice(port);
    }
}

// ---- Pictures ------------------------------------------------------------------

TEST_F(BeampanelSheet, EveryScreenProfileShowsThePageWhole) {
    // Two keys leave the template's own note in place, so the page is checked as it was laid out.
    WriteIrdaKeys(2, true);
    // The handheld's screens, and the VGA screens at 96 dots per inch and the
    // square one at 192.
    for (const host_testing::ScreenProfile& profile :
         host_testing::HandheldScreensAnd({{480, 640, 96}, {640, 480, 96}, {480, 480, 192}})) {
        SCOPED_TRACE(host_testing::ProfileName(profile));
        // Set before the applet is opened, so the sheet is laid out for this screen, and destroyed
        // after the script.
        host_testing::ScopedScreen screen(profile);
        host_testing::DialogScript script;
        script.OnDialog(kSheet, [&](HWND sheet) {
            HWND page = host_testing::CurrentPage(sheet);
            // Every control lies on the page and on the screen, at every
            // resolution (the page scrolls where it would not).
            RECT screen_rect{0, 0, profile.width, profile.height}, page_rect{}, shown{};
            GetClientRect(page, &page_rect);
            // Client coordinates are turned into screen coordinates, which GetWindowRect uses for
            // the controls; the 2 stands for the rectangle's two corner points.
            MapWindowPoints(page, nullptr, reinterpret_cast<POINT*>(&page_rect), 2);
            // The part of the page that can be seen. On a screen 640 high, a page reaching down to
            // 660 is cut at 640.
            IntersectRect(&shown, &page_rect, &screen_rect);
            for (int id : {IDC_NOTE, IDC_ENABLE, IDC_DISABLE, IDC_STATE}) {
                RECT rect{}, inside{};
                GetWindowRect(FindControl(page, id), &rect);
                IntersectRect(&inside, &rect, &shown);
                // The intersection equals the control's rectangle only if the control lies wholly
                // inside. One that ends at 650 where the visible part ends at 640 is cut to 640
                // and fails.
                EXPECT_TRUE(EqualRect(&inside, &rect))
                    << "control " << id << " at " << rect.left << "," << rect.top << "-" << rect.right << ","
                    << rect.bottom << " on " << shown.left << "," << shown.top << "-" << shown.right << ","
                    << shown.bottom;
            }
            // Comparing with an empty list, not just its size, makes a failure print the texts
            // concerned.
            EXPECT_EQ(host_testing::TextsCutOff(page), std::vector<std::string>{});
            EXPECT_EQ(host_testing::PictureFaults(sheet, "beampanel", "irda", profile), std::vector<std::string>{});
            // Cancel with nothing clicked leaves the choice equal to the state, so each profile
            // finds the keys as they were written before the loop.
            EXPECT_TRUE(host_testing::PressSheetButton(sheet, SheetButton::kCancel));
        });
        RunControlPanel();
        EXPECT_EQ(script.pending_actions(), 0u);
    }
}

}  // namespace
