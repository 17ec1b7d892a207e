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

#include <functional>
#include <string>
#include <vector>

#include "pimcommand.h"
#include "program_runs.h"

namespace host_testing {

// The records are the host's own (program_runs.h).
using host::AppletEntry;
using host::ControlPanelReport;
using host::ControlPanelRun;
using host::SetupOutcome;
using host::SetupRun;
using host::StartedProgram;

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
// Uninstall_Init; Uninstall_Exit; the application's key is removed.
DWORD RunUninstall(const SetupRun& run, SetupOutcome* outcome);

}  // namespace host_testing
