// The platform's own programs whose windows the system's programs talk to,
// started with a live device as a handheld has them running:
//
// - Nodeward, the device manager ("Device Manager" / "Device Manager"): it
//   creates its settings key, loads a Bluetooth virtual serial port
//   (Portweave.dll) for each favourite role whose port its settings do not
//   switch off ("PhoneEnabled" ... "Com2Enabled" 0), so the device window's
//   favourites have ports, and unloads them when it closes; a pair request
//   (copy-data code 0, 44 bytes: the address text in 20 UTF-16 units, flags)
//   bonds with the device through Quorl's PIN prompt, after which the device
//   window is told to re-read it; the device-manager request (WM_USER+22)
//   shows its window with the ports. WM_CLOSE ends it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "modules/programs.h"

namespace host {

// The device manager's window class and title.
inline constexpr char16_t kDeviceManagerWindow[] = u"Device Manager";

// Starts the platform programs, each in a process of its own; the started
// ones (a program that does not start is left out). Each ends on WM_CLOSE
// to its window; wait for its process before the device shuts down.
std::vector<StartedProgram> StartPlatformPrograms();

// The address text of a pair request's payload (`bytes` of `data`, which
// come from another process): false unless it is exactly 44 bytes with the
// address terminated within its 20 units and not empty.
bool ReadPairRequest(const void* data, DWORD bytes, std::u16string* address);

// Nodeward's body (what StartPlatformPrograms runs in "Nodeward.exe"):
// ports, window and message loop until the window is destroyed.
DWORD RunDeviceManager();

}  // namespace host
