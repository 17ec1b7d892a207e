// A kernel object that ReadFile, WriteFile and SetFilePointer work on: an
// open file, or an open of a stream device (the device manager derives its
// opens from this too). Each call returns TRUE, or FALSE with the last error
// set, as the platform's call does.
#pragma once

#include "core/handles.h"

namespace host {

class StreamObject : public KernelObject {
public:
    // Reads up to `size` bytes; `*read` gets the count (0 at the end of a file).
    virtual BOOL Read(void* buffer, DWORD size, DWORD* read) = 0;
    // Writes `size` bytes; `*written` gets the count accepted.
    virtual BOOL Write(const void* buffer, DWORD size, DWORD* written) = 0;
    // Moves the position by `distance` from FILE_BEGIN, FILE_CURRENT or
    // FILE_END; `*position` gets the new position.
    virtual BOOL Seek(LONGLONG distance, DWORD method, ULONGLONG* position) = 0;
};

}  // namespace host
