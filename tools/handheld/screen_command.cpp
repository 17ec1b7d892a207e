// handheld screen: boots the device, serves its live screen as a web page on
// 127.0.0.1 under a random secret, and takes the commands later invocations
// of the tool on the same root hand to it, until Ctrl-C (or SIGTERM).
#include "screen_command.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "air_commands.h"
#include "arguments.h"
#include "boot/boot.h"
#include "contacts_command.h"
#include "host_commands.h"
#include "menus/menu_window.h"
#include "modules/platform_windows.h"
#include "posix/command_door.h"
#include "screen/screen_server.h"
#include "start_menu.h"
#include "window/dialog_hooks.h"
#include "window/screen.h"
#include "window/window_hooks.h"

namespace handheld {

const char kScreenUsage[] = "screen [--profile 240x320|320x240|240x240|480x640|640x480[@DPI]] [--port N]";

namespace {

struct Size {
    int width;
    int height;
};
constexpr Size kSizes[] = {{240, 320}, {320, 240}, {240, 240}, {480, 640}, {640, 480}};

struct ScreenOptions {
    std::optional<host::ScreenProfile> profile;
    int port = 0;
};

int ParseScreenOptions(const Options& options, ScreenOptions* out) {
    for (size_t i = 1; i < options.args.size(); i += 2) {
        const std::string& option = options.args[i];
        if (i + 1 >= options.args.size()) return Misuse(option + " needs a value", kScreenUsage);
        const std::string& value = options.args[i + 1];
        if (option == "--profile") {
            auto profile = host::ParseScreenProfile(value);
            bool known = false;
            for (const Size& s : kSizes)
                known = known || (profile && profile->width == s.width && profile->height == s.height);
            if (!known || profile->dpi < 48 || profile->dpi > 480)
                return BadArgument("--profile", value, "one of the screens (DPI from 48 to 480)", kScreenUsage);
            out->profile = profile;
        } else if (option == "--port") {
            uint64_t port = 0;
            if (!ParseNumber(value, 0, 65535, &port))
                return BadArgument("--port", value, "a port from 0 (any free one) to 65535", kScreenUsage);
            out->port = static_cast<int>(port);
        } else {
            return Misuse("unknown option '" + option + "'", kScreenUsage);
        }
    }
    return 0;
}

// What later invocations may hand to the running device.
struct Handed {
    const char* name;
    int (*run)(const Options&);
};
constexpr Handed kHanded[] = {
    {"run", Run},          {"pim", Pim}, {"applet", Applet}, {"install", Install}, {"uninstall", Uninstall},
    {"contacts", Contacts}};

int TakeCommand(const std::filesystem::path& root, const std::string& address, const std::vector<std::string>& args) {
    if (args[0] == "screen") {
        std::fprintf(Out(), "the device's screen is at %s\n", address.c_str());
        return 0;
    }
    Options options{root, args};
    if (args[0] == "air" && IsAirSettingCommand(options)) return AirOnRunningDevice(options);
    for (const Handed& h : kHanded)
        if (args[0] == h.name) return h.run(options);
    return Fail("'" + args[0] + "' cannot run while the screen holds " + root.string());
}

volatile std::sig_atomic_t g_stop = false;
void AskToStop(int) { g_stop = true; }

// Asks every program to close (as the device does when it is switched off).
void ClosePrograms() {
    for (const host::WindowSnapshot& w : host::SnapshotWindows())
        if (w.parent == nullptr) PostMessageW(w.hwnd, WM_CLOSE, 0, 0);
}

// Waits for the programs to end; whether they all did in time.
bool WaitForEnd(std::vector<host::StartedProgram>& programs, std::chrono::milliseconds patience) {
    bool ended = true;
    for (host::StartedProgram& p : programs) {
        ended = WaitForSingleObject(p.process, static_cast<DWORD>(patience.count())) == WAIT_OBJECT_0 && ended;
        CloseHandle(p.process);
        CloseHandle(p.thread);
    }
    programs.clear();
    return ended;
}

}  // namespace

bool IsHandedToScreen(const Options& options) {
    const std::string& command = options.args[0];
    if (command == "screen" || (command == "air" && IsAirSettingCommand(options))) return true;
    for (const Handed& h : kHanded)
        if (command == h.name) return true;
    return false;
}

int Screen(const Options& options) {
    ScreenOptions screen_options;
    if (int misuse = ParseScreenOptions(options, &screen_options); misuse != 0) return misuse;
    // Ctrl-C and SIGTERM switch the device off in order.
    g_stop = false;
    std::signal(SIGINT, AskToStop);
    std::signal(SIGTERM, AskToStop);

    host::BootResult boot;
    if (!BootOrReport(&boot)) return kFailed;
    if (screen_options.profile) host::SetScreenProfile(*screen_options.profile);
    // Message boxes stay open for the person to answer on the screen.
    host::SetMessageBoxHandler([](HWND, std::u16string, std::u16string, UINT) { return 0; });
    // Pop-up menus too: drawn on the screen, chosen with the stylus.
    host::SetPopupMenuHandler(host::ChooseFromMenuWindow);
    ShareRunningDevice(true);
    // The platform's programs that the device's programs talk to run with it.
    std::vector<host::StartedProgram> platform = host::StartPlatformPrograms();

    int code = 0;
    bool busy = false;
    {
        DeviceStartList start(options.root);  // after the door, its hand-overs end
        screen::ScreenFrames frames;
        screen::TouchPanel panel;
        screen::ScreenServer server(&frames, &panel, &start);
        host::posix::CommandDoor door;
        std::string error;
        if (!server.Start(screen_options.port, &error)) {
            code = Fail(error);
        } else if (std::string address = server.Address(); !door.Open(
                       options.root,
                       [&](const std::vector<std::string>& args, FILE* out, FILE* err) {
                           ScopedOutput output(out, err);
                           return TakeCommand(options.root, address, args);
                       },
                       &error)) {
            code = Fail(error);
        } else {
            std::printf(
                "the device's screen is at %s\n"
                "open it in a browser on this machine; handheld run, pim, applet, install, contacts and\n"
                "the air settings on this root act on this device; Ctrl-C switches it off\n",
                address.c_str());
            std::fflush(stdout);
            while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::printf("switching the device off\n");
        }
        door.Close();
        server.Stop();
        ClosePrograms();
        busy = !door.WaitIdle(std::chrono::seconds(5)) || !WaitForEnd(platform, std::chrono::seconds(5));
        if (busy) code = code ? code : Fail("a program did not close within 5 seconds");
        if (busy) {
            // Commands still wait for their programs: save the device and leave without them.
            ShareRunningDevice(false);
            int saved = Shutdown();
            std::fflush(nullptr);
            std::_Exit(saved ? saved : code);
        }
    }
    host::SetMessageBoxHandler(nullptr);
    host::SetPopupMenuHandler(nullptr);
    ShareRunningDevice(false);
    int saved = Shutdown();
    return saved ? saved : code;
}

}  // namespace handheld
