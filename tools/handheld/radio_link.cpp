/*
 * Brings up the device's side of the BCSP link and carries HCI commands over it. BringUp loads
 * COM1 if needed, puts a radio model on its far end where the device supplies one, loads Uartlink
 * and lets Connect open BTD1: and establish the link. Command relies on the handles Connect leaves
 * behind, so it needs a BringUp that returned true. The object remembers what it activated itself,
 * and its destructor undoes just that.
 */
#include "radio_link.h"

#include <cstdio>
#include <cwchar>

#include "arguments.h"
#include "boot/boot.h"
#include "btd_interface.h"
#include "commands.h"
#include "devices/device_manager.h"
#include "registry/registry_values.h"

namespace handheld {
namespace {

constexpr char16_t kRadioPort[] = u"Drivers\\BuiltIn\\Serial1";
constexpr char16_t kUartlinkKey[] = u"Drivers\\BuiltIn\\Uartlink";

bool PortLoaded(const std::u16string& name) {
    for (const auto& d : host::ListActiveDevices())
        if (d.name == name) return true;
    return false;
}

std::string Setting(const std::u16string& key, const char16_t* name, const char16_t* otherwise) {
    return Narrow(host::RegistryString(HKEY_LOCAL_MACHINE, key, name).value_or(otherwise));
}

// The tty behind the loaded COM1 (empty: none).
std::string Com1Tty() {
    // The path is read from the loaded device's active key, not from the built-in one, so it is
    // known only while COM1 is loaded.
    for (const auto& d : host::ListActiveDevices())
        if (d.name == u"COM1:") return Setting(d.active_key, u"TtyPath", u"");
    return {};
}

// What COM1 is attached to, in words.
std::string Com1Line() {
    // These fallbacks match those in FarEndOfCom1; if they drift apart, the failure message names
    // another line than the one tried.
    std::string backend = Setting(kRadioPort, u"Backend", u"pipe");
    if (backend == "pipe") return "the in-process line \"" + Setting(kRadioPort, u"Pipe", u"COM1") + "\"";
    std::string tty = Com1Tty();
    if (backend == "pty") return "the pseudo-terminal " + (tty.empty() ? std::string("(not open)") : tty);
    return "the " + backend + " line " + (tty.empty() ? Setting(kRadioPort, u"Path", u"(no path)") : tty);
}

// Puts the radio model on COM1's line when the device itself supplies the
// radio there (an in-process line, or a pseudo-terminal the caller gives
// it), telling truly what is on the far end of COM1.
std::unique_ptr<radio::RadioModel> FarEndOfCom1(FreePty pty) {
    // Null is not a failure here: something else may be on the line, and BringUp goes on and lets
    // the link's handshake decide.
    std::string backend = Setting(kRadioPort, u"Backend", u"pipe");
    if (backend == "pipe") {
        std::string pipe = Setting(kRadioPort, u"Pipe", u"COM1");
        auto model = radio::RadioModel::OnPipe(pipe);
        if (model)
            std::printf("  radio model on the far end of COM1 (in-process line \"%s\")\n", pipe.c_str());
        else
            std::printf("  COM1's in-process line \"%s\" already has a far end; it answers instead\n", pipe.c_str());
        return model;
    }
    std::string tty = Com1Tty();
    if (backend == "pty" && !tty.empty() && pty == FreePty::kTakeIt) {
        // The pseudo-terminal's other end is free: the radio model takes it,
        // as `handheld radio --tty` would.
        radio::RadioSettings settings;
        settings.pace = true;
        std::string error;
        auto model = radio::RadioModel::OnTty(tty, settings, &error);
        if (model)
            std::printf("  radio model on COM1's pseudo-terminal %s\n", tty.c_str());
        else
            std::printf("  COM1 is the pseudo-terminal %s; the radio model cannot use it: %s\n", tty.c_str(),
                        error.c_str());
        return model;
    }
    if (backend == "pty" && tty.empty())
        std::printf("  COM1 is a pseudo-terminal that is not open: no radio\n");
    else
        std::printf("  COM1 is %s: the radio is whatever is on its far end\n", Com1Line().c_str());
    return nullptr;
}

}  // namespace

// Takes things down in the reverse of their dependence: handles, driver, radio model, port. The
// model is reset by hand because as a member it would otherwise outlive this body, and so the port
// it sits on.
RadioLink::~RadioLink() {
    if (device_ != INVALID_HANDLE_VALUE) CloseHandle(device_);
    if (hci_) CloseHandle(hci_);
    if (driver_) DeactivateDevice(driver_);
    model_.reset();
    if (port_) DeactivateDevice(port_);
}

bool RadioLink::BringUp(FreePty pty) {
    if (!host::RegistryKeyExists(HKEY_LOCAL_MACHINE, kUartlinkKey)) host::WriteDefaultRegistry();
    if (!PortLoaded(u"COM1:")) {
        // Set only when this object loads COM1, so a port that was already loaded stays loaded
        // after the destructor.
        port_ = ActivateDevice(kRadioPort, 0);
        if (port_ == nullptr) {
            why_ = "COM1, the radio's port, did not load (" + ErrorWords(GetLastError()) + ")";
            return false;
        }
    }
    // The model is in place before the link is opened, so the driver's SYNC finds something to
    // answer it.
    model_ = FarEndOfCom1(pty);
    driver_ = ActivateDevice(kUartlinkKey, 0);
    if (driver_ == nullptr) {
        why_ = "Uartlink.dll did not load (" + ErrorWords(GetLastError()) + ")";
        return false;
    }
    std::printf("  Uartlink loaded as BTD1: (HKLM\\%s)\n", Narrow(kUartlinkKey).c_str());
    DWORD start = GetTickCount();
    bool up = Connect();
    // Unsigned subtraction keeps the time right even when the tick count wraps to 0 in between.
    milliseconds_ = GetTickCount() - start;
    // If BTD1: did not open, Connect has already given the reason, and it is kept; an empty reason
    // means the open request itself failed.
    if (!up && why_.empty())
        why_ = "the radio did not answer the link's SYNC within " + std::to_string(milliseconds_) + " ms (COM1 is " +
               Com1Line() + ")";
    return up;
}

bool RadioLink::Connect() {
    // The stack's open: the four events it waits on, by name.
    BtdOpenRecord record{};
    const char16_t* names[4] = {u"radio link HCI", u"radio link ACL", u"radio link SCO", u"radio link SCO block"};
    WCHAR* fields[4] = {record.hciEvent, record.aclData, record.scoData, record.scoBlock};
    // One character less than the limit is copied, and the record starts zeroed, so even a name
    // cut short stays terminated.
    for (int i = 0; i < 4; ++i) wcsncpy(fields[i], names[i], BTD_EVENT_NAME_CHARS - 1);
    // Created under the name passed in the record and before the open request, so a signal from
    // the driver finds it. It resets itself after each wait. Only this one of the four is needed,
    // since Command reads nothing but HCI events.
    hci_ = CreateEventW(nullptr, FALSE, FALSE, record.hciEvent);
    device_ = CreateFileW(u"BTD1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device_ == INVALID_HANDLE_VALUE) {
        why_ = "BTD1: does not open (" + ErrorWords(GetLastError()) + ")";
        return false;
    }
    DWORD returned = 0;
    return DeviceIoControl(device_, IOCTL_BTD_OPEN, &record, sizeof record, nullptr, 0, &returned, nullptr);
}

// On entry *length is the room in `event`, on success the size of the event; on failure it is
// unchanged.
bool RadioLink::Command(const BYTE* command, DWORD size, BYTE* event, DWORD* length) {
    DWORD returned = 0;
    if (!DeviceIoControl(device_, IOCTL_BTD_SEND_COMMAND, const_cast<BYTE*>(command), size, nullptr, 0, &returned,
                         nullptr))
        return false;
    for (int tries = 0; tries < 2; ++tries) {
        // Reading comes before waiting, so an event that is already there costs no delay. The
        // wait's result is not looked at, as the next read shows whether something came. Two
        // failed reads mean up to 10 seconds of waiting before false.
        if (DeviceIoControl(device_, IOCTL_BTD_READ_EVENT, nullptr, 0, event, *length, &returned, nullptr)) {
            *length = returned;
            return true;
        }
        WaitForSingleObject(hci_, 5000);
    }
    return false;
}

}  // namespace handheld
