/*
 * Wraps Linux file calls, translating the host's own flags, times and node kinds to and from the
 * kernel's. OpenAt builds its flag word in OpenFlags, and both stat calls go through StatWith,
 * which fills a NodeStat from one statx result. No state is kept between calls: a failure is told
 * by the return value, with the reason left in errno, so a caller must read errno before it makes
 * another call.
 */
#include "posix/file_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

namespace host::posix {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

int OpenFlags(unsigned flags) {
    int result = O_CLOEXEC;
    // kOpenRead is 0 and cannot be tested as a bit, so reading is what remains when neither write
    // bit is set; kOpenReadWrite wins when both are. For example, kOpenWrite | kOpenCreate (1 | 4)
    // gives O_CLOEXEC | O_WRONLY | O_CREAT.
    if (flags & kOpenReadWrite)
        result |= O_RDWR;
    else if (flags & kOpenWrite)
        result |= O_WRONLY;
    else
        result |= O_RDONLY;
    if (flags & kOpenCreate) result |= O_CREAT;
    if (flags & kOpenExclusive) result |= O_EXCL;
    if (flags & kOpenFolder) result |= O_DIRECTORY;
    if (flags & kOpenNoFollow) result |= O_NOFOLLOW;
    if (flags & kOpenNonBlock) result |= O_NONBLOCK;
    if (flags & kOpenTruncate) result |= O_TRUNC;
    return result;
}

Timestamp FromStatx(const statx_timestamp& ts) { return Timestamp{ts.tv_sec, ts.tv_nsec}; }

NodeKind KindOf(uint32_t mode) {
    if (S_ISREG(mode)) return NodeKind::kFile;
    if (S_ISDIR(mode)) return NodeKind::kFolder;
    if (S_ISLNK(mode)) return NodeKind::kLink;
    if (S_ISFIFO(mode)) return NodeKind::kFifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return NodeKind::kDevice;
    if (S_ISSOCK(mode)) return NodeKind::kSocket;
    return NodeKind::kOther;
}

bool StatWith(int dir, const char* name, int flags, NodeStat* stat) {
    struct statx sx {};
    // The no-follow flag is added here for both callers, so a link is described as a link. Birth
    // time is not among the basic fields and has to be asked for by name.
    if (statx(dir, name, flags | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
    stat->kind = KindOf(sx.stx_mode);
    stat->device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    stat->inode = sx.stx_ino;
    stat->mode = sx.stx_mode;
    stat->size = sx.stx_size;
    stat->access = FromStatx(sx.stx_atime);
    stat->write = FromStatx(sx.stx_mtime);
    // The kernel sets this bit only when the file system supplied a birth time. Without it `birth`
    // keeps whatever the caller's struct held, so has_birth must be looked at first.
    stat->has_birth = (sx.stx_mask & STATX_BTIME) != 0;
    if (stat->has_birth) stat->birth = FromStatx(sx.stx_btime);
    return true;
}

timespec TimeOrOmit(const Timestamp* t) {
    // UTIME_OMIT in the nanoseconds field tells futimens to leave that time alone; the seconds are
    // then ignored.
    if (!t) return timespec{0, UTIME_OMIT};
    return timespec{static_cast<time_t>(t->seconds), static_cast<long>(t->nanoseconds)};
}

}  // namespace

const int kCurrentFolder = AT_FDCWD;

// Modes pass between NodeStat, ChangeMode and the kernel without translation, so the header's
// constants must equal the system's bits.
static_assert(kModeSticky == S_ISVTX && kModeOwnerWrite == S_IWUSR && kModeGroupWrite == S_IWGRP &&
              kModeOtherWrite == S_IWOTH);

UniqueFd OpenAt(int dir, const char* name, unsigned flags, unsigned mode) {
    return UniqueFd(::openat(dir, name, OpenFlags(flags), mode));
}

bool MakeFolderAt(int dir, const char* name, unsigned mode) { return ::mkdirat(dir, name, mode) == 0; }
bool RemoveFileAt(int dir, const char* name) { return ::unlinkat(dir, name, 0) == 0; }
bool RemoveFolderAt(int dir, const char* name) { return ::unlinkat(dir, name, AT_REMOVEDIR) == 0; }

// The kernel checks for `to` and renames in one step. Calling ExistsAt and then a plain rename
// would leave a gap in which another process could create the name.
bool RenameNoReplaceAt(int from_dir, const char* from, int to_dir, const char* to) {
    return ::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0;
}

bool ExistsAt(int dir, const char* name) {
    struct stat st {};
    return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool ListFolder(int dir, const std::function<void(const char* name)>& visit) {
    // closedir also closes the descriptor given to fdopendir, so the listing needs one of its own.
    // Opening "." anew, rather than duplicating `dir`, also gives it a separate read position, so
    // each listing starts at the first entry.
    int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    std::unique_ptr<DIR, DirCloser> folder(::fdopendir(fd));
    if (!folder) {
        // A failed fdopendir does not take over the descriptor, so it is closed here; close may
        // overwrite errno, hence the saved copy.
        int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    while (dirent* item = ::readdir(folder.get())) visit(item->d_name);
    return true;
}

bool StatAt(int dir, const char* name, NodeStat* stat) { return StatWith(dir, name, 0, stat); }
// AT_EMPTY_PATH makes statx describe the descriptor itself instead of a name below it.
bool StatOpen(int fd, NodeStat* stat) { return StatWith(fd, "", AT_EMPTY_PATH, stat); }

long ReadAttributeAt(int dir, const char* name, const char* attribute, void* data, size_t size) {
    // No *at form of getxattr: name the entry through the folder's descriptor.
    std::string path = "/proc/self/fd/" + std::to_string(dir) + "/" + name;
    // The kernel resolves the descriptor's link in /proc to the open folder, even if that was
    // renamed since; only the last part, the entry, is not followed. Folder 7 and name "a" give
    // /proc/self/fd/7/a. A size of 0 asks for the value's length.
    return ::lgetxattr(path.c_str(), attribute, data, size);
}

long ReadAttribute(int fd, const char* attribute, void* data, size_t size) {
    return ::fgetxattr(fd, attribute, data, size);
}

bool WriteAttribute(int fd, const char* attribute, const void* data, size_t size) {
    return ::fsetxattr(fd, attribute, data, size, 0) == 0;
}

bool ChangeMode(int fd, uint32_t mode) { return ::fchmod(fd, mode) == 0; }
bool TruncateTo(int fd, uint64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0; }
bool SyncData(int fd) { return ::fdatasync(fd) == 0; }
bool SyncAll(int fd) { return ::fsync(fd) == 0; }
// Linux frees the descriptor number even when close reports an error, so a failed close must not
// be repeated: the number may already belong to another file.
bool CloseChecked(UniqueFd* fd) { return ::close(fd->Release()) == 0; }
bool RenameReplacing(const char* from, const char* to) { return ::rename(from, to) == 0; }

bool SetTimes(int fd, const Timestamp* access, const Timestamp* write) {
    timespec times[2] = {TimeOrOmit(access), TimeOrOmit(write)};
    return ::futimens(fd, times) == 0;
}

bool SetAppending(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    // F_SETFL replaces the whole set of status flags, so the current ones are read first;
    // otherwise O_NONBLOCK, for one, would be lost.
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_APPEND) == 0;
}

long ReadRetrying(int fd, void* data, size_t size) {
    for (;;) {
        ssize_t n = ::read(fd, data, size);
        // EINTR means that no byte was moved yet, so repeating loses nothing. A short count is
        // returned as it is, and the caller has to ask for the rest.
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

long WriteRetrying(int fd, const void* data, size_t size) {
    for (;;) {
        ssize_t n = ::write(fd, data, size);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

int64_t SeekTo(int fd, int64_t offset, SeekFrom from) {
    int whence = from == SeekFrom::kStart ? SEEK_SET : from == SeekFrom::kCurrent ? SEEK_CUR : SEEK_END;
    return ::lseek(fd, static_cast<off_t>(offset), whence);
}

int64_t SeekWhence(int fd, int64_t offset, int whence) {
    static_assert(SEEK_SET == 0 && SEEK_CUR == 1 && SEEK_END == 2);
    return ::lseek(fd, static_cast<off_t>(offset), whence);
}

}  // namespace host::posix
