// Errors between Linux and the platform, in one table each way.
#pragma once

#include <windows.h>

namespace host::posix {

// The platform error for an errno value of a failed host call.
DWORD ErrorFromErrno(int err);
// The errno value the C runtime reports for a platform error.
int ErrnoFromError(DWORD error);

}  // namespace host::posix
