// The new-device wizard: the search options, the search with its results
// to tick, and the service browse of the devices added, on the framework's
// full-screen wizard engine.
#pragma once

#include <windows.h>

// Runs the wizard to its end; the threads it started are joined before it returns.
void RunNewDeviceWizard(HWND window);
