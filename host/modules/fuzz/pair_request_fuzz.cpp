// Any bytes as the payload of a pair request to the device manager: the
// address is read only within the payload and its 20 units, and is never
// empty or unterminated.
#include <stddef.h>
#include <stdint.h>

#include "modules/platform_windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string address;
    if (host::ReadPairRequest(data, static_cast<DWORD>(size), &address) &&
        (size != 44 || address.empty() || address.size() > 19 || address.find(u'\0') != std::u16string::npos))
        __builtin_trap();
    return 0;
}
