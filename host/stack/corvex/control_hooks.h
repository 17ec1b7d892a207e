// What the test control reaches beyond the services' own headers.
#pragma once

#include "stack.h"

namespace corvex {

DWORD FireScoPcmLocked(DWORD operation);
DWORD QueueBtvLocked(DWORD handle, DWORD type, const std::vector<BYTE>& payload, const BYTE lines[6]);
DWORD QueueBtvSettingsLocked(DWORD handle, const DCB& settings);
std::vector<DWORD> BtvHandlesLocked();
DWORD FireHcmCompletionLocked(DWORD slot, DWORD status);
// Forgets every status callback (a reset, not a stop).
void ClearStatusCallbacks();
std::vector<DWORD> HandlesOf(DWORD interfaceType);  // takes the lock

}  // namespace corvex
