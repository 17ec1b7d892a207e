// The applet opened from the control panel: its hidden main window, which
// opens the settings sheet and closes when the sheet is done.
#pragma once

#include <windows.h>

void RunApplet();
