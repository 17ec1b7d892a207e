// Stream device names ("COM5:", "HGW1:", "LGX0:") share CreateFileW with
// files. The device manager registers the handler that opens them; until it
// does, every device name is reported missing (ERROR_FILE_NOT_FOUND).
#pragma once

#include <windows.h>

#include <functional>

namespace host {

// Opens device `name` (as the caller spelled it); returns the new handle, or
// INVALID_HANDLE_VALUE with the last error set.
using DeviceOpenHandler = std::function<HANDLE(LPCWSTR name, DWORD access, DWORD share)>;

// Installs the handler (an empty one removes it).
void SetDeviceOpenHandler(DeviceOpenHandler handler);

// True for a device name: three letters, one digit 0-9 and a colon.
bool IsDeviceName(LPCWSTR name);

// Opens a device through the installed handler.
HANDLE OpenDevice(LPCWSTR name, DWORD access, DWORD share);

}  // namespace host
