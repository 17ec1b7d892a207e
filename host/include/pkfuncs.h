// Windows CE kernel calls for drivers.
#pragma once

#include "kfuncs.h"

// The process on whose behalf the current thread runs: inside a driver entry
// point called through the device manager, the caller's process.
HANDLE GetOwnerProcess();
HANDLE GetCallerProcess();
DWORD GetProcessIdFromHandle(HANDLE hProcess);
// Copies cbSize bytes; FALSE instead of an access violation when either range
// cannot be accessed (for instance the I/O window of a card that was pulled
// out).
BOOL CeSafeCopyMemory(LPVOID pDest, LPCVOID pSrc, DWORD cbSize);
