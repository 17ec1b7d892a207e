// The platform's own Bluetooth registrations for the maker's radio cards,
// which the package takes out of the registry while it is installed and
// gives back when it is removed.
#pragma once

#include <windows.h>

// Before installation: copies each platform key that exists into its backup
// (on a reinstallation only where no backup exists yet, so the first
// installation's copies survive), then deletes the platform keys that have a
// complete backup. A key whose backup could not be made stays.
void BackUpPlatformKeys(BOOL fPreviouslyInstalled);

// After removal: copies each backup into its platform key and deletes the
// backups that were restored; a backup whose restore failed is kept.
void RestorePlatformKeys();
