// Programs: a device program is a module exporting
//   int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR lpCmdLine, int nShowCmd);
// started on a new thread in a new simulated process. Its return value (the
// WM_QUIT code, by convention) is the process's exit code.
#pragma once

#include <windows.h>

#include <string>

#include "modules/hooks/program_runs.h"

namespace host {

// Starts `image` ("Peerview.exe", "\Windows\Lobcast.exe") with `command_line`
// (the arguments only, as WinMain receives them). FALSE with the last error
// set when the module is missing or exports no WinMain.
BOOL StartProgram(const std::u16string& image, const std::u16string& command_line, StartedProgram* started);

}  // namespace host
