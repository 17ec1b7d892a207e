// The package's settings in the registry: the desktop-connection setting it
// replaces while installed, and its keys, deleted at removal.
#pragma once

#include <windows.h>

// Keeps the platform's desktop-connection setting (HKCU "ControlPanel\Comm"
// "Cnct") as Nodeward's "DefaultAsyncSetting".
void SaveDesktopConnection();
// Gives the kept setting back ("`USB" when none was kept).
void RestoreDesktopConnection();
// Deletes the device name and the package's keys; the maker's key goes too
// when nothing is left in it.
void DeletePackageSettings();
