/*
 * Plays the radio on a tty until a signal or a time limit and then prints its traffic counts, and
 * separately shows the BCSP link at work with two HCI commands. Radio drives the radio model
 * directly, as the far end of a line. DemoBcspTransport works from the device's side, through a
 * RadioLink that loads the driver, and decodes the events that come back.
 */
#include "radio_command.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "arguments.h"
#include "radio/radio_model.h"
#include "radio_link.h"

namespace handheld {

const char kRadioOptions[] =
    "  PATH       the tty, e.g. the slave of a COM port with Backend \"pty\" (its TtyPath or Link)\n"
    "  --pace     keep the radio's transmitter to the line's baud rate\n"
    "  --crc      send every BCSP packet with a CRC\n"
    "  --silent   hear nothing, say nothing (the link never comes up)\n"
    "  --loss N   lose one frame in N each way\n"
    "  --seconds N  stop after N seconds (default: until interrupted)\n";

namespace {

// The signal handler does nothing but set this flag. The loop in Radio polls it about every 100 ms
// and then leaves the normal way, so the counts are still printed.
std::atomic<bool> g_interrupted{false};

void OnSignal(int) { g_interrupted = true; }

constexpr char kRadioLine[] = "radio --tty PATH [--pace] [--crc] [--silent] [--loss N] [--seconds N]";

// Bytes 03 0C 00 become "03 0C 00". The buffer fits the longest piece exactly: a space, two digits
// and the terminator.
std::string Hex(const BYTE* data, DWORD size) {
    std::string out;
    char byte[4];
    for (DWORD i = 0; i < size; ++i) {
        std::snprintf(byte, sizeof byte, "%s%02X", i ? " " : "", data[i]);
        out += byte;
    }
    return out;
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
        // Checked before the branches below step to the value with ++i, so that index always
        // exists.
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
            // The upper limit lets the value fit the unsigned it is cast to for SetLossEvery.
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
        // Flushed line by line, so a reader on a pipe sees each event as it happens.
        std::fflush(stdout);
    });
    model->SetSilent(silent);
    model->SetLossEvery(static_cast<unsigned>(loss));
    std::printf("radio: on %s%s, waiting for the host's SYNC\n", tty.c_str(), silent ? " (silent)" : "");
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Without --seconds this is simply the present moment, and the loop ignores it because it
    // tests for 0 first.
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
    RadioLink link;
    if (!link.BringUp(FreePty::kTakeIt)) {
        std::printf("  the BCSP link did not come up: %s\n", link.why().c_str());
        return false;
    }
    std::printf("  IOCTL_BTD_OPEN: BCSP link established in %u ms (SYNC, SYNC RESP, CONF, CONF RESP)\n",
                link.Milliseconds());
    // An HCI command starts with its opcode, low byte first, and then its parameter length: 03 0C
    // 00 is opcode 0x0C03 with no parameters.
    const BYTE reset[] = {0x03, 0x0C, 0x00};
    const BYTE address[] = {0x09, 0x10, 0x00};
    BYTE event[260];
    DWORD length = sizeof event;
    // In a Command Complete event the status follows the event code, the length, the packet count
    // and the two opcode bytes. It is thus byte 5, and the event must be at least 6 bytes long.
    if (!link.Command(reset, sizeof reset, event, &length) || length <= 5 || event[5] != 0) return false;
    std::printf("  HCI_Reset          -> event %s (Command Complete, status 0x%02X)\n", Hex(event, length).c_str(),
                event[5]);
    // Command left the size of the last event here, so the full capacity has to be set again.
    length = sizeof event;
    // Twelve bytes are the six up to the status and the six of the address. The address arrives
    // lowest byte first and is therefore printed from event[11] down to event[6].
    if (!link.Command(address, sizeof address, event, &length) || length < 12) return false;
    std::printf("  HCI_Read_BD_ADDR   -> %02X:%02X:%02X:%02X:%02X:%02X\n", event[11], event[10], event[9], event[8],
                event[7], event[6]);
    return true;
}

}  // namespace handheld
