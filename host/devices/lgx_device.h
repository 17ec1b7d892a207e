// The LGX device: the platform's driver that starts the transport drivers
// and answers their queries. Its configuration lives under its own device
// key (e.g. HKLM\Drivers\BuiltIn\LGX):
//   Names\<name>   Value (REG_SZ, up to 15 characters), Path (REG_SZ, up to 255)
//                  answer IOCTL_LGX_LOOKUP_NAME for <name>;
//   RegistryPath   (REG_SZ) answers IOCTL_LGX_GET_REGISTRY_PATH.
// Drivers report INIT and DEINIT results by setting named events; anyone
// holding the event open by name sees them.
#pragma once

#include <windows.h>

namespace host {

constexpr DWORD kIoctlLgxLookupName = 101;
constexpr DWORD kIoctlLgxGetRegistryPath = 102;
constexpr DWORD kLgxLookupAnswerSize = 544;
constexpr DWORD kLgxValueChars = 16;
constexpr DWORD kLgxPathOffset = 32;
constexpr DWORD kLgxPathChars = 256;

// Registers "lgx.dll" (prefix LGX) as a module of the host.
void RegisterLgxDriver();

// Writes the default driver keys of a new device: the LGX device (LGX0:)
// and the stack access driver Stackgate (HGW1:).
void WriteDefaultDeviceRegistry();

}  // namespace host
