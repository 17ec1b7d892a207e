// The Object Push channel of a peer, from the device window's service
// cache: HKLM "Software\Norvane Labs\Peerview\1.0\Devices\<address>\Services\1105".
#pragma once

#include <windows.h>

#include "parcelink.h"

#define LC_TARGET_FOUND 0
#define LC_TARGET_NO_CHANNEL 1  // no service record holds "RFCOMM Channel"
#define LC_TARGET_BAD_ADDRESS 2
#define LC_TARGET_NOT_CACHED 3  // no Object Push service cached for the address

// Fills `target` for the address text ("NN.NN.UU.LL.LL.LL").
DWORD LookupPushTarget(const WCHAR* address, ObexTpTarget* target);
