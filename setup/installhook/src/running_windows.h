// The package's programs that must not run while it is installed or
// removed: the device window and Nodeward, the Bluetooth device manager.
#pragma once

#include <windows.h>

// Asks each window that is open to close (without waiting for an answer)
// and gives it time to do so.
void CloseRunningWindows();

// Whether Nodeward's window is still open.
BOOL IsNodewardRunning();
