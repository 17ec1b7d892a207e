// Sounds: wave files played by name. The device has no speaker here: each
// call is recorded (host_testing/shell_driver.h) and answers as the sound
// system does.
#pragma once

#include "windef.h"

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
#define SND_PURGE 0x0040
#define SND_NOWAIT 0x00002000L
#define SND_ALIAS 0x00010000L
#define SND_ALIAS_ID 0x00110000L
#define SND_FILENAME 0x00020000L
#define SND_RESOURCE 0x00040004L

#if !defined(RC_INVOKED)

// A file name (a device path) plays when the file exists; otherwise the
// default sound plays (TRUE) unless SND_NODEFAULT says not to (FALSE). A
// null name stops the sound playing (TRUE). Memory images, aliases and
// resources are taken as given (TRUE).
BOOL sndPlaySoundW(LPCWSTR lpszSoundName, UINT fuSound);
BOOL PlaySoundW(LPCWSTR pszSound, HMODULE hmod, DWORD fdwSound);
#define sndPlaySound sndPlaySoundW
#define PlaySound PlaySoundW

#endif  // !RC_INVOKED
