// Whether a favourite role's virtual serial port is loaded: a driver in
// "\Drivers\Active" whose "Key" names the role's port key, or, for the
// built-in port Nodeward names, whose driver key carries the role's
// friendly name.
#pragma once

#include <windows.h>

constexpr int kPortRoles = 7;  // Phone, LAP, Desktop, Printer, FAX, COM Port, COM Port 2
constexpr DWORD kPortNameChars = 256;

// The role index (0 to 6) of a favourite role bit, or -1.
int PortRoleIndex(DWORD role);
// 1 when the role's port is an active driver, its "Name" (such as "COM5:")
// copied to `name` (kPortNameChars, when not null); 0 otherwise.
int FindActivePort(int role_index, LPWSTR name);
