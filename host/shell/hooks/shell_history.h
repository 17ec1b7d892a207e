// What the shell was asked to do, as tests read it: launches, sounds, the
// notification area's icons and the calls on it, idle-timer resets. Plain
// data shared by the shell (shell_records.h) and the test hooks
// (host_testing/shell_driver.h).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace host::shell {

// A program or document the shell was asked to start.
struct Launch {
    std::u16string file, parameters, verb, directory;
    ULONG mask = 0;
    int show = 0;
    bool started = false;  // a program was started (or a scripted answer succeeded)
    DWORD error = ERROR_SUCCESS;
};

// A sound the shell was asked to play.
struct Sound {
    std::u16string name;  // empty for a null name (stop)
    DWORD flags = 0;
    HMODULE module = nullptr;
    bool snd_play = false;  // sndPlaySoundW rather than PlaySoundW
    bool played = false;
};

// An icon of the notification area.
struct NotifyIcon {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callback_message = 0;
    HICON icon = nullptr;
    std::u16string tip;
};

// A call on the notification area.
struct NotifyEvent {
    DWORD message = 0;  // NIM_ADD, NIM_MODIFY, NIM_DELETE
    NotifyIcon icon;    // the fields the call carried
    UINT flags = 0;
    bool accepted = false;
};

struct Records {
    std::vector<Launch> launches;
    std::vector<Sound> sounds;
    std::vector<NotifyIcon> icons;  // in the notification area now, in order added
    std::vector<NotifyEvent> notify_events;
    size_t idle_resets = 0;
};

}  // namespace host::shell
