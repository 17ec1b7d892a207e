// The name of a module's resource library: its path without the extension,
// followed by "Res.dll".
#pragma once

#include <windows.h>

namespace nrvn {

// Writes the library name for `module_path` into `out` (`out_chars`
// characters). Only a dot in the file name starts the extension; a path
// without one keeps its whole name. False, with `out` empty, when the name
// does not fit.
bool ResourceLibraryName(LPCWSTR module_path, LPWSTR out, size_t out_chars);

// The library name for a loaded module; false when its path cannot be read
// or the name does not fit.
bool ResourceLibraryNameOf(HMODULE module, LPWSTR out, size_t out_chars);

}  // namespace nrvn
