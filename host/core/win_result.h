// The one place where host API calls turn an internal result into the
// platform's return value and last error.
#pragma once

#include <windows.h>

namespace host {

// Sets the last error and returns the given failure value, e.g.
//   return host::Fail(ERROR_INVALID_PARAMETER);            // FALSE
//   return host::Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
inline BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}
template <typename T>
inline T Fail(DWORD error, T value) {
    SetLastError(error);
    return value;
}

// Success that also clears the last error where the platform documents it.
template <typename T>
inline T Succeed(T value) {
    SetLastError(ERROR_SUCCESS);
    return value;
}

}  // namespace host
