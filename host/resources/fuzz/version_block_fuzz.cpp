// A version block from anywhere: every query the platform's callers make,
// and a walk down paths made of the input's own text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "resources/version_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using host::resources::FindVersionValue;
    using host::resources::VersionValue;
    static const char16_t* const kPaths[] = {
        u"\\",
        u"\\VarFileInfo\\Translation",
        u"\\StringFileInfo\\040904B0\\FileVersion",
        u"\\StringFileInfo\\040904B0\\FileDescription",
        u"\\\\StringFileInfo\\\\",
    };
    for (const char16_t* path : kPaths) {
        VersionValue value;
        if (!FindVersionValue(data, size, path, &value)) continue;
        if (value.data < data || value.data + value.bytes > data + size) __builtin_trap();
        volatile uint8_t sum = 0;
        for (size_t i = 0; i < value.bytes; ++i) sum = static_cast<uint8_t>(sum + value.data[i]);
    }
    // A path from the tail of the input.
    std::u16string path;
    for (size_t i = size > 64 ? size - 64 : 0; i + 1 < size; i += 2)
        path += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    VersionValue value;
    if (FindVersionValue(data, size, path, &value) && value.data + value.bytes > data + size) __builtin_trap();
    return 0;
}
