/*
 * Builds and vets local paths by looking at the strings alone; neither function touches the file
 * system.
 */
#include "local_paths.h"

#include <stdio.h>

#include "program_state.h"

BOOL FsJoinPath(WCHAR* out, const WCHAR* folder, const WCHAR* name) {
    const BOOL root = folder[0] == 0 || wcscmp(folder, u"\\") == 0;
    // Counts the separator too: "\a" and "b" give 2 + 1 + 1 = 4, while a root folder adds just 1.
    const size_t length = (root ? 1 : wcslen(folder) + 1) + wcslen(name);
    if (length > kMaxPath) return FALSE;
    if (root)
        _snwprintf(out, kPathUnits, u"\\%s", name);
    else
        _snwprintf(out, kPathUnits, u"%s\\%s", folder, name);
    out[kPathUnits - 1] = 0;
    return TRUE;
}

BOOL FsSafeRemoteName(const WCHAR* name) {
    if (name == nullptr || name[0] == 0) return FALSE;
    if (wcscmp(name, u".") == 0 || wcscmp(name, u"..") == 0) return FALSE;
    return wcspbrk(name, u"\\/:") == nullptr;
}
