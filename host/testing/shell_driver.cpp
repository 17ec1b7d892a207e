/*
 * Reads and scripts the shell's launch records, and plays taps on notification icons.
 */
#include "host_testing/shell_driver.h"

#include "shell/shell_records.h"

namespace host_testing {

host::shell::Records ShellHistory() { return host::shell::ShellHistory(); }
void ClearShellHistory() { host::shell::ClearShellHistory(); }

void ScriptLaunch(const std::u16string& file_name, DWORD error) { host::shell::ScriptLaunch(file_name, error); }

bool TapNotifyIcon(HWND hwnd, UINT id) {
    const auto icon = host::shell::FindIcon(hwnd, id);
    // An icon without a callback message has nowhere to send a tap, so it fails like an unknown
    // one.
    if (!icon || icon->callback_message == 0) return false;
    return PostMessageW(hwnd, icon->callback_message, id, WM_LBUTTONDOWN) &&
           PostMessageW(hwnd, icon->callback_message, id, WM_LBUTTONUP);
}

}  // namespace host_testing
