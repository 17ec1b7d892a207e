// Windows CE kernel extensions.
#pragma once

#include "winbase.h"

#define EVENT_PULSE 1
#define EVENT_RESET 2
#define EVENT_SET 3
BOOL EventModify(HANDLE hEvent, DWORD func);
DWORD GetEventData(HANDLE hEvent);
BOOL SetEventData(HANDLE hEvent, DWORD dwData);

// Real-time priorities 0 (highest) to 255; the 8 classic levels are 248-255.
BOOL CeSetThreadPriority(HANDLE hThread, int nPriority);
int CeGetThreadPriority(HANDLE hThread);
BOOL CeSetThreadQuantum(HANDLE hThread, DWORD dwTime);
