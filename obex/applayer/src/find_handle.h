// A file search (FindFirstFileW) that is closed when it goes out of scope.
#pragma once

#include <windows.h>

namespace obstore {

class FindHandle {
public:
    FindHandle(const WCHAR* pattern, WIN32_FIND_DATAW* found) : handle_(FindFirstFileW(pattern, found)) {}
    ~FindHandle() {
        if (valid()) FindClose(handle_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Next(WIN32_FIND_DATAW* found) { return FindNextFileW(handle_, found) != FALSE; }

private:
    HANDLE handle_;
};

}  // namespace obstore
