// Names of files and folders the store is asked to use: whether a name is
// one name the device's file system can hold, and the answer a refusal gets.
#pragma once

#include <windows.h>

namespace obstore {

enum class NameFit {
    kFit,       // one name the file system can hold
    kPathLike,  // holds "\" or "/", or is "." or "..": it would leave its folder
    kUnfit,     // empty, too long, or a character the file system refuses
};

NameFit ClassifyName(const WCHAR* name);

// The answer for a refused name: 0x41 for a path-like name (as a refused
// folder change answers), otherwise the refusing call's own failure code.
BYTE RefusalFor(NameFit fit, BYTE unfitCode);

// Points at the last component of `path` (after its last "\" or "/").
WCHAR* LastComponent(WCHAR* path);

}  // namespace obstore
