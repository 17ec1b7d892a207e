// Hooks that every OBEX program writes itself and the application layer
// calls, on the thread of the OBEX library's window.
#pragma once

#include <windows.h>

// Progress of the object behind `progressId` (set by the program on the
// entry): called with 0 before the first block and after every block with
// the bytes done so far.
extern "C" void App_UpdateProgressBar(DWORD progressId, DWORD bytesDone, DWORD objectLength);
