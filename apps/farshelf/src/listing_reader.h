// The folder-listing reader: a received "x-obex/folder-listing" document,
// read line by line as UTF-8, tag by tag, with only the file, folder and
// parent-folder elements taken. Everything in the document is the peer's:
// every buffer is bounded, and names and sizes are checked before use.
#pragma once

#include <windows.h>

#include <stddef.h>

constexpr int kListingLineUnits = 2048;
constexpr int kListingNameUnits = 260;
constexpr int kListingModifiedUnits = 100;
constexpr int kListingAttributeNameUnits = 20;
constexpr int kListingAttributeValueUnits = 260;
constexpr int kListingMaxAttributes = 20;

struct ListingAttribute {
    WCHAR name[kListingAttributeNameUnits] = {};
    WCHAR value[kListingAttributeValueUnits] = {};
};

enum ListingEntryKind { kListingFile, kListingFolder, kListingParent };

struct ListingEntry {
    ListingEntryKind kind = kListingFile;
    WCHAR name[kListingNameUnits] = {};
    INT32 size = -1;  // -1: none, or not representable
    WCHAR modified[kListingModifiedUnits] = {};
};

enum ListingEnd { kListingDone, kListingDecodeError, kListingTooLarge };

typedef void (*ListingEntryCallback)(const ListingEntry* entry, void* context);

// The document bytes, read one at a time.
struct ListingSource {
    const BYTE* data = nullptr;
    size_t size = 0;
    size_t next = 0;
};

// The reader's place: the line buffer and where the next tag search starts
// (-1: a new line must be read).
struct ListingReader {
    ListingSource* source = nullptr;
    WCHAR line[kListingLineUnits] = {};
    int position = -1;
    ListingEnd end = kListingDone;
};

// The next line as UTF-16, NUL-terminated, into `buffer`; null at the end of
// the document or on a sequence cut short by it (reader->end says which).
WCHAR* LoadListingLine(WCHAR* buffer, int capacity, ListingReader* reader);
// The '<' of the next tag, which runs to its '>'; null at the end or on error.
WCHAR* NextListingTag(ListingReader* reader);
// The attributes from `text` (after the element name) into `attributes`
// (at most kListingMaxAttributes; the rest are skipped); their count.
int ParseListingAttributes(const WCHAR* text, ListingAttribute* attributes);
// Digits of a fixed-width field (other characters count as 0).
int ParseDecimalField(const WCHAR* text, int width);
// Decimal text to a size; -1 when it is empty, not a number or beyond INT32.
INT32 ParseListingSize(const WCHAR* text);
// The entries of the document, one call each; how the reading ended.
ListingEnd ReadFolderListing(const BYTE* data, size_t size, ListingEntryCallback onEntry, void* context);

// A modified text "YYYYMMDDTHHMMSS[Z]" as a file time (UTC when it ends in
// 'Z', else local); FALSE when it is shorter than 15 characters or not a
// valid date and time.
BOOL ParseListingTime(const WCHAR* text, SYSTEMTIME* fields, BOOL* utc);
