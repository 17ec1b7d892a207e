// Any text as the device root's screen profile: read, and when it reads,
// within the ranges the screen accepts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "window/screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto profile = host::ParseScreenProfile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (profile && (profile->width < 1 || profile->width > 4096 || profile->height < 1 || profile->height > 4096 ||
                    profile->dpi < 48 || profile->dpi > 480))
        __builtin_trap();
    return 0;
}
