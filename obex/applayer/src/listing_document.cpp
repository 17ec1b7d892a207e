/*
 * Turns search results into the XML text of a folder listing and hands it to a byte sink as UTF-8.
 * Begin, AddEntry and End all go through WriteText, which converts one piece at a time and
 * remembers a failure. AddEntry gets its piece from FormatListingLine, which escapes the name and
 * formats the time before putting both into a fixed line buffer. Pieces reach the sink in call
 * order, so the elements nest only when the caller keeps to Begin, entries, End.
 */
#include "listing_document.h"

#include "obex_utf8.h"

namespace obstore {
namespace {

// Lines of the document around the entry lines.
constexpr WCHAR kHead[] =
    u"<?xml version=\"1.0\"?>\n"
    u"<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n"
    u"<folder-listing version=\"1.0\">\n";
constexpr WCHAR kParentFolder[] = u"   <parent-folder />\n";
constexpr WCHAR kTail[] = u"</folder-listing>";
constexpr WCHAR kFolderLine[] = u"   <folder name=\"%ls\" modified=\"%ls\"/>\n";
constexpr WCHAR kFileLine[] = u"   <file name=\"%ls\" size=\"%d\" modified=\"%ls\"/>\n";

struct Entity {
    WCHAR character;
    const WCHAR* reference;
};
constexpr Entity kEntities[] = {
    {u'&', u"&amp;"}, {u'<', u"&lt;"}, {u'>', u"&gt;"}, {u'"', u"&quot;"}, {u'\'', u"&apos;"},
};
constexpr WCHAR kReplacement = 0xFFFD;

bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Tab and line feed lie below 0x20, so they are replaced in a name as well.
bool IsXmlUnit(WCHAR c) { return c >= 0x20 && !IsHighSurrogate(c) && !IsLowSurrogate(c) && c != 0xFFFE && c != 0xFFFF; }

const WCHAR* EntityFor(WCHAR c) {
    for (const Entity& entity : kEntities) {
        if (entity.character == c) return entity.reference;
    }
    return nullptr;
}

// The last-write time in UTC as yyyyMMddTHHmmssZ; empty when it cannot be
// converted.
void FormatModified(const FILETIME& time, WCHAR (&out)[32]) {
    // Emptied first, so that a failed conversion still leaves terminated text for the entry line.
    out[0] = 0;
    SYSTEMTIME st;
    WCHAR date[16];
    WCHAR clock[16];
    if (!FileTimeToSystemTime(&time, &st) ||
        GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &st, u"yyyyMMdd", date, 16) == 0 ||
        GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, &st, u"HHmmss", clock, 16) == 0) {
        return;
    }
    _snwprintf(out, 32, u"%lsT%lsZ", date, clock);
}

}  // namespace

bool EscapeListingName(const WCHAR* name, size_t length, WCHAR* out, size_t capacity) {
    if (capacity == 0) return false;
    size_t used = 0;
    auto put = [&](const WCHAR* text, size_t count) {
        // One unit stays free for the terminator: "&quot;" (6 units) fits an empty buffer of 7
        // units but not one of 6.
        if (used + count >= capacity) return false;
        wmemcpy(out + used, text, count);
        used += count;
        return true;
    };
    for (size_t i = 0; i < length; ++i) {
        WCHAR c = name[i];
        bool fits;
        if (const WCHAR* reference = EntityFor(c)) {
            fits = put(reference, wcslen(reference));
        } else if (IsHighSurrogate(c) && i + 1 < length && IsLowSurrogate(name[i + 1])) {
            // For example 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as
            // "&#x1F600;". The extra ++i below passes over the low half, which would otherwise be
            // taken for an unpaired surrogate.
            unsigned point = 0x10000u + ((c - 0xD800u) << 10) + (name[i + 1] - 0xDC00u);
            WCHAR reference[16];
            int count = _snwprintf(reference, 16, u"&#x%X;", point);
            fits = count > 0 && put(reference, static_cast<size_t>(count));
            ++i;
        } else {
            WCHAR unit = IsXmlUnit(c) ? c : kReplacement;
            fits = put(&unit, 1);
        }
        if (!fits) {
            // A name that does not fit comes back empty, not cut in the middle of a reference.
            out[0] = 0;
            return false;
        }
    }
    out[used] = 0;
    return true;
}

bool FormatListingLine(const WIN32_FIND_DATAW& found, WCHAR (&line)[kListingLineUnits]) {
    WCHAR name[kEscapedNameUnits];
    WCHAR modified[32];
    if (!EscapeListingName(found.cFileName, wcsnlen(found.cFileName, MAX_PATH), name, kEscapedNameUnits)) return false;
    FormatModified(found.ftLastWriteTime, modified);
    int count =
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
            ? _snwprintf(line, kListingLineUnits, kFolderLine, name, modified)
            : _snwprintf(line, kListingLineUnits, kFileLine, name, static_cast<int>(found.nFileSizeLow), modified);
    // _snwprintf returns a negative count when it cuts the text, and a count equal to the size
    // when no room was left for the terminator; both are refused.
    return count >= 0 && static_cast<size_t>(count) < kListingLineUnits;
}

void ListingDocument::Begin(bool belowRoot) {
    WriteText(kHead);
    if (belowRoot) WriteText(kParentFolder);
}

void ListingDocument::AddEntry(const WIN32_FIND_DATAW& found) {
    WCHAR line[kListingLineUnits];
    // A line that cannot be formatted is left out rather than cut, which
    // would break the document.
    if (FormatListingLine(found, line)) WriteText(line);
}

void ListingDocument::End() { WriteText(kTail); }

void ListingDocument::WriteText(const WCHAR* text) {
    // A UTF-16 unit needs at most 3 bytes in UTF-8 (a surrogate pair needs 4 for its two units),
    // so a line accepted by FormatListingLine fits with its terminator.
    char bytes[kListingLineUnits * 3 + 1];
    int needed = UnicodeToUtf8(bytes, sizeof bytes, text);
    if (needed > static_cast<int>(sizeof bytes)) {
        ok_ = false;
        return;
    }
    // The count includes the terminator, which does not belong in the document. After one failure
    // nothing more goes to the sink.
    if (ok_ && !sink_.Write(bytes, static_cast<size_t>(needed - 1))) ok_ = false;
}

}  // namespace obstore
