// File-system calls relative to open folder descriptors, for the device's
// file system. Each is one thin call: a failure leaves its reason in errno
// for the caller to map (errno_map.h); EINTR is retried where noted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "posix/unique_fd.h"

namespace host::posix {

// How OpenAt opens; the descriptor never passes to a started program.
enum OpenFlag : unsigned {
    kOpenRead = 0,
    kOpenWrite = 1u << 0,
    kOpenReadWrite = 1u << 1,
    kOpenCreate = 1u << 2,
    kOpenExclusive = 1u << 3,  // with kOpenCreate: fails when the name exists
    kOpenFolder = 1u << 4,     // fails unless it names a folder
    kOpenNoFollow = 1u << 5,   // fails on a symbolic link
    kOpenNonBlock = 1u << 6,   // never hangs on a FIFO
    kOpenTruncate = 1u << 7,
};

// `dir` may be kCurrentFolder for a path.
extern const int kCurrentFolder;

UniqueFd OpenAt(int dir, const char* name, unsigned flags, unsigned mode = 0);
bool MakeFolderAt(int dir, const char* name, unsigned mode);
bool RemoveFileAt(int dir, const char* name);
bool RemoveFolderAt(int dir, const char* name);
// Fails with EEXIST when `to` exists.
bool RenameNoReplaceAt(int from_dir, const char* from, int to_dir, const char* to);
// Whether `name` exists in `dir` (a link counts, not followed); false with
// errno set otherwise.
bool ExistsAt(int dir, const char* name);
// Calls `visit` with each name in the folder (".." and "." included).
bool ListFolder(int dir, const std::function<void(const char* name)>& visit);

// Mode bits the file service reads and sets.
inline constexpr uint32_t kModeSticky = 01000;
inline constexpr uint32_t kModeOwnerWrite = 0200;
inline constexpr uint32_t kModeGroupWrite = 0020;
inline constexpr uint32_t kModeOtherWrite = 0002;

enum class NodeKind { kFile, kFolder, kLink, kFifo, kDevice, kSocket, kOther };

struct Timestamp {
    int64_t seconds = 0;
    uint32_t nanoseconds = 0;
};

struct NodeStat {
    NodeKind kind = NodeKind::kOther;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t mode = 0;
    uint64_t size = 0;
    Timestamp access, write;
    bool has_birth = false;
    Timestamp birth;
};

// The entry `name` in `dir`, a link not followed.
bool StatAt(int dir, const char* name, NodeStat* stat);
bool StatOpen(int fd, NodeStat* stat);

// Extended attributes (a link not followed): the byte count read, or -1.
long ReadAttributeAt(int dir, const char* name, const char* attribute, void* data, size_t size);
long ReadAttribute(int fd, const char* attribute, void* data, size_t size);
bool WriteAttribute(int fd, const char* attribute, const void* data, size_t size);

bool ChangeMode(int fd, uint32_t mode);
bool TruncateTo(int fd, uint64_t size);
bool SyncData(int fd);
// Data and metadata on disk (a file, or a folder's entries).
bool SyncAll(int fd);
// Closes the descriptor, reporting a failed close (a late write error).
bool CloseChecked(UniqueFd* fd);
// Renames `from` over `to` (paths), replacing it.
bool RenameReplacing(const char* from, const char* to);
// Null leaves that time as it is.
bool SetTimes(int fd, const Timestamp* access, const Timestamp* write);
bool SetAppending(int fd);

// The next bytes (EINTR retried): >0 read or written, 0 at the end of the
// file (read) or when nothing could be written, -1 on an error.
long ReadRetrying(int fd, void* data, size_t size);
long WriteRetrying(int fd, const void* data, size_t size);

enum class SeekFrom { kStart, kCurrent, kEnd };
// The new offset, or -1.
int64_t SeekTo(int fd, int64_t offset, SeekFrom from);
// The offset of the 0, 1, 2 `whence` values of the C library's seek.
int64_t SeekWhence(int fd, int64_t offset, int whence);

}  // namespace host::posix
