/*
 * Builds an EntryInfo from a host stat, by name or by descriptor, and converts times between
 * FILETIME and Unix form. StatEntry and StatFd differ only in the calls they make; InfoFrom does
 * the shared work. A creation time saved by StoreCreationTime is found again by InfoFrom under the
 * same attribute name and in the same 8-byte layout, so the two must change together.
 */
#include "files/entry_info.h"

#include <cerrno>

#include "posix/file_calls.h"

namespace host::files {
namespace {

constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
constexpr int64_t kTicksPerSecond = 10000000;
constexpr char kCreationAttr[] = "user.handheld.creation";

FILETIME FromTicks(uint64_t ticks) { return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}; }

FILETIME FromTimestamp(const posix::Timestamp& t) { return FileTimeFromUnix(t.seconds, t.nanoseconds); }

EntryKind KindOf(posix::NodeKind kind) {
    switch (kind) {
        case posix::NodeKind::kFile:
            return EntryKind::kFile;
        case posix::NodeKind::kFolder:
            return EntryKind::kFolder;
        case posix::NodeKind::kLink:
            return EntryKind::kLink;
        case posix::NodeKind::kFifo:
        case posix::NodeKind::kDevice:
        case posix::NodeKind::kSocket:
        case posix::NodeKind::kOther:
            break;
    }
    return EntryKind::kOther;
}

// `read_attr` reads the stored creation time into its argument (a
// uint64_t) and returns the byte count, or -1.
template <typename ReadAttr>
Result<EntryInfo> InfoFrom(bool stated, const posix::NodeStat& st, ReadAttr read_attr) {
    // This comes before any other call, because a later one could overwrite the errno left by the
    // failed stat.
    if (!stated) return Error{ErrorFromErrno(errno)};
    EntryInfo info{};
    info.kind = KindOf(st.kind);
    info.id = FileId{st.device, st.inode};
    info.mode = st.mode;
    info.size = st.size;
    info.access = FromTimestamp(st.access);
    info.write = FromTimestamp(st.write);
    // The creation time has three sources: the stored attribute wins, then the file's birth time,
    // then its last write time.
    info.creation = st.has_birth ? FromTimestamp(st.birth) : info.write;
    if (info.kind == EntryKind::kFile || info.kind == EntryKind::kFolder) {
        uint64_t stored = 0;
        // A missing attribute, or one of another size, leaves the fallback in place.
        if (read_attr(&stored) == static_cast<long>(sizeof stored)) info.creation = FromTicks(stored);
    }
    return info;
}

}  // namespace

bool EntryInfo::IsRom() const {
    // Only the owner's write bit counts here. Folders are excluded because a sticky bit is
    // ordinary on a shared host folder.
    return kind == EntryKind::kFile && (mode & posix::kModeSticky) && !(mode & posix::kModeOwnerWrite);
}

bool EntryInfo::IsReadOnly() const { return kind == EntryKind::kFile && !(mode & posix::kModeOwnerWrite); }

DWORD EntryInfo::Attributes() const {
    if (kind == EntryKind::kFolder) return FILE_ATTRIBUTE_DIRECTORY;
    // Must come before the read-only test, since an image file is read-only too and would
    // otherwise lose its INROM flag.
    if (IsRom()) return FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_READONLY;
    return FILE_ATTRIBUTE_ARCHIVE | (IsReadOnly() ? FILE_ATTRIBUTE_READONLY : 0);
}

Result<EntryInfo> StatEntry(int dir_fd, const std::string& name) {
    posix::NodeStat st;
    bool stated = posix::StatAt(dir_fd, name.c_str(), &st);
    return InfoFrom(stated, st, [&](uint64_t* out) {
        return posix::ReadAttributeAt(dir_fd, name.c_str(), kCreationAttr, out, sizeof *out);
    });
}

Result<EntryInfo> StatFd(int fd) {
    posix::NodeStat st;
    bool stated = posix::StatOpen(fd, &st);
    return InfoFrom(stated, st,
                    [&](uint64_t* out) { return posix::ReadAttribute(fd, kCreationAttr, out, sizeof *out); });
}

FILETIME FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
    // Unix time 0 gives 116444736000000000 ticks. Nanoseconds below a whole tick are dropped, so
    // 1250 ns adds 12 ticks. A time before 1601 comes out negative and is clamped to 0.
    int64_t ticks = (seconds + kSecondsFrom1601To1970) * kTicksPerSecond + nanoseconds / 100;
    return FromTicks(ticks < 0 ? 0 : static_cast<uint64_t>(ticks));
}

// Dividing before the epoch is subtracted keeps the nanoseconds between 0 and 999999900 even when
// the seconds are negative: 1 tick gives -11644473600 s and 100 ns.
void UnixFromFileTime(const FILETIME& ft, int64_t* seconds, uint32_t* nanoseconds) {
    uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    *seconds = static_cast<int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
    *nanoseconds = static_cast<uint32_t>(ticks % kTicksPerSecond) * 100;
}

void StoreCreationTime(int fd, const FILETIME& ft) {
    uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    posix::WriteAttribute(fd, kCreationAttr, &ticks, sizeof ticks);  // best effort: not every file system keeps it
}

uint32_t ModeWithReadOnly(uint32_t mode, bool read_only) {
    // Drops the file type bits but keeps the sticky bit. Setting read-only and clearing it again
    // is not a round trip: 0666 becomes 0444, then 0644, as only the owner's write bit is put
    // back.
    mode &= 07777;
    return read_only ? (mode & ~(posix::kModeOwnerWrite | posix::kModeGroupWrite | posix::kModeOtherWrite))
                     : (mode | posix::kModeOwnerWrite);
}

}  // namespace host::files
