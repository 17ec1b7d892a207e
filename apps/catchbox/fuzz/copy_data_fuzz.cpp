// Any bytes as the payload of each copy-data code: the import's file name
// and the reception request are read only within the byte count.
#include <stddef.h>
#include <stdint.h>

#include "copy_data_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const DWORD bytes = static_cast<DWORD>(size);
    if (WCHAR* path = CopyDataVcfPath(data, bytes)) {
        if (path[0] != u'\\' || wcslen(path) >= MAX_PATH) __builtin_trap();
        LocalFree(path);
    }
    ReceiveRequest request{};
    if (CopyDataReceiveRequest(data, bytes, &request) && size != sizeof(ReceiveRequest)) __builtin_trap();
    return 0;
}
