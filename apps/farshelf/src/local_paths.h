// Local paths built from a folder and a name, and which of the peer's names
// may stand in one.
#pragma once

#include <windows.h>

// `folder` + "\" (unless it is "\" or empty) + `name` into `out` (kPathUnits); FALSE when too long.
BOOL FsJoinPath(WCHAR* out, const WCHAR* folder, const WCHAR* name);
// A name from the peer that may stand as one local path component.
BOOL FsSafeRemoteName(const WCHAR* name);
