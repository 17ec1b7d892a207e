/*
 * Carries out reads, writes, seeks and attribute calls on one open descriptor. The file position
 * lives in the descriptor itself, so each call that uses or moves it holds lock_, while size,
 * flush and time calls do not need the lock. The public methods lock and then call a Locked
 * helper, which expects the lock to be held and returns an ERROR_* code that Report turns into a
 * BOOL. Sharing ends when the handle closes, but the descriptor stays open as long as the object
 * lives.
 */
#include "files/file_object.h"

#include "core/win_result.h"

#include <cerrno>

#include "posix/file_calls.h"

namespace host::files {
namespace {

posix::Timestamp UnixTime(const FILETIME& ft) {
    posix::Timestamp t;
    UnixFromFileTime(ft, &t.seconds, &t.nanoseconds);
    return t;
}

}  // namespace

FileObject::FileObject(OpenedFile file, DWORD access)
    : fd_(std::move(file.fd)), share_(std::move(file.share)), access_(access) {}

BOOL FileObject::OnHandleClosed() {
    std::lock_guard<std::mutex> guard(lock_);
    // Released here rather than in the destructor, so that another open is not refused just
    // because a call still holds the object. Taking the lock first lets a running read or write
    // finish.
    share_.Release();  // the descriptor closes when the last call in flight is done
    return TRUE;
}

BOOL FileObject::Read(void* buffer, DWORD size, DWORD* read) {
    std::lock_guard<std::mutex> guard(lock_);
    return Report(ReadLocked(buffer, size, read));
}

BOOL FileObject::Write(const void* buffer, DWORD size, DWORD* written) {
    std::lock_guard<std::mutex> guard(lock_);
    return Report(WriteLocked(buffer, size, written));
}

BOOL FileObject::Seek(LONGLONG distance, DWORD method, ULONGLONG* position) {
    std::lock_guard<std::mutex> guard(lock_);
    // INT64_MAX is the largest target SeekLocked can form, so this limit refuses nothing.
    return Report(SeekLocked(distance, method, INT64_MAX, position));
}

BOOL FileObject::SeekWithin(LONGLONG distance, DWORD method, ULONGLONG limit, ULONGLONG* position) {
    std::lock_guard<std::mutex> guard(lock_);
    return Report(SeekLocked(distance, method, limit, position));
}

DWORD FileObject::ReadLocked(void* buffer, DWORD size, DWORD* read) {
    *read = 0;
    if (!(access_ & GENERIC_READ)) return ERROR_ACCESS_DENIED;
    auto* bytes = static_cast<char*>(buffer);
    // One host read may return less than asked, so this goes on until the buffer is full or the
    // file ends. Asking for 100 bytes with 60 left reads 60, then 0, and succeeds with 60. After
    // an error the count still holds the bytes already read.
    while (*read < size) {
        long n = posix::ReadRetrying(fd_.Get(), bytes + *read, size - *read);
        if (n < 0) return ErrorFromErrno(errno);
        if (n == 0) break;  // end of file: success with what was read
        *read += static_cast<DWORD>(n);
    }
    return ERROR_SUCCESS;
}

DWORD FileObject::WriteLocked(const void* buffer, DWORD size, DWORD* written) {
    *written = 0;
    if (!CanWrite()) return ERROR_ACCESS_DENIED;
    const auto* bytes = static_cast<const char*>(buffer);
    while (*written < size) {
        long n = posix::WriteRetrying(fd_.Get(), bytes + *written, size - *written);
        if (n < 0) return ErrorFromErrno(errno);
        // A write that makes no progress would otherwise repeat forever.
        if (n == 0) return ERROR_DISK_FULL;
        *written += static_cast<DWORD>(n);
    }
    return ERROR_SUCCESS;
}

DWORD FileObject::SeekLocked(LONGLONG distance, DWORD method, ULONGLONG limit, ULONGLONG* position) {
    int64_t base;
    switch (method) {
        case FILE_BEGIN:
            base = 0;
            break;
        case FILE_CURRENT:
            base = posix::SeekTo(fd_.Get(), 0, posix::SeekFrom::kCurrent);
            break;
        case FILE_END: {
            posix::NodeStat st;
            // The size comes from a stat, not from seeking to the end, so the position stays put
            // if a check below fails. The -1 leads to the errno check after the switch.
            base = posix::StatOpen(fd_.Get(), &st) ? static_cast<int64_t>(st.size) : -1;
            break;
        }
        default:
            return ERROR_INVALID_PARAMETER;
    }
    if (base < 0) return ErrorFromErrno(errno);
    // Tests for overflow without causing it. A negative distance needs no such test, as base is at
    // least 0 here.
    if (distance > 0 && base > INT64_MAX - distance) return ERROR_INVALID_PARAMETER;
    LONGLONG target = base + distance;
    // From position 100, a distance of -150 gives -50 and ends here. This test also has to precede
    // the unsigned comparison, where a negative target would look huge.
    if (target < 0) return ERROR_NEGATIVE_SEEK;
    if (static_cast<ULONGLONG>(target) > limit) return ERROR_INVALID_PARAMETER;
    if (posix::SeekTo(fd_.Get(), target, posix::SeekFrom::kStart) < 0) return ErrorFromErrno(errno);
    *position = static_cast<ULONGLONG>(target);
    return ERROR_SUCCESS;
}

DWORD FileObject::Size(ULONGLONG* size) {
    auto info = StatFd(fd_.Get());
    if (!info.Ok()) return info.ErrorCode();
    *size = info->size;
    return ERROR_SUCCESS;
}

DWORD FileObject::SetEnd() {
    // Keeps another call on this handle from moving the position between reading it and cutting
    // the file there.
    std::lock_guard<std::mutex> guard(lock_);
    if (!CanWrite()) return ERROR_ACCESS_DENIED;
    int64_t position = posix::SeekTo(fd_.Get(), 0, posix::SeekFrom::kCurrent);
    if (position < 0 || !posix::TruncateTo(fd_.Get(), static_cast<uint64_t>(position))) return ErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

DWORD FileObject::Flush() {
    if (!CanWrite()) return ERROR_ACCESS_DENIED;
    return posix::SyncData(fd_.Get()) ? ERROR_SUCCESS : ErrorFromErrno(errno);
}

DWORD FileObject::GetTimes(FILETIME* creation, FILETIME* access, FILETIME* write) {
    auto info = StatFd(fd_.Get());
    if (!info.Ok()) return info.ErrorCode();
    if (creation) *creation = info->creation;
    if (access) *access = info->access;
    if (write) *write = info->write;
    return ERROR_SUCCESS;
}

DWORD FileObject::SetTimes(const FILETIME* creation, const FILETIME* access, const FILETIME* write) {
    if (!CanWrite()) return ERROR_ACCESS_DENIED;
    if (access || write) {
        posix::Timestamp access_time = access ? UnixTime(*access) : posix::Timestamp{};
        posix::Timestamp write_time = write ? UnixTime(*write) : posix::Timestamp{};
        // A null pointer tells the host call which time to leave alone; the empty Timestamp made
        // for it above is not passed on.
        if (!posix::SetTimes(fd_.Get(), access ? &access_time : nullptr, write ? &write_time : nullptr))
            return ErrorFromErrno(errno);
    }
    // Comes last, so a failure above leaves the stored creation time untouched. Its own outcome is
    // not reported, because the host file system may not keep the attribute.
    if (creation) StoreCreationTime(fd_.Get(), *creation);
    return ERROR_SUCCESS;
}

}  // namespace host::files
