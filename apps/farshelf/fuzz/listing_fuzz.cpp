// Folder listings as a peer might send them, through the reader. Checks:
// every entry's texts are terminated inside their buffers, names are never
// empty, and sizes are either -1 or not negative.
#include <cstdint>
#include <cstdlib>

#include "listing_reader.h"

namespace {

void Require(bool condition) {
    if (!condition) abort();
}

bool Terminated(const WCHAR* text, size_t units) {
    for (size_t i = 0; i < units; ++i)
        if (text[i] == 0) return true;
    return false;
}

void Check(const ListingEntry* entry, void* count) {
    Require(Terminated(entry->name, kListingNameUnits));
    Require(Terminated(entry->modified, kListingModifiedUnits));
    Require(entry->name[0] != 0);
    Require(entry->size >= -1);
    SYSTEMTIME fields;
    BOOL utc = FALSE;
    ParseListingTime(entry->modified, &fields, &utc);
    ++*static_cast<size_t*>(count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t count = 0;
    const ListingEnd end = ReadFolderListing(data, size, Check, &count);
    Require(end == kListingDone || end == kListingDecodeError || end == kListingTooLarge);
    return 0;
}
