// The stack core's interface entry points, by interface type (1-7).
#pragma once

#include <windows.h>

// Gets the interface of a type; the stack core's result, or
// HGW_CLIENT_BAD_TYPE for a type outside 1-7.
DWORD HgwGetInterface(DWORD dwType, void** ppInterface);
// Releases an interface that HgwGetInterface handed out.
DWORD HgwReleaseInterface(DWORD dwType, void* pInterface);
// Unregisters a Btv user on a Btv interface.
void HgwCloseBtvUser(void* pBtv, DWORD dwHandle);
