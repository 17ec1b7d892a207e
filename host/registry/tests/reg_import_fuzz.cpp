// Fuzzes the .reg reader: any input either fails with a line, or yields a
// registry whose written form reads back to exactly the same registry.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "registry/reg_text.h"

using namespace host::registry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    RegDocument doc;
    RegTextError error;
    if (!ParseRegText(text, &doc, &error)) {
        if (error.line == 0 || error.message.empty()) std::abort();
        return 0;
    }
    RegistryTree first;
    ApplyRegDocument(doc, &first);
    const std::string written = WriteRegText(first);
    if (!ParseRegText(written, &doc, &error)) std::abort();
    RegistryTree second;
    ApplyRegDocument(doc, &second);
    if (WriteRegText(second) != written) std::abort();
    return 0;
}
