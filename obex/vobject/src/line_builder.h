// One property line of the writer as bytes: the name and parameters as
// given, each value plain or quoted-printable, folded so that lines stay
// within kMaxLineLength bytes wherever a fold is possible. "\n" stands for
// a line end (the sink writes CR LF).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vobject {

class LineBuilder {
public:
    // Bytes before the line end, the "=" of a soft line break included.
    static constexpr size_t kMaxLineLength = 76;

    explicit LineBuilder(bool quoted_printable) : quoted_printable_(quoted_printable) {}

    // Name, parameters and separators: never folded inside.
    void Raw(std::string_view bytes);
    // One value. Plain: folded before a blank (readers turn the line end
    // and the blank back into the blank). Quoted-printable: escaped, with
    // soft line breaks.
    void Value(std::string_view bytes);
    // One field of a compound value: as Value, with ";" written "\;" (and
    // a backslash that would read as an escape "\\"), never split by a
    // line break.
    void Field(std::string_view bytes);
    // The fields beyond the named ones, kept with their escapes and ";" as
    // they were read: written as they are, never split inside an escape.
    void FieldsAsKept(std::string_view bytes);
    // The ";" between the fields of a structured value. Quoted-printable: an
    // atom like any other, placed with room for a soft break's "=" after it.
    void Separator();

    const std::string& text() const { return text_; }
    size_t LongestLine() const;
    // The text went out and what follows starts a new line.
    void StartOver();

private:
    void PlainValue(std::string_view bytes);
    void QuotedPrintableValue(std::string_view bytes, bool field);
    void PutAtom(std::string_view atom);
    void EndLine(size_t at);
    size_t Column() const { return text_.size() - line_start_; }

    bool quoted_printable_;
    std::string text_;
    size_t line_start_ = 0;
    size_t fold_at_ = std::string::npos;  // a blank on this line to fold before
    size_t longest_ = 0;                  // of the lines ended so far
};

// True when the text reads back the same without quoted-printable: printable
// ASCII, no blank at the start or after a ";" (readers skip those).
bool IsPlainText(const WCHAR* text);

}  // namespace vobject
