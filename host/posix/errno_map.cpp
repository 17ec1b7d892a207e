// The platform's errors for the errno values of failed host calls, and back.
#include "posix/errno_map.h"

#include <cerrno>

namespace host::posix {
namespace {

struct ErrnoRow {
    int err;
    DWORD error;
};
// Several errno values share one error, so a trip there and back can change the value: ENOTDIR
// becomes ERROR_PATH_NOT_FOUND, which maps back to ENOENT. The first matching row wins, so a
// second row for the same errno would have no effect.
constexpr ErrnoRow kErrnoToError[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {ELOOP, ERROR_ACCESS_DENIED},
    {EXDEV, ERROR_ACCESS_DENIED},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EBUSY, ERROR_BUSY},
    {EBADF, ERROR_INVALID_HANDLE},
    {EINVAL, ERROR_INVALID_PARAMETER},
};

// As the platform's C runtime maps them.
struct ErrorRow {
    DWORD error;
    int err;
};
constexpr ErrorRow kErrorToErrno[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},       {ERROR_PATH_NOT_FOUND, ENOENT}, {ERROR_INVALID_NAME, ENOENT},
    {ERROR_FILENAME_EXCED_RANGE, ENOENT}, {ERROR_ACCESS_DENIED, EACCES},  {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_ALREADY_EXISTS, EACCES},       {ERROR_FILE_EXISTS, EEXIST},    {ERROR_DIRECTORY, EACCES},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},     {ERROR_DISK_FULL, ENOSPC},      {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},    {ERROR_INVALID_HANDLE, EBADF},
};

}  // namespace

DWORD ErrorFromErrno(int err) {
    for (const ErrnoRow& row : kErrnoToError) {
        if (row.err == err) return row.error;
    }
    // Unlisted values end here, and so does 0: call this only after a failure, or success turns
    // into an error.
    return ERROR_GEN_FAILURE;
}

int ErrnoFromError(DWORD error) {
    for (const ErrorRow& row : kErrorToErrno) {
        if (row.error == error) return row.err;
    }
    // The fallback for errors without a row, ERROR_SUCCESS among them, so this too is meant for
    // failed calls only.
    return EINVAL;
}

}  // namespace host::posix
