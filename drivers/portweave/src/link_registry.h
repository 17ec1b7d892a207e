// Where a link finds its port's set-up in the registry.
#pragma once

#include <windows.h>

struct ServiceSettings {
    DWORD dwPurgeDelay;  // milliseconds; left as it was when the key does not open
    BYTE fNullModem;     // left as it was when the value is missing
};

// The service key of a port driver: the active key's "Key" value when it
// names a key under "Software\Norvane Labs\Bluetooth", otherwise the
// built-in port key chosen by "BuiltInPort". FALSE when the active key or
// its "Key" cannot be read, or no built-in key has that index.
BOOL FindServiceKey(LPCWSTR pszActiveKey, WCHAR* pszServiceKey, DWORD cchServiceKey);

// Reads PurgeDelay and NullModem from the service key and writes Parent
// there. FALSE when the key does not open (nothing changes then).
BOOL ReadServiceSettings(LPCWSTR pszServiceKey, ServiceSettings* pSettings);
