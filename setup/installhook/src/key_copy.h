// Copying a registry key with everything below it.
#pragma once

#include <windows.h>

// Copies every value (of any type and size) and every subkey of hSource
// into hDest, which may already hold values. FALSE when anything could not
// be read or written; what could be copied is copied all the same.
BOOL CopyRegistryKey(HKEY hSource, HKEY hDest);
