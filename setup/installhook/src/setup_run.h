// The setup run after the package's files are in place: Nodeward's name and
// port settings, the infrared drivers switched off when chosen, the user
// asked through the setup wizard.
#pragma once

#include <windows.h>

// Runs the setup with the installer's window as the owner of what it shows.
// Returns the result of writing the registry to storage.
LONG RunSetup(HWND hwndParent);
