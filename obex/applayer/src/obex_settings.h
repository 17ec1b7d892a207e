// Text values of the OBEX key (HKLM "\Software\Norvane Labs\Bluetooth\OBEX").
#pragma once

#include <windows.h>

namespace obstore {

// A value is read through a 510-byte buffer (255 characters), then
// terminated.
inline constexpr size_t kSettingReadBytes = 510;
inline constexpr size_t kSettingUnits = kSettingReadBytes / sizeof(WCHAR) + 1;

// Reads a REG_SZ value, terminated; false (and empty text) when the key or
// value is missing, of another type or longer than the buffer.
bool ReadObexSetting(const WCHAR* valueName, WCHAR (&out)[kSettingUnits]);

}  // namespace obstore
