// Stack status callbacks.
#pragma once

#include "stack.h"

namespace corvex {

// Registers callbacks for the stack's state under a cookie that later ends the registration.
typedef DWORD (*PFN_STATUS_CALLBACK)(DWORD dwStatus, DWORD dwParam, LPVOID pvReserved);

DWORD RegisterStatusCallback(PFN_STATUS_CALLBACK callback, DWORD* cookie);
DWORD UnregisterStatusCallback(DWORD cookie);

}  // namespace corvex
