// The platform programs that run libraries of the system: the personal
// information manager calling a command add-in, the control panel running
// an applet library and the installer calling a setup library. Each Run*
// call does the whole sequence on the calling thread; StartHostedProcess
// puts one into a simulated process of its own, as the platform's own
// program would be.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ce_setup.h"
#include "cpl.h"
#include "modules/programs.h"
#include "pimcommand.h"

namespace host {

// Starts `body` on a new thread of a new process named `process_name`; its
// answer is the process's exit code. FALSE with the last error set when the
// thread cannot start.
BOOL StartHostedProcess(const std::u16string& process_name, std::function<DWORD()> body, StartedProgram* started);

// ---- The personal information manager's command add-ins.
struct PimCommandRun {
    std::u16string addin;  // "Pitchbox.dll"
    PIMTYPE type = PT_CONTACT;
    std::vector<DWORD> items;  // object identifiers of the selected items
};
// Loads the add-in, calls CePimCommand with the manager's window, the type,
// the count and the items, and frees the add-in. ERROR_SUCCESS with the
// add-in's answer, ERROR_MOD_NOT_FOUND or ERROR_PROC_NOT_FOUND.
DWORD RunPimCommand(const PimCommandRun& run, int* answer);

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
    kInstalled,     // Install_Init continued and Install_Exit was done
    kCancelled,     // Install_Init or Uninstall_Init cancelled
    kUndone,        // Install_Exit asked to remove the application again, which was done
    kRemoved,       // the uninstall sequence ran
    kNotInstalled,  // nothing to remove: HKLM\Software\Apps\<application> does not record it
};
// Install_Init (first call, previously installed when HKLM\Software\Apps\<application>
// says so); Install_Exit; the application's key records the result.
// ERROR_SUCCESS with the outcome, ERROR_MOD_NOT_FOUND or ERROR_PROC_NOT_FOUND.
DWORD RunInstall(const SetupRun& run, SetupOutcome* outcome);
// Uninstall_Init; Uninstall_Exit; the application's key is removed. An
// application the key does not record as installed is left alone
// (kNotInstalled) and the library is not called.
DWORD RunUninstall(const SetupRun& run, SetupOutcome* outcome);

}  // namespace host
