// Sounds: recorded, and answered as the sound system answers: a file that
// is not there falls back to the default sound unless told not to.
#include <windows.h>
#include <mmsystem.h>

#include "shell/shell_records.h"

namespace {

bool Play(LPCWSTR name, HMODULE module, DWORD flags, bool snd_play) {
    host::shell::Sound sound;
    sound.name = name != nullptr ? std::u16string(name) : std::u16string();
    sound.flags = flags;
    sound.module = module;
    sound.snd_play = snd_play;
    const bool by_file = name != nullptr && (flags & (SND_MEMORY | SND_ALIAS | SND_RESOURCE)) == 0;
    const bool found = !by_file || GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES;
    sound.played = name != nullptr && found;
    host::shell::Record(sound);
    return name == nullptr || found || (flags & SND_NODEFAULT) == 0;
}

}  // namespace

BOOL sndPlaySoundW(LPCWSTR lpszSoundName, UINT fuSound) {
    return Play(lpszSoundName, nullptr, fuSound, true) ? TRUE : FALSE;
}

BOOL PlaySoundW(LPCWSTR pszSound, HMODULE hmod, DWORD fdwSound) {
    return Play(pszSound, hmod, fdwSound, false) ? TRUE : FALSE;
}

void SystemIdleTimerReset() { host::shell::CountIdleReset(); }
