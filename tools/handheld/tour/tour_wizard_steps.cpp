// The tour's steps with the wizards that meet the far handheld as a phone:
// the device window's new-device wizard finds it and adds it (browsing its
// services), and Phoneguide makes it the favourite phone, whose virtual COM
// port then carries bytes to its dial-up networking and back.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "arguments.h"
#include "commctrl/commctrl_services.h"
#include "host_testing/common_controls_driver.h"
#include "host_testing/window_driver.h"
#include "modules/programs.h"
#include "peerstore.h"
#include "registry/registry_values.h"
#include "stack_control.h"
#include "tour_state.h"
#include "window/dialog_hooks.h"
#include "window/window_hooks.h"

namespace handheld::tour {
namespace {

constexpr WORD kDialUpNetworking = 0x1103;

// ---- The device window and its new-device wizard --------------------------------------

constexpr char16_t kDeviceWindowClass[] = u"ListviewWClass";
constexpr char16_t kDeviceWindowTitle[] = u"Bluetooth Devices";
constexpr UINT kNewDevicesCommand = 406;  // the command bar's "new devices" button
constexpr char16_t kNewDeviceWizard[] = u"Add Bluetooth Devices";
// The wizard's controls: the search duration, the results, the browsed device, Next.
constexpr int kDurationField = 1012;
constexpr int kResultsList = 1017;
constexpr int kBrowsedDevice = 1024;
constexpr int kWizardNext = 502;
constexpr char16_t kSearchSeconds[] = u"3";  // the far handheld answers at once
constexpr char16_t kFarName[] = u"Far handheld";
constexpr char16_t kPhoneType[] = u"Phone";

enum class WizardPage { kNone, kIntro, kOptions, kResults, kBrowse, kFinish };

HWND WizardPageShown() {
    for (const host::WindowSnapshot& w : host::SnapshotWindows())
        if (w.text == kNewDeviceWizard && (w.style & WS_VISIBLE) && host::IsDialogWindow(w.hwnd)) return w.hwnd;
    return nullptr;
}

std::u16string TextOf(HWND control) {
    WCHAR text[256] = {};
    GetWindowTextW(control, text, 255);
    return text;
}

WizardPage KindOf(HWND page) {
    if (page == nullptr) return WizardPage::kNone;
    if (GetDlgItem(page, kDurationField) != nullptr) return WizardPage::kOptions;
    if (GetDlgItem(page, kResultsList) != nullptr) return WizardPage::kResults;
    if (GetDlgItem(page, kBrowsedDevice) != nullptr) return WizardPage::kBrowse;
    return TextOf(GetDlgItem(page, kWizardNext)) == u"Finish" ? WizardPage::kFinish : WizardPage::kIntro;
}

// Waits up to twenty seconds for a page of this kind (after `after` went): the page, or null.
HWND WaitForPage(WizardPage kind, HWND after = nullptr) {
    for (int tries = 0; tries < 1000; ++tries, Sleep(20)) {
        HWND page = WizardPageShown();
        if (page != nullptr && page != after && KindOf(page) == kind) return page;
    }
    return nullptr;
}

// Taps the page's Next (Finish) without waiting for what it starts.
void TapNext(HWND page) { host_testing::PostCommand(page, kWizardNext, BN_CLICKED); }

// The results page once the search has shown what it found, the far
// handheld named: its row, or -1.
int FarHandheldRow(HWND page) {
    HWND results = GetDlgItem(page, kResultsList);
    for (int tries = 0; tries < 1000; ++tries, Sleep(20)) {
        if (!IsWindow(page)) return -1;  // nothing found: the finish page instead
        if (!IsWindowVisible(results) || !IsWindowVisible(GetDlgItem(page, kWizardNext))) continue;
        std::vector<std::u16string> labels = host_testing::ListLabels(results);
        auto named = std::find(labels.begin(), labels.end(), kFarName);
        if (named != labels.end()) return static_cast<int>(named - labels.begin());
    }
    return -1;
}

// The stand-in stack's record of the calls made into it, recording from
// now on; null without one.
stack_control::IStackControl* StackRecord() {
    auto get =
        reinterpret_cast<PFN_HOST_STACK_CONTROL>(GetProcAddressW(LoadLibraryW(u"Corvex.dll"), u"HostStackControl"));
    stack_control::IStackControl* stack = get != nullptr ? get() : nullptr;
    if (stack != nullptr) stack->RecordCalls(true);
    return stack;
}

constexpr char kRegisterClient[] = "IHcmLink::RegisterClient";

size_t Registrations(stack_control::IStackControl* stack) {
    std::vector<stack_control::CallRecord> calls = stack->Calls();
    return static_cast<size_t>(
        std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call.op == kRegisterClient; }));
}

// Whether the device records know the far handheld.
bool FarHandheldKnown(const PeerstoreModule& records) {
    auto read = records.Export<int(DeviceRecord*)>("ReadDeviceRecord");
    DeviceRecord record{};
    wcsncpy_s(record.Address, PEERSTORE_ADDRESS_CHARS, kFarDeviceText, _TRUNCATE);
    return read != nullptr && read(&record) != 0;
}

// The search, the far handheld ticked in its results, the services browsed
// and the finish; false (with the reason) when a page does not come.
bool AddThroughTheWizard(TourState& t) {
    HWND intro = WaitForPage(WizardPage::kIntro);
    if (intro == nullptr) return t.Failed("the new-device wizard did not show");
    t.user.Snap("peerview-wizard-welcome", intro);
    TapNext(intro);
    HWND options = WaitForPage(WizardPage::kOptions);
    if (options == nullptr) return t.Failed("the wizard's search options did not show");
    SetDlgItemTextW(options, kDurationField, kSearchSeconds);
    t.user.Snap("peerview-wizard-options", options);
    TapNext(options);
    HWND results = WaitForPage(WizardPage::kResults);
    int row = results != nullptr ? FarHandheldRow(results) : -1;
    if (row < 0) return t.Failed("the wizard's search did not find the far handheld by its name");
    HWND list = GetDlgItem(results, kResultsList);
    std::vector<std::u16string> found = host::commctrl::ListRow(list, row);
    if (found.size() < 3 || found[1] != kPhoneType || !SameAddress(found[2], kFarDeviceText))
        return t.Failed("the wizard lists the far handheld without its class or address");
    std::printf("  the search found \"%s\", a %s, at %s\n", Narrow(found[0]).c_str(), Narrow(found[1]).c_str(),
                Narrow(found[2]).c_str());
    if (!host::commctrl::TapListViewItem(list, row, true)) return t.Failed("the far handheld's row cannot be ticked");
    t.user.Snap("peerview-wizard-found", results);
    TapNext(results);
    // The services are browsed on a page of their own, then the finish shows.
    HWND finish = WaitForPage(WizardPage::kFinish, results);
    if (finish == nullptr) return t.Failed("the wizard did not finish after browsing the far handheld's services");
    t.user.Snap("peerview-wizard-finish", finish);
    TapNext(finish);
    for (int tries = 0; tries < 500 && WizardPageShown() != nullptr; ++tries) Sleep(20);
    if (WizardPageShown() != nullptr) return t.Failed("the wizard did not close after Finish");
    return true;
}

// ---- Phoneguide and the phone's virtual COM port --------------------------------------

constexpr char16_t kPhoneWizardTitle[] = u"Pairwell!";
constexpr int kPageTitle = 1000;
constexpr int kModels = 1025;
constexpr int kPageBody = 1030;
constexpr char16_t kAnyModel[] = u"<not in this list>";

// The wizard's pages as the tour meets them: the title, the picture's name,
// and what the user does there before Next (Finish on the last).
struct PhonePage {
    const char16_t* title;
    const char* picture;
    bool choosesModel;
    bool last;
};
constexpr PhonePage kPhonePages[] = {
    {u"Welcome to the Bluetooth \"Pairwell!\" Wizard", "welcome", false, false},
    {u"Select your phone.", "model", true, false},
    {u"Prepare the phone, part 1.", "prepare", false, false},
    {u"Select a Bluetooth Passkey.", "passkey", false, false},
    {u"Prepare the phone, part 2.", "search", false, false},
    {u"Device Bonding.", "bond", false, false},  // only when the search found no bond
    {u"Congratulations!", "finished", false, true},
};

// The phone's port: its key (Peerstore writes where it leads), the
// driver values installation gives it, and its name.
constexpr char16_t kPhonePortKey[] = u"Software\\Norvane Labs\\Bluetooth\\Norvane BT Phone";
constexpr DWORD kPhonePortIndex = 5;
constexpr char16_t kPhonePort[] = u"COM5:";
constexpr char kPhoneLine[] = "ATI: the tour handheld over its phone port\r\n";

// The wizard's sheet: the visible dialog of its title (its hidden window shares the title).
HWND PhoneWizardSheet() {
    for (int tries = 0; tries < 500; ++tries, Sleep(20))
        for (const host::WindowSnapshot& w : host::SnapshotWindows())
            if (w.text == kPhoneWizardTitle && (w.style & WS_VISIBLE) && !(w.style & WS_CHILD) &&
                host::IsDialogWindow(w.hwnd))
                return w.hwnd;
    return nullptr;
}

const PhonePage* PageTitled(const std::u16string& title) {
    for (const PhonePage& page : kPhonePages)
        if (title == page.title) return &page;
    return nullptr;
}

// The pages from the welcome to the result, each pictured; the model "<not
// in this list>" takes every step. False (with the reason) when one is not
// as expected.
bool RunThePhoneWizard(TourState& t, HWND sheet) {
    for (size_t pages = 0; pages <= std::size(kPhonePages); ++pages) {
        HWND page = host_testing::CurrentPage(sheet);
        std::u16string title = TextOf(GetDlgItem(page, kPageTitle));
        const PhonePage* known = PageTitled(title);
        if (known == nullptr)
            return t.Failed("the phone wizard ended on \"" + Narrow(title) +
                            "\": " + Narrow(TextOf(GetDlgItem(page, kPageBody))));
        if (known->choosesModel) {
            HWND models = GetDlgItem(page, kModels);
            LRESULT any =
                SendMessageW(models, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(kAnyModel));
            if (any < 0) return t.Failed("the phone wizard offers no \"<not in this list>\"");
            SendMessageW(models, CB_SETCURSEL, static_cast<WPARAM>(any), 0);
        }
        t.user.Snap(std::string("phoneguide-") + known->picture, sheet);
        if (known->last) {
            if (!SendAnswered(sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0))
                return t.Failed("the phone wizard's Finish was not answered");
            return true;
        }
        if (!SendAnswered(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0) || host_testing::CurrentPage(sheet) == page)
            return t.Failed("the phone wizard's Next did not act on its \"" + Narrow(title) + "\" page");
    }
    return t.Failed("the phone wizard did not come to its result");
}

// Whether the phone's port key leads to the far handheld's dial-up networking.
bool PortKeyLeadsToTheFarHandheld() {
    auto text = [](LPCWSTR value) {
        return host::RegistryString(HKEY_LOCAL_MACHINE, kPhonePortKey, value).value_or(u"");
    };
    return _wcsicmp(text(u"Mode").c_str(), u"client") == 0 && SameAddress(text(u"Remote Address"), kFarDeviceText) &&
           host::RegistryDword(HKEY_LOCAL_MACHINE, kPhonePortKey, u"PORTWEAVE Channel").value_or(0) == kFarPhoneChannel;
}

// The port loaded from its key as installation registers it; null when it does not load.
HANDLE LoadThePhonePort() {
    if (!host::SetRegistryString(HKEY_LOCAL_MACHINE, kPhonePortKey, u"Dll", u"Portweave.dll") ||
        !host::SetRegistryString(HKEY_LOCAL_MACHINE, kPhonePortKey, u"Prefix", u"COM") ||
        !host::SetRegistryDword(HKEY_LOCAL_MACHINE, kPhonePortKey, u"Index", kPhonePortIndex))
        return nullptr;
    return ActivateDevice(kPhonePortKey, 0);
}

// Writes the line through the open port and reads what comes back within ten seconds.
std::string ThroughThePort(HANDLE com, const std::string& line) {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadTotalTimeoutConstant = 200;
    SetCommTimeouts(com, &timeouts);
    DWORD written = 0;
    if (!WriteFile(com, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) || written != line.size())
        return {};
    std::string back;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (back.size() < line.size() && std::chrono::steady_clock::now() < until) {
        char buffer[256];
        DWORD read = 0;
        if (!ReadFile(com, buffer, sizeof buffer, &read, nullptr)) break;
        back.append(buffer, read);
    }
    return back;
}

// Opens the phone's port, sends a line to the phone and checks it came back
// and that the phone printed it.
bool TalkThroughThePhonePort(TourState& t) {
    HANDLE port = LoadThePhonePort();
    if (port == nullptr) return t.Failed("the phone's virtual COM port did not load: " + ErrorWords(GetLastError()));
    HANDLE com = CreateFileW(kPhonePort, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string back;
    if (com != INVALID_HANDLE_VALUE) {
        back = ThroughThePort(com, kPhoneLine);
        CloseHandle(com);
    }
    DeactivateDevice(port);
    if (com == INVALID_HANDLE_VALUE)
        return t.Failed("the phone's port " + Narrow(kPhonePort) + " does not open: " + ErrorWords(GetLastError()));
    std::string line(kPhoneLine);
    std::string printed = "received " + std::to_string(line.size()) + " bytes: " + line.substr(0, line.size() - 2);
    if (!t.FarSays(printed, 10))
        return t.Failed("the line sent through the phone's port did not reach the far handheld");
    if (back != line) return t.Failed("the far handheld's echo did not come back through the phone's port");
    std::printf(
        "  %s (Portweave, the favourite phone's port): \"%s\" reached channel %u of the far handheld and came "
        "back\n",
        Narrow(kPhonePort).c_str(), line.substr(0, line.size() - 2).c_str(), kFarPhoneChannel);
    return true;
}

}  // namespace

bool AddTheFarHandheldInPeerview(TourState& t) {
    PeerstoreModule records;
    // A handheld that toured before knows the far handheld: it is
    // forgotten, so that the search can find it anew.
    if (FarHandheldKnown(records)) {
        auto forget = records.Export<int(LPCWSTR)>("DeleteDeviceRecord");
        if (forget == nullptr || forget(kFarDeviceText) == 0) return t.Failed("cannot forget the far handheld");
        std::printf("  the far handheld, known from an earlier tour, forgotten first\n");
    }
    stack_control::IStackControl* stack = StackRecord();
    if (stack == nullptr) return t.Failed("the stack keeps no record of its calls");
    size_t registered = Registrations(stack);
    host::StartedProgram program;
    if (!host::StartProgram(u"Peerview.exe", u"", &program))
        return t.Failed("Peerview.exe does not start: " + ErrorWords(GetLastError()));
    ProgramGuard guard(program);
    HWND window = WaitForWindow(kDeviceWindowClass, kDeviceWindowTitle);
    if (window == nullptr) return t.Failed("the device window did not show");
    // The window shows before the program has registered with the stack (the
    // stack's "up" reaches it on a thread of its own); a search started
    // earlier fails. A person's first tap comes later than that: the tour
    // waits for the registration.
    if (!stack->WaitForCalls(kRegisterClient, registered + 1, 20000))
        return t.Failed("Peerview did not register with the stack");
    stack->RecordCalls(false);
    stack->ClearCalls();
    HWND list = host_testing::FindDescendant(window, WC_LISTVIEWW);
    if (list == nullptr) return t.Failed("the device window has no list of devices");
    // Nobody watches for windows here: the wizard's pages are pictured as
    // they are answered, and a box the program shows is answered at once.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(kNewDevicesCommand, 0), 0);
    bool added = AddThroughTheWizard(t);
    std::vector<std::u16string> labels;
    for (int tries = 0; added && tries < 250; ++tries, Sleep(20)) {
        labels = host_testing::ListLabels(list);
        if (std::find(labels.begin(), labels.end(), kFarName) != labels.end()) break;
    }
    if (!added) return false;
    t.user.Snap("peerview-devices", window);
    std::printf("  the device window lists:");
    for (const std::u16string& label : labels) std::printf(" \"%s\"", Narrow(label).c_str());
    std::printf("\n");
    if (std::find(labels.begin(), labels.end(), kFarName) == labels.end() || !FarHandheldKnown(records))
        return t.Failed("the far handheld is not among the known devices after the wizard added it");
    auto channel = records.Export<int(LPCWSTR, DWORD)>("GetServiceRfcomm");
    if (channel == nullptr || channel(kFarDeviceText, kDialUpNetworking) != kFarPhoneChannel)
        return t.Failed("the wizard's browse did not keep the far handheld's dial-up networking");
    std::printf("  its services browsed: dial-up networking on channel %u\n", kFarPhoneChannel);
    if (!guard.Close(10000)) return t.Failed("the device window did not close");
    DWORD code = 0;
    GetExitCodeProcess(program.process, &code);
    if (code != 0) return t.Failed("Peerview.exe ended with " + std::to_string(code));
    return true;
}

bool UseThePhoneThroughPhoneguide(TourState& t) {
    host::StartedProgram program;
    if (!host::StartProgram(u"Phoneguide.exe", u"", &program))
        return t.Failed("Phoneguide.exe does not start: " + ErrorWords(GetLastError()));
    ProgramGuard guard(program);
    HWND sheet = PhoneWizardSheet();
    if (sheet == nullptr) return t.Failed("the phone wizard showed no window");
    // The person at the handheld picks the far handheld and gives the PIN if asked.
    t.user.Start("phoneguide", kFarPickText, Widen(kPin));
    bool finished = RunThePhoneWizard(t, sheet);
    t.user.Stop();
    if (!finished) return false;
    if (WaitForSingleObject(program.process, 10000) != WAIT_OBJECT_0)
        return t.Failed("the phone wizard did not close after Finish");
    std::u16string favourite = FavouriteDevice(FAVORITE_PHONE);
    if (!SameAddress(favourite, kFarPickText))
        return t.Failed("the favourite phone is \"" + Narrow(favourite) + "\", not the far handheld");
    if (!PortKeyLeadsToTheFarHandheld())
        return t.Failed("the favourite phone's port key does not lead to the far handheld's dial-up networking");
    std::printf("  the wizard made \"Far handheld\" the favourite phone; its port key leads to channel %u\n",
                kFarPhoneChannel);
    return TalkThroughThePhonePort(t);
}

}  // namespace handheld::tour
