// Arbitrary WM_COPYDATA payloads, as any program may send the device
// window: the address and favourite-change readers never read outside the
// payload and accept only address texts.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "payloads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DWORD length = static_cast<DWORD>(size);
    WCHAR address[PEERVIEW_ADDRESS_CHARS];
    if (ReadPayloadAddress(data, length, address) && !IsAddressText(address)) __builtin_trap();
    FavoriteChangedData change;
    if (ReadFavoriteChange(data, length, &change)) {
        for (const auto* field : {&change.NewAddress, &change.PreviousAddress}) {
            if (IsAddressField(*field) && wcslen(*field) != 17) __builtin_trap();
        }
    }
    return 0;
}
