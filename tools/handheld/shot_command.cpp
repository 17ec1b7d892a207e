// handheld shot: boots the device, starts a program if one is named, waits
// for its first window, repaints every window and writes the screen as a
// PNG file; then asks the program to close.
#include "shot_command.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "arguments.h"
#include "boot/boot.h"
#include "gdi/gdi_services.h"
#include "modules/programs.h"
#include "registry/atomic_file.h"
#include "window/window_hooks.h"

namespace handheld {

const char kShotUsage[] = "shot FILE.png [--wait MS] [PROGRAM [ARGS]]";

namespace {

// Takes a fresh snapshot on each call and keeps the process's visible top-level windows; child and
// hidden windows do not count.
std::vector<HWND> ProgramWindows(DWORD process_id) {
    std::vector<HWND> out;
    for (const host::WindowSnapshot& w : host::SnapshotWindows()) {
        if (w.parent == nullptr && w.process_id == process_id && (w.style & WS_VISIBLE)) out.push_back(w.hwnd);
    }
    return out;
}

// Waits (real time) for the program to show a window, or to end.
bool WaitForWindow(const host::StartedProgram& program, uint64_t wait_ms) {
    // The steady clock keeps the deadline independent of changes to the system time.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (std::chrono::steady_clock::now() < until) {
        // Windows are looked for before the process is, so a window already showing counts even if
        // the program is ending.
        if (!ProgramWindows(program.process_id).empty()) return true;
        // A timeout of 0 merely polls. A program that has ended can show no window, so the rest of
        // the wait is skipped.
        if (WaitForSingleObject(program.process, 0) == WAIT_OBJECT_0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Posts the close request to the program's visible windows and gives it 5 seconds to end. Both
// handles are closed whatever the outcome, so the caller must not use `program` afterwards.
int CloseProgram(const host::StartedProgram& program) {
    for (HWND hwnd : ProgramWindows(program.process_id)) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    bool ended = WaitForSingleObject(program.process, 5000) == WAIT_OBJECT_0;
    CloseHandle(program.process);
    CloseHandle(program.thread);
    return ended ? 0 : Fail("the program did not close within 5 seconds");
}

}  // namespace

int Shot(const Options& options) {
    if (options.args.size() < 2) return Misuse("shot needs a file", kShotUsage);
    const std::string& file = options.args[1];
    size_t next = 2;
    uint64_t wait_ms = 5000;
    // The option is recognised directly after the file. For "shot a.png --wait 2000 prog.exe x"
    // the wait is args[3] and `next` becomes 4, the place of prog.exe; without the option the
    // program is at 2.
    if (options.args.size() > 3 && options.args[2] == "--wait") {
        if (!ParseNumber(options.args[3], 0, 600000, &wait_ms))
            return BadArgument("--wait", options.args[3], "a number of milliseconds", kShotUsage);
        next = 4;
    }
    host::BootResult boot = host::BootDevice();
    if (!boot.ok) return Fail("the device does not boot: " + boot.error);
    int code = 0;
    host::StartedProgram program;
    bool started = false;
    if (next < options.args.size()) {
        std::u16string line;
        // Words after the program's name are joined with single blanks and no quoting, so an
        // argument that itself contains a blank is not marked as one.
        for (size_t i = next + 1; i < options.args.size(); ++i) {
            if (!line.empty()) line += u' ';
            line += Widen(options.args[i]);
        }
        // From here on a failure sets `code` and does not return, because the booted device still
        // has to be shut down below.
        if (!host::StartProgram(Widen(options.args[next]), line, &program)) {
            code = Fail(StartFailure(options.args[next], GetLastError()));
        } else {
            started = true;
            if (!WaitForWindow(program, wait_ms)) code = Fail(options.args[next] + " showed no window");
        }
    }
    // Skipped when the program did not start or showed no window, so a failed run leaves the file
    // untouched. Without a named program the screen is taken as it stands after boot.
    if (code == 0) {
        // Repainting comes before the capture so the picture shows what the windows draw now.
        host::RepaintScreen();
        // As an export: never through a symbolic link, nor into a FIFO or device.
        std::vector<uint8_t> png;
        // Filled in by the file replacement when it fails; the message then goes to Fail.
        std::string error;
        if (!host::EncodePng(host::CaptureScreen(), &png))
            code = Fail("cannot encode the screen as PNG");
        else if (!host::registry::ReplaceRegularFile(
                     file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), &error))
            code = Fail(error);
    }
    if (started) {
        // The program is closed even after a failed capture, and before the device shuts down. Its
        // result counts if nothing failed earlier, so the first failure decides the exit code.
        int closed = CloseProgram(program);
        if (code == 0) code = closed;
    }
    std::string error = host::ShutdownDevice();
    // A failed save is reported when the run was otherwise good; the success line below therefore
    // needs picture, closing and shutdown all to have worked.
    if (!error.empty() && code == 0) code = Fail("the registry was not saved: " + error);
    if (code == 0) std::printf("wrote %s\n", file.c_str());
    return code;
}

}  // namespace handheld
