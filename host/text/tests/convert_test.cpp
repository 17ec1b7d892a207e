// Conformance of the 8-bit conversions: code page 1252 in both directions,
// UTF-8 with invalid input, size queries and short buffers, and the CRT's
// mbstowcs/wcstombs.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "text_test_util.h"

namespace {

// Stored as the last error before a call, so a test can tell whether the call set an error or left
// it alone.
constexpr DWORD kSentinelError = 0xDEADBEEF;

std::u16string ToWide(UINT cp, DWORD flags, const std::string& bytes) {
    // Two units per byte is more than any decoding needs, and the + 2 keeps the buffer non-empty
    // for empty input, so a short buffer is never the cause of a failure.
    std::u16string out(bytes.size() * 2 + 2, u'#');
    const int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(),
                                      static_cast<int>(out.size()));
    // Trims to the converted length; a failed call shows up as an empty string.
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

std::string ToBytes(UINT cp, DWORD flags, const std::u16string& text) {
    // Four bytes per unit exceeds the UTF-8 maximum of three for a single unit.
    std::string out(text.size() * 4 + 4, '#');
    const int n = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

TEST(HostTextCodePage, AllBytesOf1252RoundTrip) {
    // 0x80-0x9F are the 1252 specials; the undefined ones keep their value.
    constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (UINT cp : {UINT{CP_ACP}, UINT{CP_OEMCP}, UINT{1252}}) {
        SCOPED_TRACE(cp);
        const std::u16string wide = ToWide(cp, 0, all);
        // Fatal on a mismatch, because the loop below indexes wide by byte value.
        ASSERT_EQ(256u, wide.size());
        for (int b = 0; b < 256; ++b) {
            // Byte 0x80 is looked up as kHigh[0], the euro sign, while 0x41 and 0xE9 are expected
            // to keep their values.
            const char16_t expected = (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : static_cast<char16_t>(b);
            EXPECT_EQ(expected, wide[b]) << "byte " << b;
        }
        // Starts as TRUE so that the final check proves the call wrote FALSE rather than left it
        // alone.
        BOOL usedDefault = TRUE;
        std::string back(256, '#');
        EXPECT_EQ(256, WideCharToMultiByte(cp, 0, wide.data(), 256, back.data(), 256, nullptr, &usedDefault));
        EXPECT_EQ(all, back);
        EXPECT_FALSE(usedDefault);
    }
}

TEST(HostTextCodePage, UnmappableUnitsBecomeTheDefaultCharacter) {
    const std::u16string text = u"a\u0100b\u4E2D";
    char out[8] = {};
    BOOL usedDefault = FALSE;
    // The length of 4 is explicit, so no terminator is converted, and the comparison below builds
    // its string from four bytes.
    EXPECT_EQ(4, WideCharToMultiByte(CP_ACP, 0, text.data(), 4, out, 8, nullptr, &usedDefault));
    EXPECT_EQ(std::string("a?b?"), std::string(out, 4));
    EXPECT_TRUE(usedDefault);

    const char star = '*';
    // A caller's default character replaces the question mark, and the flag for its use may be
    // null.
    EXPECT_EQ(4, WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), 4, out, 8, &star, nullptr));
    EXPECT_EQ(std::string("a*b*"), std::string(out, 4));
}

// One byte sequence with its lenient decoding in text; valid says whether strict decoding accepts
// it too.
struct Utf8Case {
    const char* name;
    // A std::string rather than a pointer, so the embedded NUL case keeps its full length.
    std::string bytes;
    std::u16string text;
    bool valid;
};

// The invalid rows fix how many replacements appear. A sequence cut short after a good start gives
// one, as E2 82 at the end does. Where the second byte is already impossible, each byte gives its
// own: ED A0 80 becomes three.
const Utf8Case kUtf8Cases[] = {
    {"ascii", "abc", u"abc", true},
    {"two bytes", "\xC3\xA9", u"\u00E9", true},
    {"three bytes", "\xE2\x82\xAC", u"\u20AC", true},
    {"four bytes to a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00", true},
    {"largest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF", true},
    {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
    {"stray continuation", "a\x80z", u"a\uFFFDz", false},
    {"overlong two-byte", "\xC0\xAF", u"\uFFFD\uFFFD", false},
    {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
    {"lead byte F5", "\xF5\x80", u"\uFFFD\uFFFD", false},
    {"truncated at the end", "ab\xE2\x82", u"ab\uFFFD", false},
    {"bad continuation", "\xE2\x28\xA1", u"\uFFFD(\uFFFD", false},
    {"FF byte", "\xFF", u"\uFFFD", false},
};

TEST(HostTextUtf8, DecodesAndReplacesInvalidSequences) {
    for (const Utf8Case& c : kUtf8Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, ToWide(CP_UTF8, 0, c.bytes));
        SetLastError(kSentinelError);
        WCHAR out[16];
        const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(),
                                          static_cast<int>(c.bytes.size()), out, 16);
        if (c.valid) {
            EXPECT_EQ(static_cast<int>(c.text.size()), n);
            // Success must leave the last error as it was.
            EXPECT_EQ(kSentinelError, GetLastError());
        } else {
            EXPECT_EQ(0, n);
            EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
        }
        // Only valid text can return to its bytes; a replacement character no longer tells which
        // bytes it stood for.
        if (c.valid) {
            EXPECT_EQ(c.bytes, ToBytes(CP_UTF8, 0, c.text));
        }
    }
}

TEST(HostTextUtf8, LoneSurrogatesEncodeAsReplacementOrFail) {
    // D800 is followed by a plain letter and DC00 has no leading half, so neither forms a pair.
    // Each becomes U+FFFD, which is EF BF BD in UTF-8.
    const std::u16string lone = u"a\xD800z\xDC00";
    EXPECT_EQ(std::string("a\xEF\xBF\xBDz\xEF\xBF\xBD"), ToBytes(CP_UTF8, 0, lone));
    SetLastError(kSentinelError);
    char out[16];
    EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.data(), 4, out, 16, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
}

TEST(HostTextConvert, SizeQueriesAndTerminator) {
    for (UINT cp : {UINT{CP_ACP}, UINT{CP_UTF8}}) {
        SCOPED_TRACE(cp);
        // -1: the NUL is converted and counted.
        EXPECT_EQ(4, MultiByteToWideChar(cp, 0, "abc", -1, nullptr, 0));
        // An explicit length converts just those bytes, so no terminator is counted.
        EXPECT_EQ(3, MultiByteToWideChar(cp, 0, "abc", 3, nullptr, 0));
        WCHAR wide[8];
        wmemset(wide, u'#', 8);
        EXPECT_EQ(4, MultiByteToWideChar(cp, 0, "abc", -1, wide, 8));
        EXPECT_EQ(u"abc", std::u16string(wide));
        // Units 0 to 3 hold the text and its NUL; the one after must be untouched although the
        // buffer had room.
        EXPECT_EQ(u'#', wide[4]);

        EXPECT_EQ(4, WideCharToMultiByte(cp, 0, u"abc", -1, nullptr, 0, nullptr, nullptr));
        char bytes[8];
        std::memset(bytes, '#', 8);
        EXPECT_EQ(4, WideCharToMultiByte(cp, 0, u"abc", -1, bytes, 8, nullptr, nullptr));
        EXPECT_STREQ("abc", bytes);
        EXPECT_EQ('#', bytes[4]);
    }
    // Three bytes for the euro sign, two for the accented letter and one for the NUL.
    EXPECT_EQ(6, WideCharToMultiByte(CP_UTF8, 0, u"\u20AC\u00E9", -1, nullptr, 0, nullptr, nullptr));
    // A surrogate pair and the NUL make three units.
    EXPECT_EQ(3, MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", -1, nullptr, 0));
}

TEST(HostTextConvert, ShortBufferFailsWithoutWritingPastIt) {
    WCHAR wide[8];
    wmemset(wide, u'#', 8);
    SetLastError(kSentinelError);
    // Seven units are needed with the NUL and only three are offered. The buffer is really eight
    // long, so a write past the stated size can be seen at index 3.
    EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, wide, 3));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(u'#', wide[3]);

    // A surrogate pair is not split across the end of the buffer.
    wmemset(wide, u'#', 8);
    // The letter takes one unit and leaves one, too few for the pair. Index 1 must stay as filled,
    // with no lone half in it.
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "a\xF0\x9F\x98\x80", 5, wide, 2));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(u'#', wide[1]);

    char bytes[8];
    std::memset(bytes, '#', 8);
    SetLastError(kSentinelError);
    // The text needs 1 + 3 bytes but has 3. Byte 1 shows that no part of the euro sign was
    // written, byte 3 that the stated size was respected.
    EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, u"a\u20AC", 2, bytes, 3, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ('#', bytes[1]);
    EXPECT_EQ('#', bytes[3]);
}

TEST(HostTextConvert, InvalidArguments) {
    WCHAR wide[4];
    char bytes[4];
    BOOL used;
    // Keeps the last error next to the result it belongs to, since the next row's call may replace
    // it.
    struct Outcome {
        int result;
        DWORD error;
    };
    // Braced lists evaluate in order, so each row reads its own last error.
    auto Run = [](int result) { return Outcome{result, GetLastError()}; };
    struct Case {
        const char* name;
        Outcome got;
        DWORD error;
    };
    // All calls run while this table is built. The conversion is Run's argument, so it has
    // finished before Run reads the last error.
    const Case cases[] = {
        {"empty source", Run(MultiByteToWideChar(CP_ACP, 0, "a", 0, wide, 4)), ERROR_INVALID_PARAMETER},
        {"null source", Run(MultiByteToWideChar(CP_ACP, 0, nullptr, 1, wide, 4)), ERROR_INVALID_PARAMETER},
        {"negative length", Run(MultiByteToWideChar(CP_ACP, 0, "a", -2, wide, 4)), ERROR_INVALID_PARAMETER},
        {"null output with room", Run(MultiByteToWideChar(CP_ACP, 0, "a", 1, nullptr, 4)), ERROR_INVALID_PARAMETER},
        {"unknown code page", Run(MultiByteToWideChar(437, 0, "a", 1, wide, 4)), ERROR_INVALID_PARAMETER},
        {"UTF-8 with a 1252 flag", Run(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 4)),
         ERROR_INVALID_FLAGS},
        {"composite and precomposed", Run(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, wide, 4)),
         ERROR_INVALID_FLAGS},
        {"wide: empty source", Run(WideCharToMultiByte(CP_ACP, 0, u"a", 0, bytes, 4, nullptr, nullptr)),
         ERROR_INVALID_PARAMETER},
        {"wide: null source", Run(WideCharToMultiByte(CP_ACP, 0, nullptr, 1, bytes, 4, nullptr, nullptr)),
         ERROR_INVALID_PARAMETER},
        {"wide: UTF-8 with default-char output",
         Run(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 4, nullptr, &used)), ERROR_INVALID_PARAMETER},
        {"wide: UTF-8 with WC_NO_BEST_FIT_CHARS",
         Run(WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, u"a", 1, bytes, 4, nullptr, nullptr)),
         ERROR_INVALID_FLAGS},
        {"wide: WC_ERR_INVALID_CHARS with 1252",
         Run(WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, u"a", 1, bytes, 4, nullptr, nullptr)),
         ERROR_INVALID_FLAGS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(0, c.got.result);
        EXPECT_EQ(c.error, c.got.error);
    }
}

TEST(HostTextConvert, CodePageQueries) {
    EXPECT_EQ(1252u, GetACP());
    EXPECT_TRUE(IsValidCodePage(1252));
    EXPECT_TRUE(IsValidCodePage(CP_UTF8));
    EXPECT_FALSE(IsValidCodePage(932));
    // 1252 has one byte per character, so no byte can lead a pair.
    EXPECT_FALSE(IsDBCSLeadByte(0x81));
}

TEST(HostTextCrt, MbstowcsUses1252WhateverTheLocale) {
    WCHAR out[8];
    wmemset(out, u'#', 8);
    // The count leaves out the terminator, which is still written because there is room; the
    // string built below relies on it.
    EXPECT_EQ(3u, mbstowcs(out, "\x80\xE9z", 8));
    EXPECT_EQ(u"\u20AC\u00E9z", std::u16string(out));

    // count reached: no terminator.
    wmemset(out, u'#', 8);
    EXPECT_EQ(2u, mbstowcs(out, "abc", 2));
    EXPECT_EQ(u'#', out[2]);

    // A null destination measures.
    EXPECT_EQ(5u, mbstowcs(nullptr, "hello", 0));
    // A bare nullptr and a typed null pointer must both compile and pick the 16-bit form.
    EXPECT_EQ(5u, mbstowcs(static_cast<WCHAR*>(nullptr), "hello", 0));
}

TEST(HostTextCrt, WcstombsRefusesUnitsOutside1252) {
    char out[8];
    std::memset(out, '#', 8);
    EXPECT_EQ(3u, wcstombs(out, u"\u20ACab", 8));
    // The literal is split because a hex escape takes in all hex digits that follow: in one piece,
    // a and b would become part of the number.
    EXPECT_STREQ(
        "\x80"
        "ab",
        out);

    std::memset(out, '#', 8);
    EXPECT_EQ(1u, wcstombs(out, u"\u00E9", 1));  // one unit, one byte, no room for the NUL
    // A full buffer is a success without a terminator, so this result must not be read as a
    // string.
    EXPECT_EQ('\xE9', out[0]);
    EXPECT_EQ('#', out[1]);

    // Cleared first, because a successful call need not reset errno and an old value could pass
    // for this one.
    errno = 0;
    EXPECT_EQ(static_cast<size_t>(-1), wcstombs(out, u"\u0100", 1));
    EXPECT_EQ(EILSEQ, errno);
    // Measuring also checks the units: the second one has no place in 1252, so the query fails
    // although nothing would be written.
    EXPECT_EQ(static_cast<size_t>(-1), wcstombs(nullptr, u"a\u4E2D", 0));
    EXPECT_EQ(4u, wcstombs(nullptr, u"abcd", 0));
}

}  // namespace
