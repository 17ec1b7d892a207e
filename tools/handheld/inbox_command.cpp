// The far end of a push for a handheld without its inbox program: the
// server half of the OBEX application layer on its own window thread, as
// the inbox program runs it, its reports printed.
#include "inbox_command.h"

#include <obapp.h>
#include <obapp_hooks.h>
#include <obstore.h>
#include <stdarg.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "air/address_text.h"
#include "air/settings.h"
#include "air/tcp_air.h"
#include "arguments.h"
#include "boot/boot.h"
#include "modules/program_hosts.h"
#include "pin_input.h"

namespace handheld {
namespace {

constexpr char kInboxUsage[] = "air inbox [--folders] [--pin -] [--seconds N]";
constexpr char16_t kStrings[] = u"HandheldInbox.dll";

std::atomic<bool> g_stop{false};
// Object Push, or File Transfer with folder browsing.
BYTE g_mode = OBAPP_MODE_OBJECT_PUSH;
void OnSignal(int) { g_stop = true; }

void Say(const char* prefix, const std::string& text) {
    std::printf("%s%s\n", prefix, text.c_str());
    std::fflush(stdout);
}

// The channel the server listens on and the TCP port it is exposed on, so a
// standard tool can be pointed at it (`air expose` takes the channel).
std::string Where(const host::air::TcpAir& air) {
    std::string where;
    const std::map<BYTE, uint16_t> exposed = air.ExposedPorts();
    for (const auto& [channel, port] : air.ChannelPorts()) {
        where += (where.empty() ? " on channel " : ", ") + std::to_string(channel);
        auto tcp = exposed.find(channel);
        if (tcp != exposed.end()) where += " (also 127.0.0.1:" + std::to_string(tcp->second) + ")";
    }
    return where;
}

// The window thread of the inbox: the layer set up, then its messages
// served until WM_QUIT.
DWORD ServeInbox() {
    HINSTANCE strings = LoadLibraryW(kStrings);
    if (strings == nullptr) return 1;
    OBAPP_SetStringModule(strings);
    OBAPP_InitServer(g_mode);
    host::air::TcpAir* air = host::air::CurrentAir();
    if (air == nullptr) {
        Say("", "not on the air (run 'handheld air on')");
        return 1;
    }
    Say("", host::air::FormatAddress(air->Local().address) + " \"" + Narrow(air->Local().name) + "\" serves " +
                (g_mode == OBAPP_MODE_FILE_TRANSFER ? "its shared folder" : "Object Push") + Where(*air) + "; ready");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    OBAPP_DeinitServer(g_mode);
    FreeLibrary(strings);
    return 0;
}

}  // namespace

int Inbox(const Options& options) {
    uint64_t seconds = 0;
    std::string pin;
    for (size_t i = 2; i < options.args.size(); ++i) {
        const std::string& a = options.args[i];
        if ((a == "--pin" || a == "--seconds") && i + 1 >= options.args.size())
            return Misuse(a + " needs a value", kInboxUsage);
        if (a == "--folders") {
            g_mode = OBAPP_MODE_FILE_TRANSFER;
        } else if (a == "--pin") {
            if (!ReadPin(options.args[++i], kInboxUsage, &pin)) return kMisuse;
        } else if (a == "--seconds") {
            if (!ParseNumber(options.args[++i], 1, 86400, &seconds))
                return BadArgument("--seconds", options.args[i], "a number from 1 to 86400", kInboxUsage);
        } else {
            return Misuse("unexpected argument '" + a + "'", kInboxUsage);
        }
    }
    host::BootResult boot;
    if (!BootOrReport(&boot)) return kFailed;
    if (!host::air::ReadAirSettings().enabled) {
        Shutdown();
        return Fail("this handheld is not on the air (run 'handheld air on')");
    }
    host::StartedProgram inbox;
    if (!host::StartHostedProcess(u"inbox.exe", ServeInbox, &inbox)) {
        Shutdown();
        return Fail("cannot start the inbox: " + ErrorWords(GetLastError()));
    }
    if (!pin.empty()) {
        // The air starts with the layer's first use of the stack.
        for (int i = 0; i < 500 && host::air::CurrentAir() == nullptr; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (host::air::TcpAir* air = host::air::CurrentAir()) air->SetPairingPin(pin);
        pin.assign(pin.size(), '\0');
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!g_stop && (seconds == 0 || std::chrono::steady_clock::now() < end) &&
           WaitForSingleObject(inbox.process, 100) == WAIT_TIMEOUT) {
    }
    PostThreadMessageW(inbox.thread_id, WM_QUIT, 0, 0);
    DWORD code = WaitForExit(&inbox);
    if (host::air::TcpAir* air = host::air::CurrentAir()) air->Stop();
    int shutdown = Shutdown();
    return code != 0 ? static_cast<int>(code) : shutdown;
}

}  // namespace handheld

// The layer's hooks: what a person at the far handheld would see.
extern "C" void App_Report(BYTE kind, const WCHAR* format, ...) {
    if (kind != OBAPP_SERVER_REPORT) return;
    WCHAR text[1024];
    va_list args;
    va_start(args, format);
    wvsprintfW(text, format, args);
    va_end(args);
    handheld::Say("", handheld::Narrow(text));
}
extern "C" void App_HandleObjectReceived(ObjectStoreEntry* entry) {
    handheld::Say("received ", handheld::Narrow(entry->name));
}
extern "C" void App_UpdateProgressBar(DWORD, DWORD, DWORD) {}
extern "C" void App_ClearClientProgress(void) {}
extern "C" void App_ClearServerProgress(void) {}
extern "C" void App_TagClientObject(ObjectStoreEntry*) {}
extern "C" void App_TagServerObject(ObjectStoreEntry*) {}
extern "C" void App_TransportLost(BOOL) {}
