// The BCSP port settings string, as read from the registry (REG_SZ, at most
// 64 bytes, not necessarily terminated there).
#include <windows.h>

#include <cstring>

#include "port_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WCHAR text[BCSP_SETTINGS_MAX_BYTES / sizeof(WCHAR) + 1] = {};
    size_t bytes = size < BCSP_SETTINGS_MAX_BYTES ? size : BCSP_SETTINGS_MAX_BYTES;
    if (bytes > 1) std::memcpy(text, data, bytes & ~size_t{1});
    BcspPortSettings settings;
    ParsePortSettings(text, &settings);
    DCB dcb{};
    ApplyPortSettings(settings, &dcb);
    return 0;
}
