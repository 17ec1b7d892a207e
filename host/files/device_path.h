// A path on the device's file system, taken apart: "\" or "/" separate the
// names, doubled separators and "." are ignored, ".." goes up one folder but
// never above the root, and every path starts at the root (a bare name is in
// the root, as the platform has no current directory).
#pragma once

#include "files/files_result.h"

#include <windows.h>

#include <string>
#include <vector>

namespace host::files {

struct DevicePath {
    std::vector<std::u16string> names;  // from the root down; empty for the root
    bool trailing_separator = false;

    bool IsRoot() const { return names.empty(); }
    const std::u16string& Leaf() const { return names.back(); }
};

enum class PathUse {
    kName,     // names an entry: no wildcards
    kPattern,  // a search: the last name may hold '*' and '?'
};

// ERROR_INVALID_PARAMETER (null), ERROR_PATH_NOT_FOUND (empty),
// ERROR_FILENAME_EXCED_RANGE (too long), ERROR_INVALID_NAME (a character no
// name may hold), ERROR_ACCESS_DENIED (".." above the root).
Result<DevicePath> ParseDevicePath(LPCWSTR path, PathUse use = PathUse::kName);

}  // namespace host::files
