#include "radio_command.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "arguments.h"
#include "btd_interface.h"
#include "devices/device_manager.h"
#include "registry/registry_values.h"
#include "radio/radio_model.h"
#include "boot/boot.h"

namespace handheld {

const char kRadioOptions[] =
    "  PATH       the tty, e.g. the slave of a COM port with Backend \"pty\" (its TtyPath or Link)\n"
    "  --pace     keep the radio's transmitter to the line's baud rate\n"
    "  --crc      send every BCSP packet with a CRC\n"
    "  --silent   hear nothing, say nothing (the link never comes up)\n"
    "  --loss N   lose one frame in N each way\n"
    "  --seconds N  stop after N seconds (default: until interrupted)\n";

namespace {

std::atomic<bool> g_interrupted{false};

void OnSignal(int) { g_interrupted = true; }

constexpr char kRadioLine[] = "radio --tty PATH [--pace] [--crc] [--silent] [--loss N] [--seconds N]";

std::string Hex(const BYTE* data, DWORD size) {
    std::string out;
    char byte[4];
    for (DWORD i = 0; i < size; ++i) {
        std::snprintf(byte, sizeof byte, "%s%02X", i ? " " : "", data[i]);
        out += byte;
    }
    return out;
}

// The demo's stand-in for the stack: one event, a command, its answer.
struct DemoStack {
    HANDLE device = INVALID_HANDLE_VALUE;
    HANDLE hci = nullptr;

    bool Connect() {
        BtdOpenRecord record{};
        const char16_t* names[4] = {u"demo HCI", u"demo ACL", u"demo SCO", u"demo SCO block"};
        WCHAR* fields[4] = {record.hciEvent, record.aclData, record.scoData, record.scoBlock};
        for (int i = 0; i < 4; ++i) wcsncpy(fields[i], names[i], BTD_EVENT_NAME_CHARS - 1);
        hci = CreateEventW(nullptr, FALSE, FALSE, record.hciEvent);
        device = CreateFileW(u"BTD1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD returned = 0;
        return device != INVALID_HANDLE_VALUE &&
               DeviceIoControl(device, IOCTL_BTD_OPEN, &record, sizeof record, nullptr, 0, &returned, nullptr);
    }
    bool Command(const BYTE* command, DWORD size, BYTE* event, DWORD* length) {
        DWORD returned = 0;
        if (!DeviceIoControl(device, IOCTL_BTD_SEND_COMMAND, const_cast<BYTE*>(command), size, nullptr, 0, &returned,
                             nullptr))
            return false;
        for (int tries = 0; tries < 2; ++tries) {
            if (DeviceIoControl(device, IOCTL_BTD_READ_EVENT, nullptr, 0, event, *length, &returned, nullptr)) {
                *length = returned;
                return true;
            }
            WaitForSingleObject(hci, 5000);
        }
        return false;
    }
    ~DemoStack() {
        if (device != INVALID_HANDLE_VALUE) CloseHandle(device);
        if (hci) CloseHandle(hci);
    }
};

bool PortLoaded(const std::u16string& name) {
    for (const auto& d : host::ListActiveDevices())
        if (d.name == name) return true;
    return false;
}

constexpr char16_t kRadioPort[] = u"Drivers\\BuiltIn\\Serial1";

std::string Setting(const std::u16string& key, const char16_t* name, const char16_t* otherwise) {
    return Narrow(host::RegistryString(HKEY_LOCAL_MACHINE, key, name).value_or(otherwise));
}

// Puts the radio model on COM1's line when that line is an in-process pipe
// (null otherwise), telling truly what is on the far end of COM1.
std::unique_ptr<radio::RadioModel> FarEndOfCom1() {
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
    std::string tty;
    for (const auto& d : host::ListActiveDevices())
        if (d.name == u"COM1:") tty = Setting(d.active_key, u"TtyPath", u"");
    if (backend == "pty" && !tty.empty()) {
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
    if (backend == "pty")
        std::printf("  COM1 is a pseudo-terminal that is not open: no radio\n");
    else
        std::printf("  COM1 is the %s line %s: the radio is whatever is on its far end\n", backend.c_str(),
                    tty.empty() ? Setting(kRadioPort, u"Path", u"(no path)").c_str() : tty.c_str());
    return nullptr;
}

}  // namespace

int Radio(const Options& options) {
    std::string tty;
    radio::RadioSettings settings;
    bool silent = false;
    uint64_t loss = 0;
    uint64_t seconds = 0;
    for (size_t i = 1; i < options.args.size(); ++i) {
        const std::string& a = options.args[i];
        bool has_value = i + 1 < options.args.size();
        if ((a == "--tty" || a == "--loss" || a == "--seconds") && !has_value) {
            return Misuse(a + " needs a value", kRadioLine);
        } else if (a == "--tty") {
            tty = options.args[++i];
        } else if (a == "--pace") {
            settings.pace = true;
        } else if (a == "--crc") {
            settings.bcsp.send_crc = true;
        } else if (a == "--silent") {
            silent = true;
        } else if (a == "--loss") {
            if (!ParseNumber(options.args[++i], 0, 1000000, &loss))
                return BadArgument("--loss", options.args[i], "a number from 0 (no loss) to 1000000", kRadioLine);
        } else if (a == "--seconds") {
            if (!ParseNumber(options.args[++i], 1, 31536000, &seconds))
                return BadArgument("--seconds", options.args[i], "a number of seconds from 1 to 31536000", kRadioLine);
        } else {
            return Misuse("unexpected argument '" + a + "'", kRadioLine);
        }
    }
    if (tty.empty()) return Misuse("--tty PATH is required", kRadioLine);
    std::string error;
    auto model = radio::RadioModel::OnTty(tty, settings, &error);
    if (!model) {
        std::fprintf(stderr, "handheld: cannot use %s: %s\n", tty.c_str(), error.c_str());
        return 1;
    }
    model->SetLogger([](const std::string& line) {
        std::printf("radio: %s\n", line.c_str());
        std::fflush(stdout);
    });
    model->SetSilent(silent);
    model->SetLossEvery(static_cast<unsigned>(loss));
    std::printf("radio: on %s%s, waiting for the host's SYNC\n", tty.c_str(), silent ? " (silent)" : "");
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!g_interrupted && (seconds == 0 || std::chrono::steady_clock::now() < end))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto stats = model->Stats();
    std::printf("radio: %llu commands, %llu ACL packets, %llu SCO packets, %llu vendor requests\n",
                static_cast<unsigned long long>(stats.commands), static_cast<unsigned long long>(stats.acl_in),
                static_cast<unsigned long long>(stats.sco_in), static_cast<unsigned long long>(stats.vendor_in));
    return 0;
}

bool DemoBcspTransport() {
    std::printf("== The BCSP transport: Uartlink and the radio on COM1\n");
    const std::u16string uartlink_key = u"Drivers\\BuiltIn\\Uartlink";
    if (!host::RegistryKeyExists(HKEY_LOCAL_MACHINE, uartlink_key)) host::WriteDefaultRegistry();
    HANDLE port = nullptr;
    if (!PortLoaded(u"COM1:")) port = ActivateDevice(u"Drivers\\BuiltIn\\Serial1", 0);
    auto model = FarEndOfCom1();
    HANDLE driver = ActivateDevice(uartlink_key.c_str(), 0);
    if (driver == nullptr) {
        std::printf("  Uartlink.dll did not load (error %u)\n", GetLastError());
        if (port) DeactivateDevice(port);
        return false;
    }
    std::printf("  Uartlink loaded as BTD1: (HKLM\\%s)\n", Narrow(uartlink_key).c_str());
    bool answered = false;
    {
        DemoStack stack;
        DWORD start = GetTickCount();
        if (!stack.Connect()) {
            std::printf("  IOCTL_BTD_OPEN failed: the link did not come up\n");
        } else {
            std::printf("  IOCTL_BTD_OPEN: BCSP link established in %u ms (SYNC, SYNC RESP, CONF, CONF RESP)\n",
                        GetTickCount() - start);
            const BYTE reset[] = {0x03, 0x0C, 0x00};
            const BYTE address[] = {0x09, 0x10, 0x00};
            BYTE event[260];
            DWORD length = sizeof event;
            bool reset_ok = stack.Command(reset, sizeof reset, event, &length) && length > 5 && event[5] == 0;
            if (reset_ok) {
                std::printf("  HCI_Reset          -> event %s (Command Complete, status 0x%02X)\n",
                            Hex(event, length).c_str(), length > 5 ? event[5] : 0xFF);
            }
            length = sizeof event;
            if (reset_ok && stack.Command(address, sizeof address, event, &length) && length >= 12) {
                answered = true;
                std::printf("  HCI_Read_BD_ADDR   -> %02X:%02X:%02X:%02X:%02X:%02X\n", event[11], event[10], event[9],
                            event[8], event[7], event[6]);
            }
        }
    }
    DeactivateDevice(driver);
    model.reset();
    if (port) DeactivateDevice(port);
    return answered;
}

}  // namespace handheld
