// Opening a file by device path with the platform's creation dispositions,
// access checks (read-only and ROM files) and sharing modes. Shared by
// CreateFileW, _wfopen and CopyFileW.
#pragma once

#include "files/device_path.h"
#include "files/share_table.h"
#include "posix/unique_fd.h"

namespace host::files {

using posix::UniqueFd;

struct OpenRequest {
    DWORD access;       // GENERIC_READ | GENERIC_WRITE
    DWORD share;        // FILE_SHARE_READ | FILE_SHARE_WRITE
    DWORD disposition;  // CREATE_NEW ... TRUNCATE_EXISTING
    DWORD attributes;   // FILE_ATTRIBUTE_READONLY is kept for a new file
};

struct OpenedFile {
    UniqueFd fd;
    ShareRegistration share;
    bool existed = false;  // the file was there before (ERROR_ALREADY_EXISTS for the *_ALWAYS dispositions)
};

// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a missing file or folder,
// ERROR_FILE_EXISTS for CREATE_NEW on an existing name, ERROR_ACCESS_DENIED
// for a folder or a write to a read-only or ROM file,
// ERROR_SHARING_VIOLATION, ERROR_INVALID_PARAMETER for a bad disposition.
Result<OpenedFile> OpenFile(const DevicePath& path, const OpenRequest& request);

}  // namespace host::files
