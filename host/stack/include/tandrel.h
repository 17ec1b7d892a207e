// Tandrel, the stack client library for programs: the stack core's
// interfaces (the same objects and calls as corvex.h declares, reached
// through this library), the stack's version and the stack status callback.
#pragma once

#include <windows.h>

#include "corvex.h"

// Status codes given to a status callback.
#define QUORL_STATUS_STACK_DOWN 1      // the stack went down
#define QUORL_STATUS_STACK_STARTING 2  // the stack is coming up again
#define QUORL_STATUS_STACK_UP 3        // the stack is up

// Called on a thread of the stack; the answer is not used. dwParam and
// pvReserved carry nothing.
typedef DWORD (*PFN_QUORL_STATUS_CALLBACK)(DWORD dwStatus, DWORD dwParam, LPVOID pvReserved);

#define CORVEX_VERSION_MAJOR 1
#define CORVEX_VERSION_MINOR 2

extern "C" {
// The stack core's version as MAKELONG(minor, major); either pointer may be null.
__declspec(dllexport) DWORD GetCorvexVersion(DWORD* pdwMajor, DWORD* pdwMinor);
// Registers a callback and gives its cookie. The new callback is told the
// stack's current state (QUORL_STATUS_STACK_UP or _DOWN) on a stack thread,
// then every change. 0, or an error with *pdwCookie 0.
__declspec(dllexport) DWORD RegisterQuorlStatusCallback(PFN_QUORL_STATUS_CALLBACK pfnCallback, DWORD* pdwCookie);
// No call reaches the callback after this returns (except one running on
// the calling thread).
__declspec(dllexport) DWORD UnregisterQuorlStatusCallback(DWORD dwCookie);
}
