// Results of the host services' internal calls: a value or a platform error
// code (ERROR_*). The Win32 calls turn them into return values and the last
// error through core/win_result.h, in one place per service.
#pragma once

#include <windows.h>

#include <optional>
#include <utility>

#include "core/win_result.h"

namespace host {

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

// The value of a result, or `failure` with the last error set to the
// result's code. A failure without a code (ERROR_SUCCESS: a window procedure
// refused) leaves the last error as the refusing code set it.
template <typename T, typename F>
T Deliver(Result<T> result, F failure) {
    if (result.Ok()) return std::move(*result);
    if (result.ErrorCode() != ERROR_SUCCESS) SetLastError(result.ErrorCode());
    return static_cast<T>(failure);
}

}  // namespace host
