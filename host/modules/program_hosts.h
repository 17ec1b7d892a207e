// The platform programs that run libraries of the system: the personal
// information manager calling a command add-in, the control panel running
// an applet library and the installer calling a setup library. Each Run*
// call does the whole sequence on the calling thread; StartHostedProcess
// puts one into a simulated process of its own, as the platform's own
// program would be.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "ce_setup.h"
#include "cpl.h"
#include "modules/hooks/program_runs.h"
#include "modules/programs.h"
#include "pimcommand.h"

namespace host {

// Starts `body` on a new thread of a new process named `process_name`; its
// answer is the process's exit code. FALSE with the last error set when the
// thread cannot start.
BOOL StartHostedProcess(const std::u16string& process_name, std::function<DWORD()> body, StartedProgram* started);

// ---- The personal information manager's command add-ins.
// Loads the add-in, calls CePimCommand with the manager's window, the type,
// the count and the items, and frees the add-in. ERROR_SUCCESS with the
// add-in's answer, ERROR_MOD_NOT_FOUND or ERROR_PROC_NOT_FOUND.
DWORD RunPimCommand(const PimCommandRun& run, int* answer);

// ---- The control panel.
// CPL_INIT; when it is accepted CPL_GETCOUNT, CPL_NEWINQUIRE per applet,
// CPL_DBLCLK for the one to open, CPL_STOP per applet; CPL_EXIT. ERROR_SUCCESS
// (also when CPL_INIT refused), ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND, or
// ERROR_INVALID_PARAMETER when the applet to open is not in the library.
DWORD RunControlPanel(const ControlPanelRun& run, ControlPanelReport* report);

// ---- The installer.
// Install_Init (first call, previously installed when HKLM\Software\Apps\<application>
// says so); Install_Exit; the application's key records the result.
// ERROR_SUCCESS with the outcome, ERROR_MOD_NOT_FOUND or ERROR_PROC_NOT_FOUND.
DWORD RunInstall(const SetupRun& run, SetupOutcome* outcome);
// Uninstall_Init; Uninstall_Exit; the application's key is removed. An
// application the key does not record as installed is left alone
// (kNotInstalled) and the library is not called.
DWORD RunUninstall(const SetupRun& run, SetupOutcome* outcome);

}  // namespace host
