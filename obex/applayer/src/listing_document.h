// The "x-obex/folder-listing" document: its lines, the escaping of names
// into attribute values, and the writer that encodes it all as UTF-8.
#pragma once

#include <windows.h>

namespace obstore {

// Where the document's bytes go.
class ByteSink {
public:
    virtual bool Write(const char* bytes, size_t count) = 0;

protected:
    ~ByteSink() = default;
};

// Worst case of an escaped name: every unit of a full file name as
// "&quot;" (a surrogate pair becomes at most 10 units, 5 per unit).
inline constexpr size_t kEscapedNameUnits = 6 * MAX_PATH + 1;
// An entry line: the longest format text with the escaped name, a size and
// a modified time.
inline constexpr size_t kListingLineUnits = kEscapedNameUnits + 128;

// Writes `name` (length units) as the text of an XML attribute value:
// & < > " ' as entity references, a character beyond U+FFFF (a surrogate
// pair) as a numeric reference, and a unit XML cannot carry (a control
// character, an unpaired surrogate, U+FFFE, U+FFFF) as U+FFFD. False when
// out (capacity units, terminated) is too small.
bool EscapeListingName(const WCHAR* name, size_t length, WCHAR* out, size_t capacity);

// The entry line of one search result: a <folder .../> or <file .../>
// element with the escaped name, the size (low 32 bits, signed) and the
// last-write time as yyyyMMddTHHmmssZ. False when it does not fit.
bool FormatListingLine(const WIN32_FIND_DATAW& found, WCHAR (&line)[kListingLineUnits]);

// Writes the document in order: Begin, one AddEntry per search result, End.
class ListingDocument {
public:
    explicit ListingDocument(ByteSink& sink) : sink_(sink) {}
    // The XML declaration, the document type, the folder-listing element,
    // and the parent-folder element when the folder lies below the root.
    void Begin(bool belowRoot);
    void AddEntry(const WIN32_FIND_DATAW& found);
    void End();
    // False once a write failed.
    bool ok() const { return ok_; }

private:
    void WriteText(const WCHAR* text);

    ByteSink& sink_;
    bool ok_ = true;
};

}  // namespace obstore
