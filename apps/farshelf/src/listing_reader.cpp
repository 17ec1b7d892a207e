// The folder-listing reader (see listing_reader.h).
#include "listing_reader.h"

#include <stdio.h>

#include "obex_utf8.h"

namespace {

// Returns -1 past the last byte, so a zero byte in the document stays distinct from its end.
int ReadByte(ListingSource* source) {
    if (source->next >= source->size) return -1;
    return source->data[source->next++];
}

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t'; }

// Copies up to `units` - 1 characters of [from, to) into `out`, the rest dropped.
void CopyBounded(WCHAR* out, size_t units, const WCHAR* from, const WCHAR* to) {
    // The bound n + 1 < units keeps one place for the NUL, so `units` must be at least 1.
    size_t n = 0;
    for (; from < to && n + 1 < units; ++from) out[n++] = *from;
    out[n] = 0;
}

// The five named escapes and numeric character references, in place.
void Unescape(WCHAR* text) {
    static const struct {
        const WCHAR* name;
        WCHAR unit;
    } kNamed[] = {{u"amp;", u'&'}, {u"lt;", u'<'}, {u"gt;", u'>'}, {u"quot;", u'"'}, {u"apos;", u'\''}};
    // Each escape takes at least four units and writes one, so `out` never overtakes `in`. The
    // text is passed over once: "&amp;lt;" becomes "&lt;" and is not decoded again.
    WCHAR* out = text;
    for (const WCHAR* in = text; *in != 0;) {
        if (*in != u'&') {
            *out++ = *in++;
            continue;
        }
        bool done = false;
        for (const auto& named : kNamed) {
            // The semicolon is part of each name, so "&amp" without one is left as written.
            const size_t length = wcslen(named.name);
            if (wcsncmp(in + 1, named.name, length) == 0) {
                *out++ = named.unit;
                in += 1 + length;
                done = true;
                break;
            }
        }
        if (!done && in[1] == u'#') {
            const bool hex = in[2] == u'x' || in[2] == u'X';
            const WCHAR* digit = in + (hex ? 3 : 2);
            unsigned long value = 0;
            int count = 0;
            // Seven digits at most keep `value` within 28 bits. An eighth digit then stands where
            // ';' is expected, and the reference is left as text. "&#x41;" reads 4, then 4 * 16 +
            // 1 = 65, which is 'A'.
            for (; count < 7; ++digit, ++count) {
                int d = -1;
                if (*digit >= u'0' && *digit <= u'9')
                    d = *digit - u'0';
                else if (hex && *digit >= u'a' && *digit <= u'f')
                    d = *digit - u'a' + 10;
                else if (hex && *digit >= u'A' && *digit <= u'F')
                    d = *digit - u'A' + 10;
                if (d < 0) break;
                value = value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
            }
            // Only a unit of the basic plane, never a NUL that would cut the name short.
            if (count > 0 && *digit == u';' && value > 0 && value <= 0xFFFF) {
                *out++ = static_cast<WCHAR>(value);
                in = digit + 1;
                done = true;
            }
        }
        // An ordinary '&' or an unknown escape is copied one unit at a time, which also guarantees
        // that the loop advances.
        if (!done) *out++ = *in++;
    }
    *out = 0;
}

bool StartsWithNoCase(const WCHAR* text, const WCHAR* prefix) { return _wcsnicmp(text, prefix, wcslen(prefix)) == 0; }

// `tag` points at the '<'. The entry lives on this stack frame, so the callback must copy whatever
// it wants to keep.
void ReadElement(const WCHAR* tag, ListingEntryCallback onEntry, void* context) {
    const WCHAR* name = tag + 1;
    ListingEntry entry{};
    entry.size = -1;
    ListingAttribute attributes[kListingMaxAttributes];
    if (StartsWithNoCase(name, u"file ")) {
        entry.kind = kListingFile;
        const int count = ParseListingAttributes(name + 5, attributes);
        for (int i = 0; i < count; ++i) {
            // Escapes are decoded only after the attributes are split, so a &quot; inside a value
            // cannot end it.
            Unescape(attributes[i].value);
            if (_wcsicmp(attributes[i].name, u"name") == 0)
                CopyBounded(entry.name, kListingNameUnits, attributes[i].value,
                            attributes[i].value + wcslen(attributes[i].value));
            else if (_wcsicmp(attributes[i].name, u"size") == 0)
                entry.size = ParseListingSize(attributes[i].value);
            else if (_wcsicmp(attributes[i].name, u"modified") == 0)
                CopyBounded(entry.modified, kListingModifiedUnits, attributes[i].value,
                            attributes[i].value + wcslen(attributes[i].value));
        }
        // A file without a name is dropped. If the name attribute repeats, the last one wins,
        // unlike the folder case, which stops at its first.
        if (entry.name[0] != 0) onEntry(&entry, context);
    } else if (StartsWithNoCase(name, u"folder ")) {
        entry.kind = kListingFolder;
        const int count = ParseListingAttributes(name + 7, attributes);
        for (int i = 0; i < count; ++i) {
            if (_wcsicmp(attributes[i].name, u"name") != 0) continue;
            Unescape(attributes[i].value);
            // The unbounded copy relies on kListingNameUnits being no smaller than
            // kListingAttributeValueUnits; both are 260, and Unescape never lengthens a value.
            // Raising only the value size would overrun the entry.
            wcscpy(entry.name, attributes[i].value);
            if (entry.name[0] != 0) onEntry(&entry, context);
            break;
        }
    } else if (StartsWithNoCase(name, u"parent-folder")) {
        entry.kind = kListingParent;
        wcscpy(entry.name, u"..");
        onEntry(&entry, context);
    }
}

}  // namespace

WCHAR* LoadListingLine(WCHAR* buffer, int capacity, ListingReader* reader) {
    int stored = 0;
    // Tells an empty line, returned as "", from the end of the document, returned as null. A last
    // line without a line break is still returned.
    bool any = false;
    bool textEnded = false;
    for (;;) {
        const int lead = ReadByte(reader->source);
        if (lead < 0) {
            if (!any) return nullptr;
            break;
        }
        any = true;
        // CR and LF each end a line, so a CR LF pair yields an extra empty line, which the tag
        // search passes over.
        if (lead == 0 || lead == '\r' || lead == '\n') break;
        char bytes[3] = {static_cast<char>(lead), 0, 0};
        int count = 1;
        if (lead >= 0xE0 && lead <= 0xEF)
            count = 3;
        else if (lead >= 0xC0 && lead <= 0xDF)
            count = 2;
        // A document that ends inside a sequence discards the whole line, including the characters
        // already decoded.
        for (int i = 1; i < count; ++i) {
            const int next = ReadByte(reader->source);
            if (next < 0) {
                reader->end = kListingDecodeError;
                return nullptr;
            }
            bytes[i] = static_cast<char>(next);
        }
        // One unit and its NUL when the sequence decodes; anything else ends the text.
        WCHAR unit[3] = {0, 0, 0};
        if (Utf8ToUnicode(unit, 3, bytes, count) != 2) unit[0] = 0;
        // The remaining bytes are still consumed after the text has ended or the buffer is full,
        // so that the next call starts on a new line.
        if (textEnded || stored >= capacity - 1) continue;
        buffer[stored++] = unit[0];
        if (unit[0] == 0) textEnded = true;
    }
    buffer[stored] = 0;
    return buffer;
}

// The returned pointer leads into reader->line and holds only until the next call, which may move
// or overwrite that buffer.
WCHAR* NextListingTag(ListingReader* reader) {
    WCHAR* line = reader->line;
    WCHAR* at = nullptr;
    if (reader->position < 0) {
        if (LoadListingLine(line, kListingLineUnits, reader) == nullptr) return nullptr;
        at = line;
    } else {
        at = line + reader->position;
    }
    for (;;) {
        WCHAR* open = wcschr(at, u'<');
        if (open != nullptr) {
            at = open;
            break;
        }
        if (LoadListingLine(line, kListingLineUnits, reader) == nullptr) return nullptr;
        at = line;
    }
    for (;;) {
        WCHAR* close = wcschr(at, u'>');
        if (close != nullptr) {
            // The next search resumes just behind the '>'. With "<a><b>" the first call returns
            // offset 0 and stores 3, where the second tag begins.
            reader->position = static_cast<int>(close + 1 - line);
            return at;
        }
        // The tag goes on in the next line: move it to the front, read behind it.
        const size_t partial = wcslen(at);
        // The ranges may overlap, hence memmove; the extra unit carries the NUL. Moving the tag to
        // the front gives it the whole buffer, whatever stood before it in the line.
        memmove(line, at, (partial + 1) * sizeof(WCHAR));
        at = line;
        const int room = kListingLineUnits - static_cast<int>(partial);
        if (partial >= kListingLineUnits - 1 || room < 2) {
            reader->end = kListingTooLarge;
            reader->position = -1;
            return nullptr;
        }
        // The new line overwrites the NUL of the partial tag, joining the two. If the document
        // ends here, the unfinished tag is dropped and `end` stays as LoadListingLine left it.
        if (LoadListingLine(line + partial, room, reader) == nullptr) {
            reader->position = -1;
            return nullptr;
        }
    }
}

int ParseListingAttributes(const WCHAR* text, ListingAttribute* attributes) {
    int count = 0;
    for (;;) {
        while (IsBlank(*text)) ++text;
        // The tag is not cut off at its '>', and more tags may follow in the buffer, so the scan
        // has to stop here by itself.
        if (*text == 0 || *text == u'>' || (text[0] == u'/' && text[1] == u'>')) return count;
        ListingAttribute scratch;
        // Attributes beyond the limit are parsed into the scratch slot, which moves `text` past
        // them without writing outside the array.
        ListingAttribute& out = count < kListingMaxAttributes ? attributes[count] : scratch;
        const WCHAR* start = text;
        while (*text != 0 && !IsBlank(*text) && *text != u'=') ++text;
        CopyBounded(out.name, kListingAttributeNameUnits, start, text);
        out.value[0] = 0;
        while (IsBlank(*text)) ++text;
        if (*text == u'=') {
            ++text;
            while (IsBlank(*text)) ++text;
            if (*text == u'"') {
                // Within quotes, blanks and slashes belong to the value; an unquoted value ends at
                // either.
                start = ++text;
                while (*text != 0 && *text != u'"') ++text;
                CopyBounded(out.value, kListingAttributeValueUnits, start, text);
                if (*text == u'"') ++text;
            } else {
                start = text;
                while (*text != 0 && !IsBlank(*text) && *text != u'/' && *text != u'>') ++text;
                CopyBounded(out.value, kListingAttributeValueUnits, start, text);
            }
        }
        if (count < kListingMaxAttributes) ++count;
    }
}

// The caller must ensure that `width` characters exist. A non-digit still holds its place: "1x5"
// gives 105.
int ParseDecimalField(const WCHAR* text, int width) {
    int value = 0;
    for (int i = 0; i < width; ++i) {
        value *= 10;
        if (text[i] >= u'0' && text[i] <= u'9') value += text[i] - u'0';
    }
    return value;
}

INT32 ParseListingSize(const WCHAR* text) {
    if (text[0] == 0) return -1;
    long long value = 0;
    for (const WCHAR* c = text; *c != 0; ++c) {
        if (*c < u'0' || *c > u'9') return -1;
        value = value * 10 + (*c - u'0');
        // Checking after each digit keeps the product far below the limit of long long, however
        // long the text. "2147483647" passes and "2147483648" gives -1.
        if (value > 0x7FFFFFFF) return -1;
    }
    return static_cast<INT32>(value);
}

BOOL ParseListingTime(const WCHAR* text, SYSTEMTIME* fields, BOOL* utc) {
    if (wcslen(text) < 15) return FALSE;
    // Index 8 is the separator between date and time, and any character is accepted there. The
    // outputs are written only once all checks have passed.
    for (int i = 0; i < 15; ++i)
        if (i != 8 && (text[i] < u'0' || text[i] > u'9')) return FALSE;
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(ParseDecimalField(text, 4));
    t.wMonth = static_cast<WORD>(ParseDecimalField(text + 4, 2));
    t.wDay = static_cast<WORD>(ParseDecimalField(text + 6, 2));
    t.wHour = static_cast<WORD>(ParseDecimalField(text + 9, 2));
    t.wMinute = static_cast<WORD>(ParseDecimalField(text + 11, 2));
    t.wSecond = static_cast<WORD>(ParseDecimalField(text + 13, 2));
    FILETIME check;
    // The conversion serves as the range check: digits alone would let month 13 or 30 February
    // through.
    if (!SystemTimeToFileTime(&t, &check)) return FALSE;
    *fields = t;
    *utc = wcslen(text) >= 16 && text[15] == u'Z';
    return TRUE;
}

// Entries are delivered as they are found, so the callback may already have received some when the
// result is an error.
ListingEnd ReadFolderListing(const BYTE* data, size_t size, ListingEntryCallback onEntry, void* context) {
    ListingSource source{data, size, 0};
    auto* reader = new ListingReader{};
    reader->source = &source;
    reader->position = -1;
    reader->end = kListingDone;
    while (const WCHAR* tag = NextListingTag(reader)) ReadElement(tag, onEntry, context);
    const ListingEnd end = reader->end;
    delete reader;
    return end;
}
