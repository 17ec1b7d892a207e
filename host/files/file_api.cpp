// Win32 calls on file handles: CreateFileW and the calls that work through a
// handle. ReadFile, WriteFile and SetFilePointer also serve stream devices.
#include "files/device_open.h"
#include "files/file_object.h"

#include "core/win_result.h"

namespace host {
namespace {

using files::FileObject;

// Null for a handle of another type, so the file-only calls below answer ERROR_INVALID_HANDLE for
// a stream device. The shared pointer keeps the object alive through a call even if another thread
// closes the handle meanwhile.
std::shared_ptr<FileObject> LookupFile(HANDLE h) { return LookupHandleAs<FileObject>(h); }

// ReadFile and WriteFile: the count is 0 unless bytes moved; CE has no
// overlapped I/O. A NULL count pointer is tolerated.
template <typename Buffer, typename Method>
BOOL Transfer(HANDLE h, Buffer buffer, DWORD size, LPDWORD count, LPOVERLAPPED overlapped, Method method) {
    // Cleared before any check, so a refused call also reports 0 bytes.
    if (count) *count = 0;
    // A null buffer is accepted only for a transfer of 0 bytes.
    if (overlapped != nullptr || (buffer == nullptr && size != 0)) return Fail(ERROR_INVALID_PARAMETER);
    auto stream = LookupHandleAs<StreamObject>(h);
    if (!stream) return Fail(ERROR_INVALID_HANDLE);
    DWORD moved = 0;
    BOOL ok = ((*stream).*method)(buffer, size, &moved);
    // Set on failure too: a write that breaks off partway still tells the caller how much went
    // out.
    if (count) *count = moved;
    return ok;
}

}  // namespace
}  // namespace host

using host::Fail;

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                   HANDLE hTemplateFile) {
    // Must come before the path is parsed, because the colon in a device name would be refused
    // there as ERROR_INVALID_NAME. A null name is no device name and gets its error from the
    // parser.
    if (host::IsDeviceName(lpFileName)) return host::OpenDevice(lpFileName, dwDesiredAccess, dwShareMode);
    auto path = host::files::ParseDevicePath(lpFileName);
    if (!path.Ok()) return Fail(path.ErrorCode(), INVALID_HANDLE_VALUE);
    host::files::OpenRequest request{dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes};
    auto opened = host::files::OpenFile(*path, request);
    if (!opened.Ok()) return Fail(opened.ErrorCode(), INVALID_HANDLE_VALUE);
    // Read before the result is moved into the FileObject on the next line.
    bool existed = opened->existed;
    HANDLE h = host::InsertHandle(std::make_shared<host::files::FileObject>(std::move(*opened), dwDesiredAccess));
    if (h == nullptr) return Fail(ERROR_TOO_MANY_OPEN_FILES, INVALID_HANDLE_VALUE);
    // These two dispositions succeed whether or not the file was there, so the last error is the
    // caller's only way to tell. Other successful opens clear it.
    bool report_existing = existed && (dwCreationDisposition == OPEN_ALWAYS || dwCreationDisposition == CREATE_ALWAYS);
    SetLastError(report_existing ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
    return host::Transfer(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped,
                          &host::StreamObject::Read);
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
    return host::Transfer(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped,
                          &host::StreamObject::Write);
}

// With a high part the two halves form one 64-bit distance, and the low half must be widened
// unsigned or its sign would overwrite the high half. A low part of -10 with a high part of -1
// means 10 back; with a high part of 0 it means 4294967286 forward.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
    auto stream = host::LookupHandleAs<host::StreamObject>(hFile);
    if (!stream) return Fail(ERROR_INVALID_HANDLE, INVALID_SET_FILE_POINTER);
    // Without the high part the distance is a signed 32-bit value.
    LONGLONG distance =
        lpDistanceToMoveHigh
            ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                    static_cast<DWORD>(lDistanceToMove))
            : lDistanceToMove;
    // Without the high part a position must fit the 32-bit result; a file's
    // position then stays where it was when it would not.
    constexpr ULONGLONG kLowLimit = 0xFFFFFFFEu;
    // Null means either that the caller gave a high part or that the handle is a stream device;
    // both then use the plain Seek. The limit stops at 0xFFFFFFFE because 0xFFFFFFFF is the
    // failure value.
    auto file = lpDistanceToMoveHigh ? nullptr : host::LookupFile(hFile);
    ULONGLONG position = 0;
    BOOL moved = file ? file->SeekWithin(distance, dwMoveMethod, kLowLimit, &position)
                      : stream->Seek(distance, dwMoveMethod, &position);
    if (!moved) return INVALID_SET_FILE_POINTER;
    if (lpDistanceToMoveHigh) {
        *lpDistanceToMoveHigh = static_cast<LONG>(position >> 32);
    } else if (position > kLowLimit) {
        // A stream device past the limit: the caller must ask with the high part.
        return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    }
    DWORD low = static_cast<DWORD>(position);
    // Happens only with a high part: position 0x1FFFFFFFF returns 0xFFFFFFFF as its low half, and
    // the caller must look at the last error.
    if (low == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);  // tells a real position from a failure
    return low;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    auto file = host::LookupFile(hFile);
    if (!file) return Fail(ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
    ULONGLONG size = 0;
    if (DWORD error = file->Size(&size); error != ERROR_SUCCESS) return Fail(error, INVALID_FILE_SIZE);
    if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    DWORD low = static_cast<DWORD>(size);
    // A file of exactly 4294967295 bytes has the failure value as its low half, so the cleared
    // last error marks it as a real size.
    if (low == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
    return low;
}

BOOL SetEndOfFile(HANDLE hFile) {
    auto file = host::LookupFile(hFile);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    // The new end is the handle's current position, so callers seek first.
    return host::files::Report(file->SetEnd());
}

BOOL FlushFileBuffers(HANDLE hFile) {
    auto file = host::LookupFile(hFile);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    return host::files::Report(file->Flush());
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime) {
    auto file = host::LookupFile(hFile);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    // Each of the three pointers may be null, and that time is then skipped.
    return host::files::Report(file->GetTimes(lpCreationTime, lpLastAccessTime, lpLastWriteTime));
}

BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime) {
    auto file = host::LookupFile(hFile);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    // A null pointer leaves that time as it is.
    return host::files::Report(file->SetTimes(lpCreationTime, lpLastAccessTime, lpLastWriteTime));
}
