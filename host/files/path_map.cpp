/*
 * Gives other host services the host path behind a device path, and marks files as ROM.
 * DevicePathToHost follows the existing part of a path through open folder descriptors, collecting
 * the host's spelling of each name, and then appends the rest as written. MarkRomFile resolves its
 * path through ResolveEntry and changes the mode of the file it opens there.
 */
#include "files/path_map.h"

#include "files/path_resolver.h"

#include "core/device_root.h"
#include "core/win_result.h"

#include <cerrno>

#include "posix/file_calls.h"

namespace host {

using files::DevicePath;
using files::EntryKind;
using files::UniqueFd;

std::filesystem::path DeviceFilesRoot() {
    (void)files::OpenFilesRoot();  // creates it with the default folders
    return DeviceRoot() / "fs";
}

std::optional<std::filesystem::path> DevicePathToHost(LPCWSTR device_path) {
    auto path = files::ParseDevicePath(device_path);
    if (!path.Ok()) return std::nullopt;
    auto dir = files::OpenFilesRoot();
    if (!dir.Ok()) return std::nullopt;
    std::filesystem::path host_path = DeviceRoot() / "fs";
    // Both loops share this index: the first stops at the first missing name and the second goes
    // on from it. If only "windows" exists, "\Windows\new\a.txt" becomes fs/windows/new/a.txt.
    size_t i = 0;
    for (; i < path->names.size(); ++i) {
        auto found = files::LookupName(dir->Get(), path->names[i]);
        if (!found.Ok()) return std::nullopt;
        if (!*found) break;
        auto info = files::StatEntry(dir->Get(), **found);
        if (!info.Ok() || info->kind == EntryKind::kLink || info->kind == EntryKind::kOther) return std::nullopt;
        host_path /= **found;
        bool last = i + 1 == path->names.size();
        // The last name may be a file, so this return comes before the check that the entry is a
        // folder.
        if (last) return host_path;
        if (info->kind != EntryKind::kFolder) return std::nullopt;
        UniqueFd next = posix::OpenAt(dir->Get(), (*found)->c_str(), posix::kOpenFolder | posix::kOpenNoFollow);
        if (!next.Valid()) return std::nullopt;
        *dir = std::move(next);
    }
    for (; i < path->names.size(); ++i) {
        auto name = files::HostName(path->names[i]);
        if (!name.Ok()) return std::nullopt;
        host_path /= *name;
    }
    return host_path;
}

BOOL MarkRomFile(LPCWSTR device_path) {
    auto path = files::ParseDevicePath(device_path);
    if (!path.Ok()) return Fail(path.ErrorCode());
    auto entry = files::ResolveEntry(*path);
    if (!entry.Ok()) return Fail(entry.ErrorCode());
    if (!entry->Exists()) return Fail(ERROR_FILE_NOT_FOUND);
    if (entry->info->kind != EntryKind::kFile) return Fail(ERROR_ACCESS_DENIED);
    // The mode is changed through a descriptor opened without following links, so a link that has
    // since taken the name is not followed to its target.
    files::UniqueFd file = posix::OpenAt(entry->folder.Get(), entry->name.c_str(), posix::kOpenNoFollow);
    if (!file.Valid()) return Fail(files::ErrorFromErrno(errno));
    if (!posix::ChangeMode(file.Get(), files::kRomMode)) return Fail(files::ErrorFromErrno(errno));
    return TRUE;
}

}  // namespace host
