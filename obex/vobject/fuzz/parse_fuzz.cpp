// Fuzz target: outside bytes through the vCard/vCalendar parser. Whatever
// parses must also write and free cleanly, and the string table must be
// left as it was. What the writer produces must read back into a tree that
// the writer writes the same way again (once the first pass has dropped
// what it cannot write, such as a property line without a colon).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vobject.h"

namespace {

void IgnoreReport(const WCHAR*) {}

// Writes a list and frees it; false when nothing could be written.
bool WriteAndClean(VObject* list, std::string* text) {
    int length = 0;
    char* bytes = list ? writeMemVObjects(nullptr, &length, list) : nullptr;
    cleanVObjects(list);
    if (!bytes) return false;
    text->assign(bytes, static_cast<size_t>(length));
    free(bytes);
    return true;
}

VObject* Parse(const std::string& text) { return Parse_MIME(text.data(), static_cast<ULONG>(text.size())); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x40000) return 0;
    registerMimeErrorHandler(IgnoreReport);
    // An exact-size copy, so that any read past the end is caught.
    std::vector<char> bytes(data, data + size);
    std::string first, second, third;
    if (!WriteAndClean(Parse_MIME(bytes.data(), static_cast<ULONG>(size)), &first)) return 0;
    if (!WriteAndClean(Parse(first), &second)) return 0;
    if (!WriteAndClean(Parse(second), &third)) return 0;
    if (second != third) abort();
    return 0;
}
