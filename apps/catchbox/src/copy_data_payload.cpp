// The payloads of the receive window's copy-data protocol, read only within
// their byte count: they come from other processes.
#include "copy_data_payload.h"

#include <string.h>

namespace {

// The longest name that still makes a path: "\" + name + NUL in MAX_PATH.
constexpr size_t kNameUnits = MAX_PATH - 1;

}  // namespace

WCHAR* CopyDataVcfPath(const void* data, DWORD bytes) {
    if (data == nullptr) return nullptr;
    const size_t units = bytes / sizeof(WCHAR);
    const BYTE* raw = static_cast<const BYTE*>(data);
    size_t length = 0;
    for (;; ++length) {
        if (length == units) return nullptr;  // no terminator inside the payload
        WCHAR unit;
        memcpy(&unit, raw + length * sizeof(WCHAR), sizeof(unit));
        if (unit == 0) break;
    }
    if (length == 0 || length >= kNameUnits) return nullptr;
    WCHAR* path = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, (length + 2) * sizeof(WCHAR)));
    if (path == nullptr) return nullptr;
    path[0] = u'\\';
    memcpy(path + 1, raw, length * sizeof(WCHAR));
    path[length + 1] = 0;
    return path;
}

BOOL CopyDataReceiveRequest(const void* data, DWORD bytes, ReceiveRequest* request) {
    if (data == nullptr || bytes != sizeof(ReceiveRequest)) return FALSE;
    memcpy(request, data, sizeof(ReceiveRequest));
    return TRUE;
}
