// What the file service knows about one entry on the host: its kind, size,
// times and the platform attributes derived from its mode.
//
// Attributes on the host: a folder is FILE_ATTRIBUTE_DIRECTORY; a file
// without the owner's write permission is FILE_ATTRIBUTE_READONLY; a file
// with the sticky bit and no write permission (chmod 1444) is part of the
// device image, FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_READONLY, and can be
// neither written, renamed nor deleted. Other files carry
// FILE_ATTRIBUTE_ARCHIVE, as a file the device has written does.
#pragma once

#include "files/files_result.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace host::files {

enum class EntryKind { kFile, kFolder, kLink, kOther };

struct FileId {
    uint64_t dev;
    uint64_t ino;
    bool operator==(const FileId&) const = default;
    auto operator<=>(const FileId&) const = default;
};

struct EntryInfo {
    EntryKind kind;
    FileId id;
    uint32_t mode;
    uint64_t size;
    FILETIME creation;
    FILETIME access;
    FILETIME write;

    bool IsRom() const;
    bool IsReadOnly() const;
    DWORD Attributes() const;
};

// The entry `name` in folder `dir_fd`, not following a link.
Result<EntryInfo> StatEntry(int dir_fd, const std::string& name);
// The entry an open descriptor names.
Result<EntryInfo> StatFd(int fd);

// FILETIME (100 ns units since 1601, UTC) and the host's time.
FILETIME FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);
void UnixFromFileTime(const FILETIME& ft, int64_t* seconds, uint32_t* nanoseconds);

// The host keeps the device's creation time in an extended attribute where
// the file system allows it, else the file's birth time stands for it.
void StoreCreationTime(int fd, const FILETIME& ft);

// Mode bits for the attributes a caller may set.
uint32_t ModeWithReadOnly(uint32_t mode, bool read_only);
inline constexpr uint32_t kRomMode = 01444;

}  // namespace host::files
