// The platform's umbrella header, as Windows CE sources include it.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "kfuncs.h"
#include "hostcrt.h"
#include "wstdio.h"
#include "winnls.h"
#include "winreg.h"
#include "fileapi.h"
#include "libloaderapi.h"
#include "winioctl.h"  // DeviceIoControl, as CE's winbase.h declares it
#include "devload.h"   // ActivateDevice(Ex), DeactivateDevice
#include "commapi.h"   // serial ports: DCB, COMMTIMEOUTS, SetCommState, WaitCommEvent, ...
#include "winuser.h"
#include "wingdi.h"    // drawing, text, images and the window system's painting calls
#include "winver.h"    // version information of module files
#include "mmsystem.h"  // sounds: sndPlaySoundW, PlaySoundW
