// Test driving of the shell: what programs asked it (launches, sounds,
// notification-area icons, idle-timer resets), scripted launch answers,
// and taps on notification-area icons. The records are the shell's own
// (shell_history.h).
#pragma once

#include <windows.h>

#include <string>

#include "shell_history.h"

namespace host_testing {

// Everything recorded since the last clear.
host::shell::Records ShellHistory();
// Forgets the records and scripted answers and empties the notification area.
void ClearShellHistory();

// Launches of files named `file_name` ("iexplore.exe"; any folder) are
// answered without running anything: ERROR_SUCCESS starts "nothing" and
// succeeds, another error fails with it.
void ScriptLaunch(const std::u16string& file_name, DWORD error);

// Taps the icon (window, id) as the user would: posts its callback message
// with WM_LBUTTONDOWN and then WM_LBUTTONUP. False when there is no such
// icon or it has no callback message.
bool TapNotifyIcon(HWND hwnd, UINT id);

}  // namespace host_testing
