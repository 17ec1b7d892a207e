// The program's browse of a device's services: the service discovery with
// the program's stop event, stack state, texts and error-box owner.
#pragma once

#include <windows.h>

// 1 when all eight queries succeeded, otherwise 0 (the error shown unless
// the stack is down). With `wait_cursor` the wait cursor shows meanwhile.
int BrowseDeviceServices(LPCWSTR address, bool wait_cursor);
