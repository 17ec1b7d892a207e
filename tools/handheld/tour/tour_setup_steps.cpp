// The tour's steps with the setup library and the control panel: the
// infrared ports switched off in the applet, the package installed and
// removed through its setup library.
#include <windows.h>

#include <prsht.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "host_commands.h"
#include "host_testing/common_controls_driver.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/window_driver.h"
#include "registry/registry_values.h"
#include "tour_state.h"

namespace handheld::tour {
namespace {

constexpr char16_t kIrdaKey[] = u"Drivers\\BuiltIn\\IrDa";
constexpr char16_t kIrcommKey[] = u"Drivers\\BuiltIn\\IrCOMM";
constexpr char16_t kResetNotice[] = u"Please reset your PDA for this change to take effect.";
// The applet's sheet and the page's "Disable" choice.
constexpr char16_t kIrdaSheet[] = u"IrDA Settings";
constexpr int kDisableChoice = 1001;

bool SetString(const char16_t* key, const char16_t* name, const std::u16string& value) {
    return host::SetRegistryString(HKEY_LOCAL_MACHINE, key, name, value);
}

// This handheld's infrared ports as the platform registers them: the IrDA
// stack and its COM port (on an in-process line of its own).
bool WriteInfraredPorts() {
    HKEY key = nullptr;
    DWORD index = 3;
    bool ok = SetString(kIrdaKey, u"Dll", u"irdastk.dll") && SetString(kIrdaKey, u"Prefix", u"IRD") &&
              SetString(kIrcommKey, u"Dll", u"serial.dll") && SetString(kIrcommKey, u"Prefix", u"COM") &&
              SetString(kIrcommKey, u"Pipe", u"infrared") &&
              RegOpenKeyExW(HKEY_LOCAL_MACHINE, kIrcommKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS &&
              RegSetValueExW(key, u"Index", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&index), sizeof index) ==
                  ERROR_SUCCESS;
    if (key) RegCloseKey(key);
    return ok;
}

std::u16string PortDriver() { return host::RegistryString(HKEY_LOCAL_MACHINE, kIrcommKey, u"Dll").value_or(u"(none)"); }

bool NoticeShown(TourState& t) {
    for (const TourUser::Box& box : t.user.Boxes())
        if (box.text == kResetNotice) return true;
    return false;
}

// The setup wizard's window and its Next (Finish on the last screen).
constexpr char16_t kWizardClass[] = u"NRVN_WIZARD";
constexpr int kWizardNext = 502;

// Taps a button without waiting for what it starts (a page the wizard runs modally).
void TapButton(HWND window, int id) { host_testing::PostCommand(window, id, BN_CLICKED); }

bool NextSays(HWND wizard, const std::u16string& text) {
    WCHAR shown[32] = {};
    GetWindowTextW(GetDlgItem(wizard, kWizardNext), shown, 32);
    return text == shown;
}

}  // namespace

bool SwitchInfraredOffInBeampanel(TourState& t) {
    if (!WriteInfraredPorts()) return t.Failed("cannot register the infrared ports");
    // The user chooses Disable on the sheet's page and taps OK.
    TourUser::Answer sheet{kIrdaSheet, [](HWND window) {
                               HWND page = host_testing::CurrentPage(window);
                               host_testing::Click(GetDlgItem(page, kDisableChoice));
                               host_testing::PressSheetButton(window, host_testing::SheetButton::kOk);
                           }};
    t.user.Start("beampanel", {}, {}, {sheet});
    int code = t.Command(Applet, {"applet", "Beampanel.cpl", "0"});
    t.user.Stop();
    if (code != 0) return t.Failed("the control panel ended with " + std::to_string(code));
    if (PortDriver() != u"NRVNxserial.dll") return t.Failed("the infrared COM port was not switched off");
    if (!NoticeShown(t)) return t.Failed("the user was not asked to reset the handheld");
    std::printf("  the infrared COM port is switched off until it is switched on again\n");
    return true;
}

bool InstallAndRemoveWithInstallhook(TourState& t) {
    // Each of the setup wizard's pages is answered with its Next.
    std::vector<TourUser::Answer> pages;
    for (const char16_t* title : {u"Give your PDA a name", u"Disable IrDA?", u"Choose your ports"})
        pages.push_back({title, [](HWND page) { TapButton(page, kWizardNext); }});
    t.user.Start("installhook", {}, {}, pages);
    int installed = -1;
    std::thread installer([&] { installed = t.Command(Install, {"install", "Installhook.dll", "Norvane Bluetooth"}); });
    // The wizard's welcome screen, then its finish screen.
    HWND wizard = WaitForWindow(kWizardClass);
    bool finished = false;
    if (wizard != nullptr) {
        t.user.Snap("installhook-welcome", wizard);
        TapButton(wizard, kWizardNext);
        for (int tries = 0; tries < 1500 && !finished; ++tries, Sleep(20)) finished = NextSays(wizard, u"Finish");
        if (finished) {
            t.user.Snap("installhook-finish", wizard);
            TapButton(wizard, kWizardNext);
        }
    }
    installer.join();
    t.user.Stop();
    if (wizard == nullptr) return t.Failed("the setup wizard did not show");
    if (!finished) return t.Failed("the setup wizard did not reach its finish screen");
    if (installed != 0) return t.Failed("the installation ended with " + std::to_string(installed));
    if (PortDriver() != u"NRVNxserial.dll") return t.Failed("the installation left the infrared COM port on");
    t.user.Start("installhook-removal", {}, {});
    int removed = t.Command(Uninstall, {"uninstall", "Installhook.dll", "Norvane Bluetooth"});
    t.user.Stop();
    if (removed != 0) return t.Failed("the removal ended with " + std::to_string(removed));
    if (PortDriver() != u"serial.dll") return t.Failed("the removal did not switch the infrared COM port on again");
    std::printf("  the removal switched the infrared ports on again\n");
    return true;
}

}  // namespace handheld::tour
