// The tour's steps on the device and the air: boot with the radio on a
// pseudo-terminal, the far handheld found on the air, the bond.
#include <windows.h>

#include <cstdio>
#include <fstream>

#include "air/address_text.h"
#include "air/settings.h"
#include "air/tcp_air.h"
#include "arguments.h"
#include "boot/boot.h"
#include "modules/programs.h"
#include "peerstore.h"
#include "radio_command.h"
#include "registry/registry_values.h"
#include "tour_state.h"

namespace handheld::tour {
namespace {

constexpr char kFarCard[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Far;Fiona\r\nFN:Fiona Far\r\nEND:VCARD\r\n";

// COM1 as a pseudo-terminal with the line paced as a UART's; false when
// the registry refuses. It takes effect at the next boot.
bool PutCom1OnAPty() {
    HKEY key = nullptr;
    DWORD pace = 1;
    const std::u16string pty = u"pty";
    bool ok = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\Serial1", 0, nullptr, 0, 0, nullptr, &key,
                              nullptr) == ERROR_SUCCESS &&
              RegSetValueExW(key, u"Backend", 0, REG_SZ, reinterpret_cast<const BYTE*>(pty.c_str()),
                             static_cast<DWORD>((pty.size() + 1) * 2)) == ERROR_SUCCESS &&
              RegSetValueExW(key, u"PaceLine", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&pace), sizeof pace) ==
                  ERROR_SUCCESS;
    if (key) RegCloseKey(key);
    return ok;
}

// Whether this handheld keeps a link key for the far handheld.
bool Bonded() {
    std::u16string keys = std::u16string(host::air::kAirKey) + u"\\LinkKeys";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keys.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    std::u16string name = Widen(host::air::AddressKey(kFarAddress));
    bool kept = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return kept;
}

// The wizard: its window, its Next button, and the pages the tour gives it.
constexpr char16_t kWizardClass[] = u"Pairwell!";
constexpr int kWizardNext = 502;
constexpr char16_t kWizardFile[] = u"\\windows\\tour.txt";
constexpr char kWizardPages[] =
    "// The tour's pages: the other handheld as a serial device\r\n"
    "[Devices]\r\n"
    "Device=Far handheld\r\n"
    "Start=SEARCH\r\n"
    "End=BOND\r\n"
    "[SEARCH]\r\n"
    "Next=BOND\r\n"
    "Back=PAGE_PICK\r\n"
    "Action=PAGE_SEARCH\r\n"
    "Title=Find the other handheld\r\n"
    "HTML=<p>The other handheld is on the air.</p><p>Tap Next and choose it from the list.</p>\r\n"
    "[BOND]\r\n"
    "Next=PAGE_FINISH\r\n"
    "Back=SEARCH\r\n"
    "Action=PAGE_BOND\r\n"
    "Title=Bond with it\r\n"
    "HTML=<p>Tap Next and enter the PIN the other handheld was given.</p>\r\n";

// Taps Next as the user would; false when the button is missing or disabled,
// or the wizard does not answer within a minute (a box nobody answers).
bool PressNext(HWND wizard) {
    HWND next = GetDlgItem(wizard, kWizardNext);
    if (next == nullptr || !IsWindowEnabled(next)) return false;
    return SendAnswered(next, BM_CLICK, 0, 0);
}

}  // namespace

bool BootWithRadioOnAPty(TourState& t) {
    host::BootResult boot = host::BootDevice();
    if (!boot.ok) return t.Failed("the device does not boot: " + boot.error);
    // COM1 left as a new device has it (the in-process line "radio") goes on
    // a pseudo-terminal; a line the user chose is kept.
    const char16_t* port = u"Drivers\\BuiltIn\\Serial1";
    if (host::RegistryString(HKEY_LOCAL_MACHINE, port, u"Backend").value_or(u"pipe") == u"pipe" &&
        host::RegistryString(HKEY_LOCAL_MACHINE, port, u"Pipe").value_or(u"radio") == u"radio") {
        std::printf("  COM1 set to a pseudo-terminal for the tour; the device boots again to use it\n");
        for (const char16_t* value : {u"Backend", u"PaceLine"}) t.kept.Keep(port, value);
        if (!PutCom1OnAPty()) return t.Failed("cannot put COM1 on a pseudo-terminal");
        if (std::string error = host::ShutdownDevice(); !error.empty())
            return t.Failed("the registry was not saved: " + error);
        boot = host::BootDevice();
        if (!boot.ok) return t.Failed("the device does not boot again: " + boot.error);
    }
    t.booted = true;
    if (!t.ReadContactsBefore()) return t.Failed("cannot read this handheld's contacts");
    // Every later step uses the device as it runs.
    ShareRunningDevice(true);
    PrintDrivers();
    ReportDriverFailures(boot);
    for (const host::DriverFailure& f : boot.failed_drivers)
        if (f.key == port) return t.Failed("COM1, the radio's port, did not load: " + DriverFailureWords(f));
    if (!DemoBcspTransport())
        return t.Failed("the BCSP link to the radio did not come up, or the radio did not answer");
    t.user.Snap("booted");
    return true;
}

bool FarHandheldOnTheAir(TourState& t) {
    std::filesystem::create_directories(t.farRoot / "fs" / "Windows");
    std::ofstream(t.farRoot / "fs" / "Windows" / ".vcf", std::ios::binary) << kFarCard;
    if (t.RunFar({"air", "on"}) != 0 || t.RunFar({"air", "set", "name", "Far handheld"}) != 0 ||
        t.RunFar({"air", "set", "address", kFarAddressText}) != 0 ||
        t.RunFar({"air", "set", "class", kFarClassText}) != 0)
        return false;
    if (!t.StartFarPhone()) return false;
    std::printf("  far handheld (%s): %s", t.farRoot.c_str(), ReadText(t.farLog).c_str());
    // This handheld on the same air. The far handheld is new to each tour:
    // a bond kept from an earlier tour would be one-sided, and goes.
    // The bond the tour makes goes again at its end.
    t.kept.Keep(std::u16string(host::air::kAirKey) + u"\\LinkKeys", Widen(host::air::AddressKey(kFarAddress)));
    LONG dropped = host::air::DeleteAirSubValue(u"LinkKeys", Widen(host::air::AddressKey(kFarAddress)));
    if (dropped != ERROR_SUCCESS && dropped != ERROR_FILE_NOT_FOUND)
        return t.Failed("cannot drop the bond an earlier tour left: " + ErrorWords(dropped));
    for (const char16_t* value : {u"Enabled", u"Name"}) t.kept.Keep(host::air::kAirKey, value);
    if (!host::air::WriteAirDword(u"Enabled", 1) || !host::air::WriteAirString(u"Name", u"Tour handheld"))
        return t.Failed("cannot put this handheld on the air");
    if (GetRfcInterface(&t.rfc, 0) != 0 || t.rfc == nullptr) return t.Failed("the stack does not start");
    host::air::TcpAir* air = host::air::CurrentAir();
    if (air == nullptr) return t.Failed("this handheld could not go on the air");
    std::printf("  this handheld: %s \"Tour handheld\"\n", host::air::FormatAddress(air->Local().address).c_str());
    std::u16string name;
    if (FindOnTheAir(kFarAddress, kFarPhoneChannel, &name)) {
        std::printf("  on the air: %s \"%s\", a phone (class %s) with dial-up networking on channel %u\n",
                    kFarAddressText, Narrow(name).c_str(), kFarClassText, kFarPhoneChannel);
        return true;
    }
    return t.Failed("the far handheld is not on the air with its dial-up networking");
}

bool PairWithPin(TourState& t) {
    if (Bonded()) {
        std::printf("  bonded with %s already (through Pairguide)\n", kFarAddressText);
        return true;
    }
    host::air::PairStatus status = host::air::CurrentAir()->Pair(kFarAddress, kPin);
    std::printf("  bonding with %s using the PIN both sides were given: %s\n", kFarAddressText,
                host::air::PairStatusText(status));
    if (status != host::air::PairStatus::kOk || !Bonded()) return t.Failed("the bond was not made");
    return true;
}

bool PairThroughPairguide(TourState& t) {
    if (!WriteDeviceFile(kWizardFile, kWizardPages)) return t.Failed("cannot write the wizard's pages");
    host::StartedProgram program;
    // Type 3, a serial device: the search lists every device found.
    if (!host::StartProgram(u"Pairguide.exe", std::u16string(u"3 ") + kWizardFile, &program))
        return t.Failed("Pairguide.exe does not start: " + ErrorWords(GetLastError()));
    ProgramGuard guard(program);
    HWND wizard = WaitForWindow(kWizardClass);
    if (wizard == nullptr) return t.Failed("the wizard showed no window");
    // The person at the handheld answers what the wizard opens over itself.
    t.user.Start("pairguide", kFarPickText, Widen(kPin));
    // Welcome, device choice, search (the picker), bond (the PIN), success, Finish.
    for (const char* page : {"welcome", "device", "search", "bond", "finished"}) {
        t.user.Snap("pairguide-" + std::string(page), wizard);
        if (!PressNext(wizard)) return t.Failed(std::string("the wizard's Next did not act on its ") + page + " page");
    }
    t.user.Stop();
    if (WaitForSingleObject(program.process, 10000) != WAIT_OBJECT_0)
        return t.Failed("the wizard did not close after Finish");
    if (!Bonded()) return t.Failed("the wizard ended without a bond with the far handheld");
    std::u16string favourite = FavouriteDevice(FAVORITE_COM);
    if (!SameAddress(favourite, kFarPickText))
        return t.Failed("the favourite serial device is \"" + Narrow(favourite) + "\", not the far handheld");
    std::printf("  the wizard found \"Far handheld\", made it the favourite serial device and bonded by PIN\n");
    return true;
}

}  // namespace handheld::tour
