/*
 * Carries out the tool's basic commands (booting, the registry, folder listing, running a program,
 * the demo) and holds helpers that other commands share. A command first checks its word count
 * with CountArgs. Boot and Run then bring the device up with BootOrReport, do their work and end
 * with Shutdown, whose failure becomes the exit code; the registry commands and List call neither.
 * A process-wide flag set by ShareRunningDevice turns both the boot and the shutdown into no-ops.
 * Text crosses between the terminal's UTF-8 and the device's UTF-16 through Widen and Narrow.
 */
#include "commands.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "arguments.h"
#include "boot/boot.h"
#include "files/ce_name.h"
#include "devices/device_manager.h"
#include "modules/module_table.h"
#include "modules/programs.h"
#include "window/window_hooks.h"
#include "radio_command.h"
#include "radio_link.h"
#include "tour/tour.h"
#include "registry/registry_store.h"

namespace handheld {

namespace {
// BootOrReport and Shutdown each test this flag, so it must not change between the two calls of
// one command: the device would be booted and left running, or shut down by a command that did not
// boot it.
std::atomic<bool> g_shared_device{false};
}  // namespace

void ShareRunningDevice(bool shared) { g_shared_device = shared; }

// Boots the device for a command; prints why when it cannot.
bool BootOrReport(host::BootResult* result) {
    // Only ok is set here; the list of failed drivers stays as the caller had it, and nothing is
    // reported again for a device that is already running.
    if (g_shared_device) {
        result->ok = true;
        return true;
    }
    *result = host::BootDevice();
    if (!result->ok) std::fprintf(Err(), "handheld: the device does not boot: %s\n", result->error.c_str());
    ReportDriverFailures(*result);
    return result->ok;
}

std::string DriverFailureWords(const host::DriverFailure& failure) {
    return ErrorWords(failure.error) + (failure.why.empty() ? "" : "; " + failure.why);
}

void ReportDriverFailures(const host::BootResult& boot) {
    // The device runs without them, as a handheld does; the person learns which and why.
    for (const host::DriverFailure& f : boot.failed_drivers)
        std::fprintf(Err(), "handheld: the driver of HKLM\\%s did not load: %s\n", Narrow(f.key).c_str(),
                     DriverFailureWords(f).c_str());
}

int Shutdown() {
    if (g_shared_device) return 0;
    std::string error = host::ShutdownDevice();
    if (error.empty()) return 0;
    std::fprintf(Err(), "handheld: the registry was not saved: %s\n", error.c_str());
    return 1;
}

namespace {

// A shown window of the program's own, by its title (empty: none).
std::u16string OpenWindowOf(DWORD process_id) {
    for (const host::WindowSnapshot& w : host::SnapshotWindows())
        if (w.parent == nullptr && w.process_id == process_id && (w.style & WS_VISIBLE) && !w.text.empty())
            return w.text;
    return {};
}

}  // namespace

// Waits in rounds of two seconds until the program ends or a titled window of its own is found.
// After the message the wait is unbounded and cannot time out, so the loop ends when the process
// does. On a shared device told starts true, and the first wait is already unbounded.
DWORD WaitForExit(host::StartedProgram* program) {
    // Without a screen nobody can answer a window the program waits on: say
    // so once instead of waiting in silence. (On a shared device, the screen's
    // person or the tour answers it.)
    constexpr DWORD kPatience = 2000;
    bool told = g_shared_device;
    while (WaitForSingleObject(program->process, told ? INFINITE : kPatience) == WAIT_TIMEOUT) {
        std::u16string window = OpenWindowOf(program->process_id);
        if (window.empty()) continue;
        std::fprintf(Err(),
                     "handheld: the program waits on its window \"%s\", which only a person can answer: run "
                     "'handheld screen' on this root and start the program again while it runs (Ctrl-C ends it "
                     "here)\n",
                     Narrow(window).c_str());
        // Err() may be a stream other than stderr and so may be buffered; without the flush the
        // message could stay unseen during the unbounded wait that follows.
        std::fflush(Err());
        told = true;
    }
    // The exit code is read before the handles are closed, as it needs the process handle. The
    // caller must not use program's handles afterwards.
    DWORD code = 0;
    GetExitCodeProcess(program->process, &code);
    CloseHandle(program->process);
    CloseHandle(program->thread);
    return code;
}

void PrintDrivers() {
    auto devices = host::ListActiveDevices();
    std::fprintf(Out(), "%zu driver%s loaded:\n", devices.size(), devices.size() == 1 ? "" : "s");
    for (const auto& d : devices)
        std::fprintf(Out(), "  %-6s %s  (active key HKLM\\%s)\n", Narrow(d.name).c_str(), Narrow(d.device_key).c_str(),
                     Narrow(d.active_key).c_str());
}

namespace {

// Whether the command has from `least` to `most` words (itself included);
// prints what is wrong when not.
bool CountArgs(const Options& options, size_t least, size_t most, const char* usage) {
    size_t n = options.args.size();
    if (n >= least && n <= most) return true;
    // Too many words means n > most, so args[most] exists and is the first surplus one: for "ls a
    // b" with most 2 it is b.
    Misuse(n < least ? "missing argument" : "too many arguments (from '" + options.args[most] + "')", usage);
    return false;
}

}  // namespace

std::u16string Widen(const std::string& utf8) {
    // Arguments that are not UTF-8 are taken byte for byte.
    if (auto wide = host::files::Utf8ToUtf16(utf8)) return *wide;
    return std::u16string(utf8.begin(), utf8.end());
}

std::string Narrow(const std::u16string& utf16) { return host::files::Utf16ToUtf8Lossy(utf16); }

std::string ShownText(const std::u16string& text) {
    auto harmful = [](char16_t c) {
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u'\\' || (c >= 0x200E && c <= 0x200F) ||
               (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    };
    std::u16string safe;
    std::string shown;
    // Ordinary characters are gathered and converted as a run, because converting one UTF-16 unit
    // at a time would split surrogate pairs. Each flush comes before an escape is added, which
    // keeps the text in order.
    auto flush = [&] {
        shown += Narrow(safe);
        safe.clear();
    };
    for (char16_t c : text) {
        if (!harmful(c)) {
            safe += c;
            continue;
        }
        flush();
        char escaped[8];
        std::snprintf(escaped, sizeof(escaped), "\\u%04X", static_cast<unsigned>(c));
        shown += escaped;
    }
    flush();
    return shown;
}

int Boot(const Options& options) {
    if (!CountArgs(options, 1, 1, "boot")) return kMisuse;
    host::BootResult boot;
    if (!BootOrReport(&boot)) return 1;
    PrintDrivers();
    {
        // Bluetooth is on: the radio's transport comes up as the stack brings
        // it up, the device running on without it when it does not.
        RadioLink link;
        // A link that does not come up is only reported; the exit code still comes from Shutdown.
        // The enclosing block ends link's life before Shutdown runs, so its destructor does not
        // meet a device already shut down.
        if (link.BringUp(FreePty::kLeave))
            std::fprintf(Out(), "the BCSP link to the radio on COM1 established in %u ms\n", link.Milliseconds());
        else
            std::fprintf(Out(), "the BCSP link to the radio on COM1 not established: %s\n", link.why().c_str());
    }
    return Shutdown();
}

int RegExport(const Options& options) {
    if (!CountArgs(options, 3, 4, "reg export FILE|- [KEY]")) return kMisuse;
    const std::string& file = options.args[2];
    std::u16string key = options.args.size() > 3 ? Widen(options.args[3]) : u"";
    if (file != "-") {
        if (auto status = host::registry::ExportRegFile(file, key); !status) return Fail(status.message);
        return 0;
    }
    std::string text;
    if (auto status = host::registry::ExportRegText(&text, key); !status) return Fail(status.message);
    // Output may sit in stdio's buffer, so only the flush shows whether it could be written, e.g.
    // on a full disk. Without it the command could answer 0 for a cut-off export.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return Fail(std::string("cannot write to standard output: ") + std::strerror(errno));
    return 0;
}

int RegImport(const Options& options) {
    if (!CountArgs(options, 3, 3, "reg import FILE")) return kMisuse;
    if (auto status = host::registry::ImportRegFile(options.args[2]); !status) return Fail(status.message);
    if (auto status = host::registry::ShutdownRegistry(); !status)
        return Fail("the import was not saved: " + status.message);
    return 0;
}

int List(const Options& options) {
    if (!CountArgs(options, 2, 2, "ls PATH")) return kMisuse;
    std::u16string pattern = Widen(options.args[1]);
    // "\My Documents" becomes "\My Documents\*", and an empty PATH becomes "\*", the device's top
    // folder.
    if (pattern.empty() || pattern.back() != u'\\') pattern += u'\\';
    pattern += u'*';
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND) return 0;  // an empty folder
        return Fail("cannot list " + options.args[1] + ": " + ErrorWords(error));
    }
    do {
        bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        std::fprintf(Out(), "%s %10u  %s%s\n", folder ? "d" : "-", data.nFileSizeLow, Narrow(data.cFileName).c_str(),
                     folder ? "\\" : "");
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return 0;
}

namespace {

struct ExitMeaning {
    const char* program;
    DWORD code;
    const char* words;
};

// What the package's programs mean by their exit codes, for a person who
// ran one from the command line and sees only the number.
constexpr ExitMeaning kExitMeanings[] = {
    {"Lobcast.exe", 1, "the command line was refused, or Bluetooth cannot start"},
    {"Lobcast.exe", 2, "no device was picked"},
    {"Lobcast.exe", 3,
     "no Object Push channel is known for that device (give -bd:ADDRESS of a device whose services the device "
     "window has browsed, or -bd:none to pick one)"},
    {"Lobcast.exe", 4, "the -f: path names no folder, or a name in it is too long"},
    {"Lobcast.exe", 5, "the transfer failed: refused, out of reach, or the link was lost"},
    {"Lobcast.exe", 6, "the user cancelled"},
};

bool SameProgram(std::string_view given, std::string_view name) {
    // Without a backslash find_last_of gives npos, and npos + 1 is 0, so the whole name is kept.
    given = given.substr(given.find_last_of('\\') + 1);  // "\Windows\Lobcast.exe" is Lobcast.exe
    return given.size() == name.size() && std::equal(given.begin(), given.end(), name.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

std::string ExitWords(const std::string& program, DWORD code) {
    for (const ExitMeaning& m : kExitMeanings)
        if (m.code == code && SameProgram(program, m.program)) return std::string(": ") + m.words;
    return {};
}

// The package's programs, named when a program to start is not found.
constexpr const char16_t* kPackagePrograms[] = {u"Peerview.exe", u"Pairguide.exe", u"Phoneguide.exe", u"Lobcast.exe",
                                                u"Farshelf.exe"};

}  // namespace

std::string StartFailure(const std::string& program, DWORD error) {
    std::string words = "cannot start " + program + ": " + ErrorWords(error);
    if (error != ERROR_MOD_NOT_FOUND) return words;
    std::string present;
    for (const char16_t* name : kPackagePrograms)
        if (!host::FindModuleFile(name).empty()) present += (present.empty() ? "" : ", ") + Narrow(name);
    words += "; a program is a module of the build (NAME.so beside the tool) or a file of the device";
    if (!present.empty()) words += "; the package's programs here are " + present;
    return words;
}

int Run(const Options& options) {
    if (!CountArgs(options, 2, SIZE_MAX, "run PROGRAM [ARGS]")) return kMisuse;
    std::u16string line;
    for (size_t i = 2; i < options.args.size(); ++i) {
        if (!line.empty()) line += u' ';
        line += Widen(options.args[i]);
    }
    host::BootResult boot;
    if (!BootOrReport(&boot)) return 1;
    host::StartedProgram program;
    if (!host::StartProgram(Widen(options.args[1]), line, &program)) {
        // GetLastError is read before Shutdown, which may overwrite it. Shutdown's own answer is
        // dropped, as the command fails either way.
        Fail(StartFailure(options.args[1], GetLastError()));
        Shutdown();
        return kFailed;
    }
    DWORD code = WaitForExit(&program);
    std::fprintf(Out(), "%s exited with %u%s\n", options.args[1].c_str(), code,
                 ExitWords(options.args[1], code).c_str());
    // A registry that was not saved outranks the program's exit code: when Shutdown answers 0 a
    // program's 6 becomes the tool's 6, otherwise the tool answers 1.
    int shutdown = Shutdown();
    return shutdown ? shutdown : static_cast<int>(code);
}

int Demo(const Options& options) {
    if (!CountArgs(options, 1, 1, "demo")) return kMisuse;
    return Tour(options);
}

}  // namespace handheld
