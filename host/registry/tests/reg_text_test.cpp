// The .reg reader and writer on their own.
#include <gtest/gtest.h>

#include <string>

#include "registry/reg_text.h"

namespace host::registry {
namespace {

// Parses `text`, expecting success, and writes the result back.
std::string Reparse(std::string_view text) {
    // The document and the tree are separate steps: parsing fills `doc`, and applying it to an
    // empty tree makes the keys that are then written.
    RegDocument doc;
    RegTextError error;
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and cannot stand in
    // a function that returns a string.
    EXPECT_TRUE(ParseRegText(text, &doc, &error)) << "line " << error.line << ": " << error.message;
    RegistryTree tree;
    ApplyRegDocument(doc, &tree);
    return WriteRegText(tree);
}

// Returns the bytes of `name` in the first key below HKEY_LOCAL_MACHINE. A failed parse, a missing
// key and a missing value all give the single byte 0xEE, which no case here expects as data, so
// each of them shows up as a mismatch.
std::vector<uint8_t> ValueOf(std::string_view text, std::u16string_view name) {
    RegDocument doc;
    RegTextError error;
    if (!ParseRegText(text, &doc, &error)) return {0xEE};
    RegistryTree tree;
    ApplyRegDocument(doc, &tree);
    const RegKey& root = tree.Root(Hive::kLocalMachine);
    if (root.subkeys.size() == 0) return {0xEE};
    RegValue* value = root.subkeys.at(0)->FindValue(name);
    return value ? value->data : std::vector<uint8_t>{0xEE};
}

TEST(RegistryRegText, ReadsTheFormsRegeditWrites) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<uint8_t> data;
    };
    // Uses CRLF line ends, while some cases go on with bare LF or stop without a line end, so the
    // reader must take each of these.
    const std::string head = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\K]\r\n";
    // Text is expected as UTF-16 in little-endian order with its terminator. The four UTF-8 bytes
    // F0 9F 93 B1 are U+1F4F1, which becomes the pair D83D DCF1, stored as 3D D8 F1 DC. Numbers
    // are little-endian too, so dword:2a gives 2A 00 00 00. In the last case "v" and "V" name one
    // value, and the second line replaces its data.
    const Case kCases[] = {
        {"quoted text with escapes",
         head + "\"v\"=\"a\\\\b\\\"c\"\r\n",
         {'a', 0, '\\', 0, 'b', 0, '"', 0, 'c', 0, 0, 0}},
        {"UTF-8 text", head + "\"v\"=\"\xC3\xBC\"", {0xFC, 0, 0, 0}},
        {"text outside the BMP", head + "\"v\"=\"\xF0\x9F\x93\xB1\"", {0x3D, 0xD8, 0xF1, 0xDC, 0, 0}},
        {"short dword", head + "\"v\"=dword:2a", {0x2A, 0, 0, 0}},
        {"upper-case dword", head + "\"v\"=DWORD:FFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"hex over continued lines", head + "\"v\"=hex:01,02,\\\r\n   03 , 04\r\n", {1, 2, 3, 4}},
        {"empty hex", head + "\"v\"=hex:", {}},
        {"multi_sz", head + "\"v\"=multi_sz:\"a\", \"b\"", {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {"multi_sz over lines", head + "\"v\"=multi_sz:\"a\",\\\n \"b\"", {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {"blanks around '='", head + "\"v\" = dword:1 ; a comment", {1, 0, 0, 0}},
        {"later line wins", head + "\"v\"=dword:1\n\"V\"=dword:2", {2, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.data, ValueOf(c.text, u"v"));
    }
}

// The same body must give the same value behind a UTF-8 byte order mark, the version 5 header,
// UTF-16 text, and a header that follows a comment and blank lines.
TEST(RegistryRegText, ReadsOtherEncodingsAndHeaders) {
    const std::string body = "[HKEY_LOCAL_MACHINE\\K]\n\"v\"=dword:1\n";
    EXPECT_EQ(std::vector<uint8_t>({1, 0, 0, 0}), ValueOf("\xEF\xBB\xBFREGEDIT4\n" + body, u"v"));
    EXPECT_EQ(std::vector<uint8_t>({1, 0, 0, 0}), ValueOf("Windows Registry Editor Version 5.00\n" + body, u"v"));
    // The byte order mark for little-endian UTF-16.
    std::string utf16 = "\xFF\xFE";
    // Each ASCII character becomes its own byte and a zero byte. The braces matter: with
    // parentheses this would be a string of `c` NUL characters.
    for (char c : "REGEDIT4\n" + body) utf16 += std::string{c, '\0'};
    EXPECT_EQ(std::vector<uint8_t>({1, 0, 0, 0}), ValueOf(utf16, u"v"));
    EXPECT_EQ(std::vector<uint8_t>({1, 0, 0, 0}), ValueOf("; comment\n\n  REGEDIT4  \n" + body, u"v"));
}

// Each case holds one mistake and pins both the line number, counted from 1, and the exact
// message.
TEST(RegistryRegText, ErrorsNameTheirLine) {
    struct Case {
        std::string text;
        size_t line;
        const char* message;
    };
    const std::string k = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n";
    const Case kCases[] = {
        {"REGEDIT5\n", 1, "the file does not start with REGEDIT4"},
        {"REGEDIT4\n\"v\"=dword:1\n", 2, "a value outside a key (no [key] line before it)"},
        {"REGEDIT4\n[-HKEY_LOCAL_MACHINE\\K]\n\"v\"=dword:1\n", 3, "a value outside a key (no [key] line before it)"},
        {"REGEDIT4\n[HKEY_NOWHERE\\K]\n", 2, "unknown root key 'HKEY_NOWHERE'"},
        {"REGEDIT4\n[-HKEY_LOCAL_MACHINE]\n", 2, "a root key cannot be deleted"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a\\\\b]\n", 2,
         "invalid key name (empty, longer than 255 characters, or holding a control character)"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\" + std::string(256, 'k') + "]\n", 2,
         "invalid key name (empty, longer than 255 characters, or holding a control character)"},
        {k + "junk\n", 3, "unexpected text; expected a [key] line or a value"},
        {k + "\"v\" dword:1\n", 3, "expected '=' after the value name"},
        {k + "\"v\"=dword:123456789\n", 3, "dword: needs 1 to 8 hex digits"},
        {k + "\"v\"=dword:1 2\n", 3, "unexpected text after the value"},
        {k + "\"v\"=hex:1,,2\n", 3, "expected a hex byte (two hex digits) in the value's data"},
        {k + "\"v\"=hex:123\n", 3, "expected a hex byte (two hex digits) in the value's data"},
        {k + "\"v\"=hex:01,\n", 3, "expected a hex byte (two hex digits) in the value's data"},
        {k + "\"v\"=hex(x):01\n", 3, "hex(n): the type n must be 1 to 8 hex digits in parentheses"},
        {k + "\"v\"=hex(2)01\n", 3, "expected ':' after hex"},
        {k + "\"v\"=\"a\\n\"\n", 3, "unknown escape in quoted text (only \\\\ and \\\" are known)"},
        {k + "\"v\"=\"\xC3\"\n", 3, "text is not valid UTF-8"},
        {k + "\"v\"=\"\xC0\xAF\"\n", 3, "text is not valid UTF-8"},
        {k + "\"v\"=multi_sz:\"a\" \"b\"\n", 3, "expected ',' between the strings of a multi_sz list"},
        {k + "\"v\"=multi_sz:\"a\",\n", 3, "expected a quoted string after ','"},
        {k + "\"v\"=multi_sz:a\n", 3, "expected a quoted string in the multi_sz list"},
        {k + "\"a\tb\"=dword:1\n", 3, "a value name must not hold control characters"},
        {k + "\"" + std::string(16384, 'n') + "\"=dword:1\n", 3, "value name longer than 16383 characters"},
        {k + "\"v\"=dword:1\n\"w\"=hex:00,\\\n", 4, "the file ends inside a continued value"},
        {"\xFF\xFE"
         "R",
         1, "UTF-16 text with an odd number of bytes"},
    };
    for (const Case& c : kCases) {
        // Cut short because one of the cases is over 16000 characters long.
        SCOPED_TRACE(c.text.substr(0, 80));
        RegDocument doc;
        RegTextError error;
        EXPECT_FALSE(ParseRegText(c.text, &doc, &error));
        EXPECT_EQ(c.line, error.line);
        EXPECT_EQ(c.message, error.message);
    }
}

TEST(RegistryRegText, KeyDepthIsLimited) {
    // The bracket is left open so that both checks below can finish the line in their own way.
    std::string deep = "REGEDIT4\n[HKEY_LOCAL_MACHINE";
    // The limit counts the keys below the hive's root: 512 elements pass and the 513th is refused
    // by the parser, before any tree is built.
    for (int i = 0; i < 512; ++i) deep += "\\k";
    RegDocument doc;
    RegTextError error;
    EXPECT_TRUE(ParseRegText(deep + "]\n", &doc, &error));
    EXPECT_FALSE(ParseRegText(deep + "\\k]\n", &doc, &error));
    EXPECT_EQ("key nested deeper than 512 levels", error.message);
}

// A value is written as text or dword only where reading that form gives the same bytes back;
// otherwise the writer falls back to hex with the type number.
TEST(RegistryRegText, WritesEachValueInTheFormThatReadsBackToItsBytes) {
    struct Case {
        const char* what;
        uint32_t type;
        std::vector<uint8_t> data;
        const char* line;
    };
    // The bytes 'h' 0 'i' 0 are written as hex(1), because "hi" would read back with two more
    // bytes for the terminator. The dword bytes 2A 00 00 80 are little-endian and give 8000002a. A
    // lone surrogate still gets the quoted form: D800 is written as the three bytes ED A0 80,
    // which the reader takes back. Binary data, type 3, is plain hex without a number.
    const Case kCases[] = {
        {"string", 1, {'h', 0, 'i', 0, 0, 0}, "\"v\"=\"hi\""},
        {"string without terminator", 1, {'h', 0, 'i', 0}, "\"v\"=hex(1):68,00,69,00"},
        {"string of odd length", 1, {'h', 0, 'i'}, "\"v\"=hex(1):68,00,69"},
        {"string with a NUL inside", 1, {'a', 0, 0, 0, 'b', 0, 0, 0}, "\"v\"=hex(1):61,00,00,00,62,00,00,00"},
        {"string with a line break", 1, {'a', 0, '\n', 0, 0, 0}, "\"v\"=hex(1):61,00,0a,00,00,00"},
        {"string with a lone surrogate", 1, {0x00, 0xD8, 0, 0}, "\"v\"=\"\xED\xA0\x80\""},
        {"empty string", 1, {}, "\"v\"=hex(1):"},
        {"dword", 4, {0x2A, 0, 0, 0x80}, "\"v\"=dword:8000002a"},
        {"dword of 3 bytes", 4, {1, 2, 3}, "\"v\"=hex(4):01,02,03"},
        {"binary", 3, {0xAB}, "\"v\"=hex:ab"},
        {"multi_sz", 7, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}, "\"v\"=multi_sz:\"a\",\"b\""},
        {"multi_sz with an empty item",
         7,
         {'a', 0, 0, 0, 0, 0, 'b', 0, 0, 0, 0, 0},
         "\"v\"=hex(7):61,00,00,00,00,00,62,00,00,00,00,00"},
        {"multi_sz without the final NUL", 7, {'a', 0, 0, 0}, "\"v\"=hex(7):61,00,00,00"},
        {"empty multi_sz", 7, {0, 0}, "\"v\"=hex(7):00,00"},
        {"expand_sz", 2, {'a', 0, 0, 0}, "\"v\"=hex(2):61,00,00,00"},
        {"large type", 0xFFFFFFFF, {}, "\"v\"=hex(ffffffff):"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        RegistryTree tree;
        bool created = false;
        // A new tree for each case, so the text written holds this one key and value.
        KeyRef key = CreateKey(tree.RootRef(Hive::kLocalMachine), {u"K"}, &created);
        key->SetValue(u"v", c.type, c.data);
        std::string text = WriteRegText(tree);
        // Pins the layout too: header, blank line, key, value, blank line.
        EXPECT_EQ("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\K]\n" + std::string(c.line) + "\n\n", text);
        EXPECT_EQ(c.data, ValueOf(text, u"v"));
        // Writing what was read must give the same text, not just the same bytes.
        EXPECT_EQ(text, Reparse(text));
    }
}

TEST(RegistryRegText, LongHexDataIsWrappedAndReadsBack) {
    RegistryTree tree;
    // `created` may be null when the caller does not need to know.
    KeyRef key = CreateKey(tree.RootRef(Hive::kLocalMachine), {u"K"}, nullptr);
    std::vector<uint8_t> data(1000);
    // Wraps at 256, so i = 37 gives 259 - 256 = 3. As 7 is odd, the sequence passes through all
    // 256 byte values.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    key->SetValue(u"big", 3, data);
    std::string text = WriteRegText(tree);
    size_t longest = 0;
    // Measures each line without its newline. The loop relies on the written text ending in a
    // newline, so that find succeeds for each start.
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        longest = std::max(longest, end - start);
    }
    EXPECT_LE(longest, 80u);
    // The wrapped lines must join to the same 1000 bytes.
    EXPECT_EQ(data, ValueOf(text, u"big"));
}

TEST(RegistryRegText, NamesRoundTripWithQuotesBracketsAndNonAscii) {
    // The first key's name holds brackets, blanks and a semicolon, so the reader may end the name
    // only at the last bracket and must not take " ;d" for a comment. The value name reads as
    // q"\x, and @ stands for the default value. The text is already in the writer's own form, with
    // LF line ends and eight dword digits, so it can be compared as it is.
    const std::string text =
        "REGEDIT4\n\n"
        "[HKEY_CURRENT_USER\\a]b [c] ;d]\n\n"
        "[HKEY_CURRENT_USER\\a]b [c] ;d\\\xC3\xA9t\xC3\xA9]\n"
        "\"q\\\"\\\\x\"=dword:00000001\n"
        "@=\"default\"\n\n";
    EXPECT_EQ(text, Reparse(text));
}

}  // namespace
}  // namespace host::registry
