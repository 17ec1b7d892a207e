// The Object Push channel of a peer, from the device window's service
// cache: HKLM "Software\Norvane Labs\Peerview\1.0\Devices\<address>\Services\1105".
#pragma once

#include <windows.h>

#include "parcelink.h"

constexpr DWORD kTargetFound = 0;
constexpr DWORD kTargetNoChannel = 1;  // no service record holds "RFCOMM Channel"
constexpr DWORD kTargetBadAddress = 2;
constexpr DWORD kTargetNotCached = 3;  // no Object Push service cached for the address

// Fills `target` for the address text ("NN.NN.UU.LL.LL.LL").
DWORD LookupPushTarget(const WCHAR* address, ObexTpTarget* target);
