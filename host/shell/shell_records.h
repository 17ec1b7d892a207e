// What the shell was asked to do, kept for tests: launches, sounds, the
// notification area's icons and their history, idle-timer resets.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/hooks/shell_history.h"

namespace host::shell {

// A copy of everything recorded; ClearShellHistory forgets it (and the scripted
// answers) and empties the notification area.
Records ShellHistory();
void ClearShellHistory();

void Record(const Launch& launch);
void Record(const Sound& sound);
void CountIdleReset();

// Applies a notification-area call; false when it is refused.
bool ApplyNotify(DWORD message, UINT flags, const NotifyIcon& fields);
std::optional<NotifyIcon> FindIcon(HWND hwnd, UINT id);

// A test's answer for files named `file_name` (the last part of the path,
// without case): started without running anything (ERROR_SUCCESS) or the
// error given.
void ScriptLaunch(const std::u16string& file_name, DWORD error);
std::optional<DWORD> ScriptedLaunch(const std::u16string& file);

}  // namespace host::shell
