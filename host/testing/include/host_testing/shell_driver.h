// Test driving of the shell: what programs asked it (launches, sounds,
// notification-area icons, idle-timer resets), scripted launch answers,
// and taps on notification-area icons.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host_testing {

// A program or document the shell was asked to start.
struct ShellLaunch {
    std::u16string file, parameters, verb, directory;
    ULONG mask = 0;
    int show = 0;
    bool started = false;  // a program was started (or a scripted answer succeeded)
    DWORD error = ERROR_SUCCESS;
};

// A sound the shell was asked to play.
struct ShellSound {
    std::u16string name;  // empty for a null name (stop)
    DWORD flags = 0;
    HMODULE module = nullptr;
    bool snd_play = false;  // sndPlaySoundW rather than PlaySoundW
    bool played = false;
};

// An icon of the notification area.
struct ShellNotifyIcon {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callback_message = 0;
    HICON icon = nullptr;
    std::u16string tip;
};

// A call on the notification area.
struct ShellNotifyEvent {
    DWORD message = 0;     // NIM_ADD, NIM_MODIFY, NIM_DELETE
    ShellNotifyIcon icon;  // the fields the call carried
    UINT flags = 0;
    bool accepted = false;
};

struct ShellRecords {
    std::vector<ShellLaunch> launches;
    std::vector<ShellSound> sounds;
    std::vector<ShellNotifyIcon> icons;  // in the notification area now, in order added
    std::vector<ShellNotifyEvent> notify_events;
    size_t idle_resets = 0;
};

// Everything recorded since the last clear.
ShellRecords ShellHistory();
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
