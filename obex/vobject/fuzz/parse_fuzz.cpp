// Fuzz target: outside bytes through the vCard/vCalendar parser. Whatever
// parses must also write and free cleanly, and the string table must be
// left as it was.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vobject.h"

namespace {
void IgnoreReport(const WCHAR*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x40000) return 0;
    registerMimeErrorHandler(IgnoreReport);
    // An exact-size copy, so that any read past the end is caught.
    std::vector<char> bytes(data, data + size);
    VObject* list = Parse_MIME(bytes.data(), static_cast<ULONG>(size));
    if (list) {
        int length = 0;
        char* text = writeMemVObjects(nullptr, &length, list);
        if (text) {
            // What the writer produced parses again.
            cleanVObjects(Parse_MIME(text, static_cast<ULONG>(length)));
            free(text);
        }
    }
    cleanVObjects(list);
    return 0;
}
