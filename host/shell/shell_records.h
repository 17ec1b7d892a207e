// What the shell was asked to do, kept for tests: launches, sounds, the
// notification area's icons and their history, idle-timer resets.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

namespace host::shell {

struct Launch {
    std::u16string file, parameters, verb, directory;
    ULONG mask = 0;
    int show = 0;
    bool started = false;  // a program was started (or a scripted answer succeeded)
    DWORD error = ERROR_SUCCESS;
};

struct Sound {
    std::u16string name;  // empty for a null name (stop)
    DWORD flags = 0;
    HMODULE module = nullptr;
    bool snd_play = false;  // sndPlaySoundW rather than PlaySoundW
    bool played = false;
};

struct NotifyIcon {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callback_message = 0;
    HICON icon = nullptr;
    std::u16string tip;
};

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

// A copy of everything recorded; Clear forgets it (and the scripted
// answers) and empties the notification area.
Records Snapshot();
void Clear();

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
