// Sharing modes: every open of a file (CreateFileW or _wfopen) registers its
// access and the sharing it grants; an open that the others' sharing does not
// allow, or that does not allow what the others already do, fails with
// ERROR_SHARING_VIOLATION. A file that is open cannot be deleted or renamed.
#pragma once

#include "files/entry_info.h"

namespace host::files {

// One registered open; unregisters when released or destroyed.
class ShareRegistration {
public:
    ShareRegistration() = default;
    ShareRegistration(ShareRegistration&& other) noexcept;
    ShareRegistration& operator=(ShareRegistration&& other) noexcept;
    ShareRegistration(const ShareRegistration&) = delete;
    ShareRegistration& operator=(const ShareRegistration&) = delete;
    ~ShareRegistration() { Release(); }

    void Release();

private:
    friend Result<ShareRegistration> RegisterOpen(const FileId& id, DWORD access, DWORD share);
    ShareRegistration(const FileId& id, DWORD access, DWORD share)
        : id_(id), access_(access), share_(share), held_(true) {}

    FileId id_{};
    DWORD access_ = 0;
    DWORD share_ = 0;
    bool held_ = false;
};

// `access` is GENERIC_READ/GENERIC_WRITE, `share` FILE_SHARE_READ/WRITE.
Result<ShareRegistration> RegisterOpen(const FileId& id, DWORD access, DWORD share);

// True while any open of the file is registered.
bool IsOpen(const FileId& id);

}  // namespace host::files
