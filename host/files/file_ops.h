// Operations on files and folders by device path. Each returns an ERROR_*
// code; the Win32 calls and the C runtime's _wrename/_wremove report it in
// their own way.
#pragma once

#include "files/device_path.h"

namespace host::files {

// DeleteFileW: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED
// (a folder, a read-only or ROM file), ERROR_SHARING_VIOLATION (open).
DWORD DeleteEntry(const DevicePath& path);

// MoveFileW: renames a file or folder. ERROR_ALREADY_EXISTS when the new name
// exists (a change of case only is a rename), ERROR_ACCESS_DENIED for a ROM
// file or a folder moved into itself, ERROR_SHARING_VIOLATION for an open file.
DWORD MoveEntry(const DevicePath& from, const DevicePath& to);

// CopyFileW: copies the bytes, the last write time and the read-only
// attribute. ERROR_FILE_EXISTS when `fail_if_exists` and the target exists.
DWORD CopyEntry(const DevicePath& from, const DevicePath& to, bool fail_if_exists);

// CreateDirectoryW: ERROR_ALREADY_EXISTS when anything has the name.
DWORD CreateFolder(const DevicePath& path);

// RemoveDirectoryW: ERROR_DIR_NOT_EMPTY, ERROR_DIRECTORY for a file.
DWORD RemoveFolder(const DevicePath& path);

// GetFileAttributesW / SetFileAttributesW (only FILE_ATTRIBUTE_READONLY is
// kept on the host; the other settable bits are accepted).
DWORD GetAttributes(const DevicePath& path, DWORD* attributes);
DWORD SetAttributes(const DevicePath& path, DWORD attributes);

}  // namespace host::files
