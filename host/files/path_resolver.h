// Finds device paths on the host. The walk goes one folder at a time through
// open descriptors and never follows a link, so no path and no link planted
// in the folder can lead outside the device's file system. Names match
// case-insensitively: an exact name wins, else the first match in byte order.
#pragma once

#include "files/device_path.h"
#include "files/entry_info.h"
#include "posix/unique_fd.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace host::files {

using posix::UniqueFd;

// The root folder of the device's file system, created with the default
// folders of a fresh device ("\Windows", "\My Documents", "\Temp") on first use.
Result<UniqueFd> OpenFilesRoot();

// Calls `visit(host_name, device_name)` for every entry of the folder that the
// device can name (valid UTF-8, characters a device name may hold; never "."
// or ".."). Links and other host-only entries are still visited: callers
// check the kind.
DWORD ForEachDeviceName(int dir_fd, const std::function<void(const std::string&, std::u16string_view)>& visit);

// The host name of the entry that device name `name` matches in the folder,
// or nullopt when there is none.
Result<std::optional<std::string>> LookupName(int dir_fd, std::u16string_view name);

// Opens the folder that `names[0, count)` leads to (the root for 0).
// ERROR_PATH_NOT_FOUND when one is missing or not a folder,
// ERROR_ACCESS_DENIED for a link.
Result<UniqueFd> OpenFolder(const DevicePath& path, size_t count);

// An entry named by a device path: its folder is open, the entry itself may
// be missing.
struct Entry {
    UniqueFd folder;
    std::string name;               // the existing entry's own name, else the leaf as given
    std::optional<EntryInfo> info;  // set when the entry exists
    bool is_root = false;           // the root itself (folder is the root, name ".")

    bool Exists() const { return info.has_value(); }
    bool IsFolder() const { return info && info->kind == EntryKind::kFolder; }
};

// The folders on the way must exist (ERROR_PATH_NOT_FOUND). An existing
// entry that is a link or neither file nor folder is refused
// (ERROR_ACCESS_DENIED).
Result<Entry> ResolveEntry(const DevicePath& path);

// The device name as the host spells it (UTF-8); ERROR_INVALID_NAME or
// ERROR_FILENAME_EXCED_RANGE when it cannot be one.
Result<std::string> HostName(std::u16string_view name);

}  // namespace host::files
