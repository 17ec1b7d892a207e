// The platform programs that host the system's libraries, for tests: the
// installer calling a setup library, the control panel opening an applet and
// the information manager calling a command add-in (pim_host.h runs one in a
// process of its own). Each Run* call does the whole sequence on the calling
// thread; StartHostedProcess puts one into a simulated process of its own, as
// the platform's program would be.
//
//   host_testing::SetupOutcome outcome;
//   host_testing::RunInstall({u"Installhook.dll", u"Norvane Bluetooth"}, &outcome);
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "pimcommand.h"

namespace host_testing {

// A program started in a simulated process of its own.
struct StartedProgram {
    HANDLE process = nullptr;  // handle to the process (wait for its exit)
    HANDLE thread = nullptr;   // handle to its main thread
    DWORD process_id = 0;
    DWORD thread_id = 0;
};

// Starts `image` ("Peerview.exe", "\Windows\Lobcast.exe") with `command_line`
// (the arguments only, as WinMain receives them). FALSE with the last error
// set when the module is missing or exports no WinMain.
BOOL StartProgram(const std::u16string& image, const std::u16string& command_line, StartedProgram* started);

// Starts `body` on a new thread of a new process named `process_name`; its
// answer is the process's exit code. FALSE with the last error set when the
// thread cannot start.
BOOL StartHostedProcess(const std::u16string& process_name, std::function<DWORD()> body, StartedProgram* started);

// ---- The personal information manager's command add-ins.
// Loads `addin` ("Pitchbox.dll"), calls CePimCommand with the manager's
// window, the type and the selected items' object identifiers, and frees the
// add-in. ERROR_SUCCESS with the add-in's answer, ERROR_MOD_NOT_FOUND or
// ERROR_PROC_NOT_FOUND.
DWORD RunPimCommand(const std::u16string& addin, PIMTYPE type, const std::vector<DWORD>& items, int* answer);

// ---- The control panel.
struct AppletEntry {
    std::u16string name;
    std::u16string info;
    LONG_PTR data = 0;
};
struct ControlPanelRun {
    std::u16string library;  // "Beampanel.cpl"
    int open = -1;           // the applet to open (CPL_DBLCLK), -1 none
};
struct ControlPanelReport {
    bool initialized = false;          // CPL_INIT answered nonzero
    std::vector<AppletEntry> applets;  // from CPL_NEWINQUIRE, one per CPL_GETCOUNT
    bool opened = false;
    LONG openAnswer = 0;  // CPL_DBLCLK's answer
};
// CPL_INIT; when it is accepted CPL_GETCOUNT, CPL_NEWINQUIRE per applet,
// CPL_DBLCLK for the one to open, CPL_STOP per applet; CPL_EXIT. ERROR_SUCCESS
// (also when CPL_INIT refused), ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND, or
// ERROR_INVALID_PARAMETER when the applet to open is not in the library.
DWORD RunControlPanel(const ControlPanelRun& run, ControlPanelReport* report);

// ---- The installer.
struct SetupRun {
    std::u16string library;      // the setup library, "Installhook.dll"
    std::u16string application;  // the name under HKLM\Software\Apps
    std::u16string installDir;   // empty: "\Program Files\<application>"
    // Failed directories, files, registry keys, registry values and shortcuts
    // of the copy step, as Install_Exit is told.
    std::array<WORD, 5> failures{};
};
enum class SetupOutcome {
    kInstalled,  // Install_Init continued and Install_Exit was done
    kCancelled,  // Install_Init or Uninstall_Init cancelled
    kUndone,     // Install_Exit asked to remove the application again, which was done
    kRemoved,    // the uninstall sequence ran
};
// Install_Init (first call, previously installed when HKLM\Software\Apps\<application>
// says so); Install_Exit; the application's key records the result.
// ERROR_SUCCESS with the outcome, ERROR_MOD_NOT_FOUND or ERROR_PROC_NOT_FOUND.
DWORD RunInstall(const SetupRun& run, SetupOutcome* outcome);
// Uninstall_Init; Uninstall_Exit; the application's key is removed.
DWORD RunUninstall(const SetupRun& run, SetupOutcome* outcome);

}  // namespace host_testing
