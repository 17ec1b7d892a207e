#include "line_builder.h"

#include <algorithm>

#include "field_escape.h"

namespace vobject {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// "=" and hex for "=", controls and 8-bit bytes; a blank where a reader would
// drop it (at the start, after a ";", at the end) is escaped as well.
void AppendQuotedPrintable(std::string& out, std::string_view bytes, size_t i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const bool dropped_blank = b == ' ' && (i == 0 || i + 1 == bytes.size() || bytes[i - 1] == ';');
    if (b < 0x20 || b >= 0x7F || b == '=' || dropped_blank) {
        out += '=';
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 0xF];
    } else {
        out += static_cast<char>(b);
    }
}

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void LineBuilder::Raw(std::string_view bytes) { text_.append(bytes); }

void LineBuilder::Value(std::string_view bytes) {
    if (quoted_printable_)
        QuotedPrintableValue(bytes, false);
    else
        PlainValue(bytes);
}

void LineBuilder::Field(std::string_view bytes) {
    std::string escaped;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (EscapedInField(bytes.data(), i, bytes.size())) escaped += '\\';
        escaped += bytes[i];
    }
    if (quoted_printable_)
        QuotedPrintableValue(escaped, true);
    else
        PlainValue(escaped);
}

// Empty fields at the end of a line read back as none, so they are left
// out here rather than dropped one pass later; a ";" after an odd run of
// backslashes is text of its field.
void LineBuilder::FieldsAsKept(std::string_view bytes) {
    auto escaped_at = [&](size_t at) {
        size_t backslashes = 0;
        while (backslashes < at && bytes[at - backslashes - 1] == '\\') ++backslashes;
        return backslashes % 2 == 1;
    };
    while (!bytes.empty() && bytes.back() == ';' && !escaped_at(bytes.size() - 1)) bytes.remove_suffix(1);
    if (quoted_printable_)
        QuotedPrintableValue(bytes, true);
    else
        PlainValue(bytes);
}

void LineBuilder::Separator() {
    if (quoted_printable_)
        PutAtom(";");
    else
        Raw(";");
}

size_t LineBuilder::LongestLine() const { return std::max(longest_, Column()); }

void LineBuilder::StartOver() {
    longest_ = LongestLine();
    text_.clear();
    line_start_ = 0;
    fold_at_ = std::string::npos;
}

void LineBuilder::EndLine(size_t at) {
    longest_ = std::max(longest_, at - line_start_);
    line_start_ = at + 1;
    fold_at_ = std::string::npos;
}

// Folds at the last blank once the line runs over; a line without a blank
// to fold at stays long.
void LineBuilder::PlainValue(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == ' ' && i > 0) fold_at_ = text_.size();
        text_ += bytes[i];
        if (Column() > kMaxLineLength && fold_at_ != std::string::npos && fold_at_ > line_start_) {
            const size_t at = fold_at_;
            text_.insert(at, 1, '\n');
            EndLine(at);
        }
    }
}

// Each byte or UTF-8 sequence is one atom that stays on one line. A line
// break in the value is escaped and then ends the output line softly.
void LineBuilder::QuotedPrintableValue(std::string_view bytes, bool field) {
    std::string atom;
    for (size_t i = 0; i < bytes.size();) {
        size_t end = i + 1;
        if (field && bytes[i] == '\\' && end < bytes.size() && (bytes[end] == ';' || bytes[end] == '\\'))
            ++end;  // an escape stays whole: readers look for it before decoding
        else if (static_cast<unsigned char>(bytes[i]) >= 0xC0)
            while (end < bytes.size() && end - i < 4 && IsUtf8Continuation(bytes[end])) ++end;
        atom.clear();
        for (size_t j = i; j < end; ++j) AppendQuotedPrintable(atom, bytes, j);
        PutAtom(atom);
        if (bytes[end - 1] == '\n' && end < bytes.size()) {
            text_ += "=\n";
            EndLine(text_.size() - 1);
        }
        i = end;
    }
}

// Room stays for the "=" of a soft line break. A line never starts with a
// raw blank: readers that unfold before decoding would take it for a fold.
void LineBuilder::PutAtom(std::string_view atom) {
    if (Column() > 0 && Column() + atom.size() + 1 > kMaxLineLength) {
        text_ += "=\n";
        EndLine(text_.size() - 1);
    }
    if (Column() == 0 && atom == " ")
        text_ += "=20";
    else
        text_.append(atom);
}

bool IsPlainText(const WCHAR* text) {
    for (const WCHAR* s = text; s && *s; ++s) {
        if (*s < 0x20 || *s > 0x7E) return false;
        if (*s == u' ' && (s == text || s[-1] == u';')) return false;
    }
    return true;
}

}  // namespace vobject
