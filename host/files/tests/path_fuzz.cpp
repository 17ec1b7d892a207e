// Device paths and search patterns come from programs and, through them,
// from peers: the parser and matcher must take any units.
#include "files/ce_name.h"
#include "files/device_path.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    std::u16string path = units.substr(0, units.find(u'\0'));
    for (auto use : {host::files::PathUse::kName, host::files::PathUse::kPattern}) {
        auto parsed = host::files::ParseDevicePath(path.c_str(), use);
        if (parsed.Ok()) {
            for (const std::u16string& name : parsed->names) {
                if (name.empty() || name == u"." || name == u"..") abort();
            }
        }
    }
    size_t half = units.size() / 2;
    (void)host::files::MatchesPattern(std::u16string_view(units).substr(0, half),
                                      std::u16string_view(units).substr(half));
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (auto wide = host::files::Utf8ToUtf16(bytes)) {
        if (host::files::Utf16ToUtf8(*wide) != bytes) abort();  // one to one
    }
    return 0;
}
