// Win32 calls on files and folders by name.
#include "files/file_ops.h"

#include "core/win_result.h"

namespace {

using host::files::DevicePath;
using host::files::Report;
using host::files::Result;

// Parses one path argument; an invalid one is reported at once.
template <typename Op>
BOOL WithPath(LPCWSTR name, Op op) {
    auto path = host::files::ParseDevicePath(name);
    if (!path.Ok()) return host::Fail(path.ErrorCode());
    // The operation answers with an ERROR_* code, and Report turns it into TRUE, or into FALSE
    // with the last error set.
    return Report(op(*path));
}

// The source is parsed first, so when both names are invalid the last error describes the source.
// The operation runs only once both have parsed.
template <typename Op>
BOOL WithPaths(LPCWSTR from, LPCWSTR to, Op op) {
    auto from_path = host::files::ParseDevicePath(from);
    if (!from_path.Ok()) return host::Fail(from_path.ErrorCode());
    auto to_path = host::files::ParseDevicePath(to);
    if (!to_path.Ok()) return host::Fail(to_path.ErrorCode());
    return Report(op(*from_path, *to_path));
}

}  // namespace

BOOL DeleteFileW(LPCWSTR lpFileName) { return WithPath(lpFileName, host::files::DeleteEntry); }

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
    return WithPaths(lpExistingFileName, lpNewFileName, host::files::MoveEntry);
}

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    // The lambda carries the extra flag past the two-path signature. Capturing by reference works
    // because WithPaths calls it before returning.
    return WithPaths(lpExistingFileName, lpNewFileName, [&](const DevicePath& from, const DevicePath& to) {
        return host::files::CopyEntry(from, to, bFailIfExists != FALSE);
    });
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
    // The security attributes are not used; CreateFolder gives the new folder mode 0700 whatever
    // they hold.
    return WithPath(lpPathName, host::files::CreateFolder);
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) { return WithPath(lpPathName, host::files::RemoveFolder); }

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    BOOL ok =
        WithPath(lpFileName, [&](const DevicePath& path) { return host::files::GetAttributes(path, &attributes); });
    // The result is a value rather than a BOOL, so a failure needs a marker of its own. WithPath
    // has set the last error by then.
    return ok ? attributes : INVALID_FILE_ATTRIBUTES;
}

BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
    return WithPath(lpFileName,
                    [&](const DevicePath& path) { return host::files::SetAttributes(path, dwFileAttributes); });
}
