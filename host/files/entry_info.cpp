#include "files/entry_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace host::files {
namespace {

constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr int64_t kTicksPerSecond = 10000000;
constexpr char kCreationAttr[] = "user.handheld.creation";

FILETIME FromStatx(const statx_timestamp& ts) { return FileTimeFromUnix(ts.tv_sec, ts.tv_nsec); }

FILETIME FromTicks(uint64_t ticks) { return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}; }

EntryKind KindOf(uint32_t mode) {
    if (S_ISREG(mode)) return EntryKind::kFile;
    if (S_ISDIR(mode)) return EntryKind::kFolder;
    if (S_ISLNK(mode)) return EntryKind::kLink;
    return EntryKind::kOther;
}

// `read_attr` reads the stored creation time into its argument (a
// uint64_t) and returns the byte count, or -1.
template <typename ReadAttr>
Result<EntryInfo> StatWith(int dir_fd, const char* name, int flags, ReadAttr read_attr) {
    struct statx sx {};
    if (statx(dir_fd, name, flags | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        return Error{ErrorFromErrno(errno)};
    }
    EntryInfo info{};
    info.kind = KindOf(sx.stx_mode);
    info.id = FileId{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
    info.mode = sx.stx_mode;
    info.size = sx.stx_size;
    info.access = FromStatx(sx.stx_atime);
    info.write = FromStatx(sx.stx_mtime);
    info.creation = (sx.stx_mask & STATX_BTIME) ? FromStatx(sx.stx_btime) : info.write;
    if (info.kind == EntryKind::kFile || info.kind == EntryKind::kFolder) {
        uint64_t stored = 0;
        if (read_attr(&stored) == static_cast<ssize_t>(sizeof stored)) info.creation = FromTicks(stored);
    }
    return info;
}

}  // namespace

bool EntryInfo::IsRom() const { return kind == EntryKind::kFile && (mode & S_ISVTX) && !(mode & S_IWUSR); }

bool EntryInfo::IsReadOnly() const { return kind == EntryKind::kFile && !(mode & S_IWUSR); }

DWORD EntryInfo::Attributes() const {
    if (kind == EntryKind::kFolder) return FILE_ATTRIBUTE_DIRECTORY;
    if (IsRom()) return FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_READONLY;
    return FILE_ATTRIBUTE_ARCHIVE | (IsReadOnly() ? FILE_ATTRIBUTE_READONLY : 0);
}

Result<EntryInfo> StatEntry(int dir_fd, const std::string& name) {
    return StatWith(dir_fd, name.c_str(), 0, [&](uint64_t* out) {
        // No *at form of getxattr: name the entry through the folder's descriptor.
        std::string path = "/proc/self/fd/" + std::to_string(dir_fd) + "/" + name;
        return lgetxattr(path.c_str(), kCreationAttr, out, sizeof *out);
    });
}

Result<EntryInfo> StatFd(int fd) {
    return StatWith(fd, "", AT_EMPTY_PATH,
                    [&](uint64_t* out) { return fgetxattr(fd, kCreationAttr, out, sizeof *out); });
}

FILETIME FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
    int64_t ticks = (seconds + kSecondsFrom1601To1970) * kTicksPerSecond + nanoseconds / 100;
    return FromTicks(ticks < 0 ? 0 : static_cast<uint64_t>(ticks));
}

void UnixFromFileTime(const FILETIME& ft, int64_t* seconds, uint32_t* nanoseconds) {
    uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    *seconds = static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
    *nanoseconds = static_cast<uint32_t>(ticks % kTicksPerSecond) * 100;
}

void StoreCreationTime(int fd, const FILETIME& ft) {
    uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    fsetxattr(fd, kCreationAttr, &ticks, sizeof ticks, 0);  // best effort: not every file system keeps it
}

uint32_t ModeWithReadOnly(uint32_t mode, bool read_only) {
    mode &= 07777;
    return read_only ? (mode & ~static_cast<uint32_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
}

}  // namespace host::files
