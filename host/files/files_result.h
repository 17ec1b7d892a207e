// Results of the file service's internal calls: a value or a platform error
// code (ERROR_*). The Win32 calls turn them into return values and the last
// error through core/win_result.h.
#pragma once

#include <windows.h>

#include "core/result.h"
#include "posix/errno_map.h"

namespace host::files {

using ::host::Error;
using ::host::Result;

// TRUE, or FALSE with the last error set to `error`.
inline BOOL Report(DWORD error) { return error == ERROR_SUCCESS ? TRUE : Fail(error); }

using posix::ErrnoFromError;
using posix::ErrorFromErrno;

}  // namespace host::files
