// Windows CE kernel calls for drivers.
#pragma once

#include "kfuncs.h"

// The process on whose behalf the current thread runs: inside a driver entry
// point called through the device manager, the caller's process.
HANDLE GetOwnerProcess();
HANDLE GetCallerProcess();
DWORD GetProcessIdFromHandle(HANDLE hProcess);
