// Results of the file service's internal calls: a value or a platform error
// code (ERROR_*). The Win32 calls turn them into return values and the last
// error through core/win_result.h.
#pragma once

#include "core/win_result.h"

#include <windows.h>

#include <optional>
#include <utility>

namespace host::files {

struct Error {
    DWORD code;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : error_(error.code) {}

    bool Ok() const { return value_.has_value(); }
    DWORD ErrorCode() const { return error_; }
    T& operator*() { return *value_; }
    T* operator->() { return &*value_; }

private:
    std::optional<T> value_;
    DWORD error_ = ERROR_SUCCESS;
};

// TRUE, or FALSE with the last error set to `error`.
inline BOOL Report(DWORD error) { return error == ERROR_SUCCESS ? TRUE : Fail(error); }

// The platform error for an errno value of a failed host call.
DWORD ErrorFromErrno(int err);
// The errno value the C runtime reports for a platform error.
int ErrnoFromError(DWORD error);

}  // namespace host::files
