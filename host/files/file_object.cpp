#include "files/file_object.h"

#include "core/win_result.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host::files {
namespace {

timespec TimeOrOmit(const FILETIME* ft) {
    timespec ts{0, UTIME_OMIT};
    if (ft != nullptr) {
        int64_t seconds;
        uint32_t nanoseconds;
        UnixFromFileTime(*ft, &seconds, &nanoseconds);
        ts.tv_sec = static_cast<time_t>(seconds);
        ts.tv_nsec = nanoseconds;
    }
    return ts;
}

}  // namespace

FileObject::FileObject(OpenedFile file, DWORD access)
    : fd_(std::move(file.fd)), share_(std::move(file.share)), access_(access) {}

BOOL FileObject::OnHandleClosed() {
    std::lock_guard<std::mutex> guard(lock_);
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
    while (*read < size) {
        ssize_t n = ::read(fd_.Get(), bytes + *read, size - *read);
        if (n < 0 && errno == EINTR) continue;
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
        ssize_t n = ::write(fd_.Get(), bytes + *written, size - *written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ErrorFromErrno(errno);
        if (n == 0) return ERROR_DISK_FULL;
        *written += static_cast<DWORD>(n);
    }
    return ERROR_SUCCESS;
}

DWORD FileObject::SeekLocked(LONGLONG distance, DWORD method, ULONGLONG limit, ULONGLONG* position) {
    off_t base;
    switch (method) {
        case FILE_BEGIN:
            base = 0;
            break;
        case FILE_CURRENT:
            base = lseek(fd_.Get(), 0, SEEK_CUR);
            break;
        case FILE_END: {
            struct stat st {};
            base = fstat(fd_.Get(), &st) == 0 ? st.st_size : -1;
            break;
        }
        default:
            return ERROR_INVALID_PARAMETER;
    }
    if (base < 0) return ErrorFromErrno(errno);
    if (distance > 0 && base > INT64_MAX - distance) return ERROR_INVALID_PARAMETER;
    LONGLONG target = base + distance;
    if (target < 0) return ERROR_NEGATIVE_SEEK;
    if (static_cast<ULONGLONG>(target) > limit) return ERROR_INVALID_PARAMETER;
    if (lseek(fd_.Get(), target, SEEK_SET) < 0) return ErrorFromErrno(errno);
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
    std::lock_guard<std::mutex> guard(lock_);
    if (!CanWrite()) return ERROR_ACCESS_DENIED;
    off_t position = lseek(fd_.Get(), 0, SEEK_CUR);
    if (position < 0 || ftruncate(fd_.Get(), position) != 0) return ErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

DWORD FileObject::Flush() {
    if (!CanWrite()) return ERROR_ACCESS_DENIED;
    return fdatasync(fd_.Get()) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno);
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
        timespec times[2] = {TimeOrOmit(access), TimeOrOmit(write)};
        if (futimens(fd_.Get(), times) != 0) return ErrorFromErrno(errno);
    }
    if (creation) StoreCreationTime(fd_.Get(), *creation);
    return ERROR_SUCCESS;
}

}  // namespace host::files
