/*
 * Converts between registry text and the registry tree. Reading has two stages: ParseRegText lets
 * a Reader turn the text into a RegDocument, a list of key edits in file order, and
 * ApplyRegDocument then replays that list on a tree, so a syntax error is found before the tree is
 * touched. Writing walks the keys depth first and picks for each value a readable form only if the
 * Reader would rebuild the same bytes from it; other data is written as hex. The reading and
 * writing halves must therefore change together.
 */
#include "registry/reg_text.h"

#include <algorithm>
#include <cstdio>

#include "registry/key_names.h"
#include "text/utf8.h"

namespace host::registry {

using hosttext::AppendWtf8;
using hosttext::FromWtf8;
using hosttext::ToWtf8;

namespace {

// These are the numbers of REG_SZ, REG_BINARY, REG_DWORD and REG_MULTI_SZ in the Windows API.
// Other types have no form of their own here and go through hex(n).
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;

// Both headers are accepted and lead to the same parsing; the writer emits the first.
constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
// AppendHex breaks a line once it is at least this long, so lines run slightly over it.
constexpr size_t kHexLineWidth = 76;

// ---- Reading ---------------------------------------------------------------

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// True when nothing but blanks or a ";" comment is left.
bool IsEndOfItem(std::string_view rest) {
    rest = TrimLeft(rest);
    return rest.empty() || rest.front() == ';';
}

bool ConsumePrefixNoCase(std::string_view* s, std::string_view prefix) {
    // The prefix must be given in lower case, as only the text is folded: "DWORD:" matches
    // "dword:". On a mismatch *s stays as it was, so the caller can try the next prefix.
    if (s->size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = (*s)[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    s->remove_prefix(prefix.size());
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads 1..8 hex digits.
bool ConsumeHexNumber(std::string_view* s, uint32_t* value) {
    size_t n = 0;
    uint32_t v = 0;
    while (n < s->size() && HexDigit((*s)[n]) >= 0) {
        // A ninth digit is refused, so the shift below never loses bits. On failure neither *s nor
        // *value has changed. "1f)" gives 0x1f and leaves ")".
        if (n == 8) return false;
        v = (v << 4) | static_cast<uint32_t>(HexDigit((*s)[n]));
        ++n;
    }
    if (n == 0) return false;
    s->remove_prefix(n);
    *value = v;
    return true;
}

std::vector<uint8_t> Utf16Bytes(std::u16string_view units) {
    std::vector<uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    // The low byte goes first whatever the host's byte order: u"A" becomes 41 00. Units does the
    // reverse.
    for (char16_t c : units) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

// Parses one text, once. The lines are views into the caller's text or into owned_, so that text
// must outlive the Reader, and a Reader must not be copied or moved after decoding. The line
// position is shared state: Run steps through the lines, but a continued value also moves it
// forward.
class Reader {
public:
    // A constructor has no result, so a decoding error is kept in failed_ for Run to return.
    Reader(std::string_view text, RegTextError* error) : error_(error) { Decode(text); }

    bool Run(RegDocument* doc) {
        if (failed_) return false;
        if (!ReadHeader()) return false;
        for (; next_ < lines_.size(); ++next_) {
            // Set once per item, so an error inside a continued value is reported at the line
            // where the value starts.
            line_no_ = next_ + 1;
            // Only the left side is trimmed here. A key line must end in ']' and so is trimmed on
            // the right too; a value line may end in blanks or a comment, which its own parser
            // handles.
            std::string_view line = TrimLeft(lines_[next_]);
            if (line.empty() || line.front() == ';') continue;
            bool ok;
            if (line.front() == '[') {
                ok = ReadKeyLine(TrimRight(line), doc);
            } else if (line.front() == '"' || line.front() == '@') {
                ok = ReadValueLine(line, doc);
            } else {
                ok = Fail("unexpected text; expected a [key] line or a value");
            }
            if (!ok) return false;
        }
        return true;
    }

private:
    // Takes the file's bytes to UTF-8 text split into lines.
    void Decode(std::string_view text) {
        // FF FE marks little-endian UTF-16, which is converted to UTF-8 so that the rest of the
        // Reader handles one encoding.
        if (text.size() >= 2 && static_cast<uint8_t>(text[0]) == 0xFF && static_cast<uint8_t>(text[1]) == 0xFE) {
            text.remove_prefix(2);
            if (text.size() % 2 != 0) {
                line_no_ = 1;
                Fail("UTF-16 text with an odd number of bytes");
                return;
            }
            std::u16string units(text.size() / 2, u'\0');
            for (size_t i = 0; i < units.size(); ++i) {
                units[i] = static_cast<char16_t>(static_cast<uint8_t>(text[2 * i]) |
                                                 (static_cast<uint8_t>(text[2 * i + 1]) << 8));
            }
            // The converted text must be stored in the member before lines are cut from it, since
            // lines_ keeps views and a local string would be gone after this function.
            owned_ = ToWtf8(units);
            text = owned_;
        } else if (text.substr(0, 3) == "\xEF\xBB\xBF") {
            text.remove_prefix(3);
        }
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);  // no line after the last end
        // Even empty text yields one empty line, so ReadHeader is the place where an empty file is
        // reported.
        while (true) {
            size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            // Accepts CRLF line ends as well as plain LF.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines_.push_back(line);
            if (end == text.npos) break;
            text.remove_prefix(end + 1);
        }
    }

    bool Fail(std::string message) {
        failed_ = true;
        error_->line = line_no_;
        error_->message = std::move(message);
        return false;
    }

    bool ReadHeader() {
        for (; next_ < lines_.size(); ++next_) {
            line_no_ = next_ + 1;
            std::string_view line = TrimRight(TrimLeft(lines_[next_]));
            if (line.empty() || line.front() == ';') continue;
            if (line != kHeader4 && line != kHeader5) return Fail("the file does not start with REGEDIT4");
            // Steps past the header, as Run starts its loop at next_.
            ++next_;
            return true;
        }
        return Fail("no REGEDIT4 header (the file is empty)");
    }

    bool DecodeText(std::string_view bytes, std::u16string* out) {
        if (!FromWtf8(bytes, out)) return Fail("text is not valid UTF-8");
        return true;
    }

    bool ReadKeyLine(std::string_view line, RegDocument* doc) {
        if (line.size() < 2 || line.back() != ']') return Fail("a key line must end with ']'");
        std::string_view inner = line.substr(1, line.size() - 2);
        RegKeyEdit edit;
        edit.line = line_no_;
        // A '-' right after the bracket asks for deletion: with R as a root key's name, "[-R\a\b]"
        // removes b below R\a.
        edit.remove = !inner.empty() && inner.front() == '-';
        if (edit.remove) inner.remove_prefix(1);
        std::u16string full;
        if (!DecodeText(inner, &full)) return false;
        std::u16string_view view(full);
        size_t cut = view.find(u'\\');
        // Without a backslash the cut is npos and substr takes the whole text, so "[R]" names the
        // root itself with an empty path.
        std::u16string_view hive_name = view.substr(0, cut);
        if (!HiveFromName(hive_name, &edit.hive)) {
            return Fail("unknown root key '" + ToWtf8(hive_name) + "'");
        }
        std::vector<std::u16string_view> elements;
        // SplitKeyPath ignores one trailing backslash, so "[R\a\]" names the same key as "[R\a]".
        if (cut != view.npos && !SplitKeyPath(view.substr(cut + 1), &elements)) {
            return Fail("invalid key name (empty, longer than 255 characters, or holding a control character)");
        }
        if (elements.size() > kMaxKeyDepth) return Fail("key nested deeper than 512 levels");
        if (edit.remove && elements.empty()) return Fail("a root key cannot be deleted");
        edit.path.assign(elements.begin(), elements.end());
        doc->keys.push_back(std::move(edit));
        // Values may not follow a deletion line; ReadValueLine refuses them until the next normal
        // key line. The flag is read from the stored edit because the local one has been moved
        // from.
        in_key_ = !doc->keys.back().remove;
        return true;
    }

    // Reads a quoted string at the start of *s (which begins with '"').
    bool ReadQuoted(std::string_view* s, std::u16string* out) {
        // The raw bytes are collected first and decoded as a whole, so characters of several bytes
        // stay intact. Comparing single bytes with the quote and the backslash is sound, because
        // UTF-8 never uses those values inside a longer character.
        std::string bytes;
        size_t i = 1;
        for (;; ++i) {
            if (i >= s->size()) return Fail("missing closing quote");
            char c = (*s)[i];
            if (c == '"') break;
            if (c == '\\') {
                // A backslash at the very end of the line has no next character; the NUL put in
                // its place fails the test below.
                char next = i + 1 < s->size() ? (*s)[i + 1] : '\0';
                if (next != '\\' && next != '"')
                    return Fail("unknown escape in quoted text (only \\\\ and \\\" are known)");
                c = next;
                ++i;
            }
            bytes.push_back(c);
        }
        // i stands on the closing quote, so the rest begins just after it.
        s->remove_prefix(i + 1);
        return DecodeText(bytes, out);
    }

    // The data of a hex or multi_sz value, joined over "\"-continued lines.
    bool JoinContinued(std::string_view first, std::string* joined) {
        // Joins `01,02,\` and an indented `03` to "01,02,03". Blanks around each part are dropped,
        // and a part that does not end in a backslash ends the value.
        std::string_view part = TrimRight(first);
        joined->clear();
        while (!part.empty() && part.back() == '\\') {
            part.remove_suffix(1);
            joined->append(part);
            // next_ is left on the last line used, and the loop in Run then steps past it. Running
            // out of lines here means the final backslash promised a line that is not there.
            if (++next_ >= lines_.size()) return Fail("the file ends inside a continued value");
            part = TrimRight(TrimLeft(lines_[next_]));
        }
        joined->append(part);
        return true;
    }

    bool ReadHexBytes(std::string_view text, std::vector<uint8_t>* data) {
        // Cutting at the first ';' is enough, since hex data cannot contain one. A multi_sz list
        // can, inside its quotes, so ReadMultiSz looks for a comment only between items.
        size_t comment = text.find(';');
        text = TrimRight(TrimLeft(text.substr(0, comment)));
        // "hex:" with nothing after it is a value with empty data.
        if (text.empty()) return true;
        while (true) {
            size_t comma = text.find(',');
            std::string_view token = TrimRight(TrimLeft(text.substr(0, comma)));
            // One digit is enough, so "f" is the byte 0f. An empty token is refused, which also
            // rules out a trailing comma: after "01," the next round finds no text.
            if (token.empty() || token.size() > 2 || HexDigit(token[0]) < 0 ||
                (token.size() == 2 && HexDigit(token[1]) < 0)) {
                return Fail("expected a hex byte (two hex digits) in the value's data");
            }
            uint32_t byte = 0;
            ConsumeHexNumber(&token, &byte);
            // Tested before the byte is added, so exactly 4 MB is still accepted and the vector
            // cannot grow beyond that while a long value is read.
            if (data->size() >= kMaxValueDataBytes) return Fail("value data larger than 4 MB");
            data->push_back(static_cast<uint8_t>(byte));
            if (comma == text.npos) return true;
            text.remove_prefix(comma + 1);
        }
    }

    bool ReadMultiSz(std::string_view text, std::vector<uint8_t>* data) {
        std::u16string units;
        text = TrimLeft(text);
        // Each string gets its own NUL, and one more closes the list: `"ab","c"` becomes a b 0 c 0
        // 0, which is 12 bytes. An empty list becomes a single NUL, 2 bytes.
        while (!IsEndOfItem(text)) {
            if (text.front() != '"') return Fail("expected a quoted string in the multi_sz list");
            std::u16string item;
            if (!ReadQuoted(&text, &item)) return false;
            units += item;
            units.push_back(u'\0');
            text = TrimLeft(text);
            if (!text.empty() && text.front() == ',') {
                text = TrimLeft(text.substr(1));
                // Checked here because the loop would otherwise take a trailing comma for a normal
                // end of the list.
                if (IsEndOfItem(text)) return Fail("expected a quoted string after ','");
            } else if (!IsEndOfItem(text)) {
                return Fail("expected ',' between the strings of a multi_sz list");
            }
        }
        units.push_back(u'\0');
        *data = Utf16Bytes(units);
        return true;
    }

    bool ReadValueData(std::string_view rest, RegValueEdit* value) {
        // The branches for "-", quoted text and dword leave what follows in rest for the shared
        // checks at the end. The multi_sz and hex branches return by themselves, as their data may
        // run over several lines and they deal with comments on their own.
        if (!rest.empty() && rest.front() == '-') {
            value->remove = true;
            rest.remove_prefix(1);
        } else if (!rest.empty() && rest.front() == '"') {
            std::u16string text;
            if (!ReadQuoted(&rest, &text)) return false;
            // The stored string includes its terminating NUL, so `""` gives two zero bytes rather
            // than no data.
            text.push_back(u'\0');
            value->type = kRegSz;
            value->data = Utf16Bytes(text);
        } else if (ConsumePrefixNoCase(&rest, "dword:")) {
            uint32_t v = 0;
            if (!ConsumeHexNumber(&rest, &v)) return Fail("dword: needs 1 to 8 hex digits");
            value->type = kRegDword;
            // Stored low byte first: dword:1f becomes 1f 00 00 00.
            value->data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                           static_cast<uint8_t>(v >> 24)};
        } else if (ConsumePrefixNoCase(&rest, "multi_sz:")) {
            std::string joined;
            value->type = kRegMultiSz;
            if (!JoinContinued(rest, &joined) || !ReadMultiSz(joined, &value->data)) return false;
            if (value->data.size() > kMaxValueDataBytes) return Fail("value data larger than 4 MB");
            return true;
        } else if (ConsumePrefixNoCase(&rest, "hex")) {
            value->type = kRegBinary;
            if (!rest.empty() && rest.front() == '(') {
                rest.remove_prefix(1);
                // The type number is itself hexadecimal: hex(10) is type 16. It replaces the
                // binary type set above.
                if (!ConsumeHexNumber(&rest, &value->type) || rest.empty() || rest.front() != ')') {
                    return Fail("hex(n): the type n must be 1 to 8 hex digits in parentheses");
                }
                rest.remove_prefix(1);
            }
            if (rest.empty() || rest.front() != ':') return Fail("expected ':' after hex");
            std::string joined;
            return JoinContinued(rest.substr(1), &joined) && ReadHexBytes(joined, &value->data);
        } else {
            return Fail("unknown value type; expected \"text\", dword:, hex:, hex(n):, multi_sz: or -");
        }
        if (value->data.size() > kMaxValueDataBytes) return Fail("value data larger than 4 MB");
        if (!IsEndOfItem(rest)) return Fail("unexpected text after the value");
        return true;
    }

    bool ReadValueLine(std::string_view line, RegDocument* doc) {
        if (!in_key_) return Fail("a value outside a key (no [key] line before it)");
        RegValueEdit value;
        // "@" leaves the name empty, which is how the key's unnamed value is stored; AppendValue
        // turns an empty name back into "@".
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else if (!ReadQuoted(&line, &value.name)) {
            return false;
        }
        // IsValidValueName checks the length too; testing it first gives a long name its own
        // message.
        if (value.name.size() > kMaxValueNameChars) return Fail("value name longer than 16383 characters");
        if (!IsValidValueName(value.name)) return Fail("a value name must not hold control characters");
        line = TrimLeft(line);
        if (line.empty() || line.front() != '=') return Fail("expected '=' after the value name");
        if (!ReadValueData(TrimLeft(line.substr(1)), &value)) return false;
        // in_key_ is set only after a key edit has been added, so back() has an element to return.
        doc->keys.back().values.push_back(std::move(value));
        return true;
    }

    RegTextError* error_;
    // Holds the converted text of a UTF-16 file; for other input it stays empty and lines_ points
    // into the caller's text.
    std::string owned_;
    std::vector<std::string_view> lines_;
    // next_ counts from 0 as an index into lines_, while line_no_ counts from 1 for messages.
    size_t next_ = 0;
    size_t line_no_ = 0;
    bool in_key_ = false;
    bool failed_ = false;
};

// ---- Writing ---------------------------------------------------------------

std::u16string Units(const std::vector<uint8_t>& data) {
    // An odd last byte would be dropped here, so SplitStrings refuses odd sizes before it calls
    // this.
    std::u16string units(data.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    return units;
}

bool IsPrintable(std::u16string_view text) {
    for (char16_t c : text) {
        // A line feed or another control character inside quotes would break the line-based
        // format, so such text has to go out as hex.
        if (c < 0x20) return false;
    }
    return true;
}

// Whole UTF-16 strings each ending in one NUL, and no other NUL.
bool SplitStrings(const std::vector<uint8_t>& data, std::vector<std::u16string>* items) {
    if (data.size() % 2 != 0 || data.empty()) return false;
    std::u16string units = Units(data);
    // Text that does not end in a NUL is refused, because the reader adds one and the data would
    // come back longer.
    if (units.back() != u'\0') return false;
    items->clear();
    size_t start = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] != u'\0') continue;
        // The units a 0 b 0 0 give the items "a", "b" and ""; the empty last item is the mark of a
        // closed list that AppendValue looks for.
        items->push_back(units.substr(start, i - start));
        start = i + 1;
    }
    for (const std::u16string& item : *items) {
        if (!IsPrintable(item)) return false;
    }
    return true;
}

void AppendQuoted(std::u16string_view text, std::string* out) {
    out->push_back('"');
    std::string utf8 = ToWtf8(text);
    for (char c : utf8) {
        // These are the two characters ReadQuoted knows escapes for, so a"b is written as "a\"b".
        if (c == '\\' || c == '"') out->push_back('\\');
        out->push_back(c);
    }
    out->push_back('"');
}

void AppendHex(const std::vector<uint8_t>& data, std::string* out) {
    static const char kDigits[] = "0123456789abcdef";
    // The width counts the name and type already on the line. If there is no line feed yet, npos +
    // 1 wraps to 0, the start of the text.
    size_t line_start = out->rfind('\n') + 1;
    for (size_t i = 0; i < data.size(); ++i) {
        out->push_back(kDigits[data[i] >> 4]);
        out->push_back(kDigits[data[i] & 15]);
        // Leaves before the comma, because the reader refuses a trailing one.
        if (i + 1 == data.size()) break;
        out->push_back(',');
        // Each byte takes three characters, so a full continuation line holds its two blanks and
        // 25 bytes, 77 characters, and then the backslash.
        if (out->size() - line_start >= kHexLineWidth) {
            out->append("\\\n  ");
            // The new line starts at the two blanks just added, so they count towards its width.
            line_start = out->size() - 2;
        }
    }
}

void AppendValue(const RegValue& value, std::string* out) {
    if (value.name.empty()) {
        out->push_back('@');
    } else {
        AppendQuoted(value.name, out);
    }
    out->push_back('=');
    std::vector<std::u16string> items;
    // Just one item means one NUL, at the end. A string with a NUL inside, or without a final one,
    // fails this and is written as hex(1):.
    if (value.type == kRegSz && SplitStrings(value.data, &items) && items.size() == 1) {
        AppendQuoted(items[0], out);
    } else if (value.type == kRegDword && value.data.size() == 4) {
        char buf[16];
        // The top byte is widened to unsigned before the shift; as an int, a value of 0x80 or more
        // would be shifted into the sign bit.
        uint32_t v =
            value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) | (static_cast<uint32_t>(value.data[3]) << 24);
        std::snprintf(buf, sizeof buf, "dword:%08x", v);
        out->append(buf);
    } else if (value.type == kRegMultiSz && SplitStrings(value.data, &items) && items.size() >= 2 &&
               items.back().empty() && items[items.size() - 2].size() > 0 &&
               std::find(items.begin(), items.end() - 1, std::u16string()) == items.end() - 1) {
        // Reached only if the list closes with exactly one empty item and has none earlier. A lone
        // NUL, an unclosed list or an empty string within it is written as hex(7): instead.
        out->append("multi_sz:");
        for (size_t i = 0; i + 1 < items.size(); ++i) {
            if (i > 0) out->push_back(',');
            AppendQuoted(items[i], out);
        }
    } else {
        if (value.type == kRegBinary) {
            out->append("hex:");
        } else {
            char buf[24];
            // The type is printed in hexadecimal, as ReadValueData reads it. A dword whose data is
            // not 4 bytes long also lands here, as hex(4):.
            std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(value.type));
            out->append(buf);
        }
        AppendHex(value.data, out);
    }
    out->push_back('\n');
}

// Writes a key (its header unless it is a hive root without values), then
// its subkeys in creation order.
void AppendKey(const RegKey& key, std::string* path, bool is_root, std::string* out) {
    // A key below the root gets its header even without values, so that an empty key is created
    // again when the text is applied.
    if (!is_root || key.values.size() > 0) {
        out->append("[").append(*path).append("]\n");
        for (const RegValue& value : key.values) AppendValue(value, out);
        out->push_back('\n');
    }
    for (const KeyRef& sub : key.subkeys) {
        // One path buffer serves the whole recursion: each subkey's name is appended, and the
        // resize after the call restores the parent's path for the next sibling.
        size_t length = path->size();
        path->push_back('\\');
        AppendWtf8(sub->name, path);
        AppendKey(*sub, path, false, out);
        path->resize(length);
    }
}

}  // namespace

bool ParseRegText(std::string_view text, RegDocument* doc, RegTextError* error) {
    // Old edits are dropped first. After a failure the document may still hold the keys read
    // before the bad line, so it should be applied only when the result is true.
    doc->keys.clear();
    return Reader(text, error).Run(doc);
}

void ApplyRegDocument(const RegDocument& doc, RegistryTree* tree) {
    std::vector<std::u16string_view> path;
    // Order matters: "[-R\a]" followed by "[R\a]" deletes the key with its old values and then
    // builds it anew.
    for (const RegKeyEdit& edit : doc.keys) {
        // The elements are views into the edit's own path, so the document must stay unchanged
        // during the loop. The vector is reused for each edit.
        path.assign(edit.path.begin(), edit.path.end());
        const KeyRef& root = tree->RootRef(edit.hive);
        if (edit.remove) {
            DeleteKey(root, path);
            continue;
        }
        KeyRef key = CreateKey(root, path, nullptr);
        for (const RegValueEdit& value : edit.values) {
            if (value.remove) {
                key->DeleteValue(value.name);
            } else {
                key->SetValue(value.name, value.type, value.data);
            }
        }
    }
}

std::string WriteRegText(const RegistryTree& tree) {
    std::string out("REGEDIT4\n\n");
    // Hives are written in the order of their enum values, which must run from 0 to kHiveCount - 1
    // without gaps.
    for (size_t h = 0; h < kHiveCount; ++h) {
        auto hive = static_cast<Hive>(h);
        std::string path = ToWtf8(HiveName(hive));
        AppendKey(tree.Root(hive), &path, true, &out);
    }
    return out;
}

std::string WriteRegText(const RegKey& key, std::u16string_view path) {
    std::string out("REGEDIT4\n\n");
    // AppendKey extends and shortens the path as it goes, so it needs a string of its own. The
    // caller's path is written as given and must start with a root key's name for the text to be
    // readable again.
    std::string path8 = ToWtf8(path);
    // Depth 0 marks a hive's root, whose header is left out when it has no values.
    AppendKey(key, &path8, key.depth == 0, &out);
    return out;
}

}  // namespace host::registry
