// An open file behind a handle from CreateFileW. The handle's access
// (GENERIC_READ/GENERIC_WRITE) decides what it may do; calls on one handle
// from several threads are serialised so the position stays consistent.
#pragma once

#include "files/file_open.h"
#include "files/stream_object.h"

#include <mutex>

namespace host::files {

class FileObject final : public StreamObject {
public:
    FileObject(OpenedFile file, DWORD access);

    const char* TypeName() const override { return "file"; }
    BOOL OnHandleClosed() override;

    BOOL Read(void* buffer, DWORD size, DWORD* read) override;
    BOOL Write(const void* buffer, DWORD size, DWORD* written) override;
    BOOL Seek(LONGLONG distance, DWORD method, ULONGLONG* position) override;

    // Seek that fails, leaving the position alone, when the new position
    // would pass `limit` (SetFilePointer without a high part).
    BOOL SeekWithin(LONGLONG distance, DWORD method, ULONGLONG limit, ULONGLONG* position);

    // File-only calls; each returns an ERROR_* code.
    DWORD Size(ULONGLONG* size);
    DWORD SetEnd();
    DWORD Flush();
    DWORD GetTimes(FILETIME* creation, FILETIME* access, FILETIME* write);
    DWORD SetTimes(const FILETIME* creation, const FILETIME* access, const FILETIME* write);

private:
    DWORD ReadLocked(void* buffer, DWORD size, DWORD* read);
    DWORD WriteLocked(const void* buffer, DWORD size, DWORD* written);
    DWORD SeekLocked(LONGLONG distance, DWORD method, ULONGLONG limit, ULONGLONG* position);
    bool CanWrite() const { return (access_ & GENERIC_WRITE) != 0; }

    std::mutex lock_;
    UniqueFd fd_;
    ShareRegistration share_;
    DWORD access_;
};

}  // namespace host::files
