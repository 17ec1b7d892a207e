// The UTF-8 codec: the answers and buffer rules of both directions, every
// unit of the Basic Multilingual Plane through a round trip (checked against
// the platform's own converter), and bad sequences.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "obex_utf8.h"

namespace {

// Measures first, then writes into a buffer of exactly that size. The 0xAA filler makes the check
// on the last byte prove that the call itself wrote the NUL, which is then dropped. The text must
// hold no NUL of its own, since only c_str() is passed and the encoder would stop there.
std::string Encode(const std::u16string& text) {
    int needed = UnicodeToUtf8(nullptr, 0, text.c_str());
    std::string out(static_cast<size_t>(needed), '\xAA');
    EXPECT_EQ(UnicodeToUtf8(out.data(), needed, text.c_str()), needed);
    EXPECT_EQ(out.back(), '\0');
    out.pop_back();
    return out;
}

TEST(ObexUtf8, EncoderAnswersAndBufferRules) {
    EXPECT_EQ(UnicodeToUtf8(nullptr, 0, u"abc"), 4);
    char small[3] = {'x', 'x', 'x'};
    // With 3 bytes, a and b take offsets 0 and 1, and c would need the last byte, which is kept
    // for the NUL. The answer stays 4, so a caller can tell that 3 was too small.
    EXPECT_EQ(UnicodeToUtf8(small, 3, u"abc"), 4);
    EXPECT_EQ(std::string(small, 3), std::string("ab\0", 3));
    // A character that does not fit is left out whole; the rest stays zero.
    char room[6];
    memset(room, 0x55, sizeof room);
    // The euro sign needs 3 bytes after a, and 1 + 3 is not below 4, so it is dropped. The b
    // behind it must not slip into the gap. Bytes 4 and 5 keep 0x55 because they lie beyond the
    // size.
    EXPECT_EQ(UnicodeToUtf8(room, 4, u"a\u20acb"), 6);
    EXPECT_EQ(std::string(room, 6), std::string("a\0\0\0\x55\x55", 6));
    // One byte more and 1 + 3 < 5 holds, so the euro sign fits with the NUL behind it.
    EXPECT_EQ(UnicodeToUtf8(room, 5, u"a\u20acb"), 6);
    EXPECT_EQ(std::string(room, 5), std::string("a\xE2\x82\xAC\0", 5));
    EXPECT_EQ(UnicodeToUtf8(room, 0, u""), 1);
    EXPECT_EQ(UnicodeToUtf8(nullptr, 0, nullptr), 1);
    EXPECT_EQ(Encode(u"\u00c4.txt"), "\xC3\x84.txt");
    EXPECT_EQ(Encode(u"\U0001F600"), "\xED\xA0\xBD\xED\xB8\x80") << "each surrogate unit on its own";
}

TEST(ObexUtf8, DecoderAnswersAndTerminator) {
    struct Case {
        const char* what;
        std::string bytes;
        int count;
        int capacity;
        std::u16string units;
        int answer;
        bool terminated;
    };
    // Some literals are split after a hex escape because a following b, c or d would be read as
    // one more hex digit.
    const Case cases[] = {
        {"fills the capacity: no terminator", "abcd", 0, 4, u"abcd", 4, false},
        {"room for the terminator", "ab", 0, 4, u"ab", 3, true},
        {"one unit short of room: no terminator", "ab", 0, 3, u"ab", 2, false},
        {"capacity cuts the text", "abcdef", 0, 3, u"abc", 3, false},
        {"count stops before the end", "abcdef", 3, 10, u"abc", 4, true},
        {"NUL byte ends within the count", std::string("ab\0cd", 5), 5, 10, u"ab", 3, true},
        {"three-byte sequence", "\xE2\x82\xAC", 0, 4, u"\u20ac", 2, true},
        {"two-byte sequence", "\xC3\x84", 0, 4, u"\u00c4", 2, true},
        {"four-byte lead stops at once", "\xF0\x9F\x98\x80", 0, 8, u"", 1, true},
        {"stray continuation keeps the units before",
         "ab\x80"
         "cd",
         0, 8, u"ab", 3, true},
        {"bad second byte", "a\xC3(b", 0, 8, u"a", 2, true},
        {"bad third byte", "a\xE2\x82(b", 0, 8, u"a", 2, true},
        {"sequence cut by the end", "a\xE2\x82", 0, 8, u"a", 2, true},
        {"sequence cut by the count", "ab\xE2\x82\xAC", 4, 8, u"ab", 3, true},
        {"lead bytes F8 and FF",
         "a\xF8"
         "b\xFF",
         0, 8, u"a", 2, true},
        {"capacity 0", "abc", 0, 0, u"", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<WCHAR> out(static_cast<size_t>(c.capacity) + 1, 0x5A5A);
        EXPECT_EQ(Utf8ToUnicode(out.data(), c.capacity, c.bytes.data(), c.count), c.answer);
        EXPECT_EQ(std::u16string(out.data(), c.units.size()), c.units);
        // The sentinel tells a written NUL from an untouched unit. When the text fills the
        // capacity, this index is the spare unit at the end, so it still lies inside the vector.
        EXPECT_EQ(out[c.units.size()], c.terminated ? 0 : 0x5A5A);
        EXPECT_EQ(out[static_cast<size_t>(c.capacity)], 0x5A5A) << "nothing beyond the capacity";
    }
    WCHAR out[4];
    EXPECT_EQ(Utf8ToUnicode(nullptr, 4, "a", 0), 0);
    EXPECT_EQ(Utf8ToUnicode(out, 4, nullptr, 0), 0);
}

TEST(ObexUtf8, EveryUnitOfThePlaneEncodesAsThePlatformDoesAndComesBack) {
    // Zero is left out because it ends a text. The counter is wider than 16 bits, so it can pass
    // 0xFFFF and end the loop.
    for (unsigned u = 1; u <= 0xFFFF; ++u) {
        const std::u16string text(1, static_cast<char16_t>(u));
        const std::string bytes = Encode(text);
        if (u < 0xD800 || u > 0xDFFF) {
            char expected[4] = {};
            int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), 1, expected, sizeof expected, nullptr, nullptr);
            ASSERT_EQ(bytes, std::string(expected, static_cast<size_t>(n))) << std::hex << u;
        } else {
            // The platform's converter replaces a lone surrogate instead of encoding it, so only
            // the length is compared here.
            ASSERT_EQ(bytes.size(), 3u) << std::hex << u;
        }
        WCHAR back[4] = {};
        ASSERT_EQ(Utf8ToUnicode(back, 4, bytes.data(), static_cast<int>(bytes.size())), 2) << std::hex << u;
        ASSERT_EQ(back[0], u);
        ASSERT_EQ(back[1], 0);
    }
}

TEST(ObexUtf8, WholePlaneInOneTextRoundTrips) {
    std::u16string text;
    for (unsigned u = 1; u <= 0xFFFF; ++u) text += static_cast<char16_t>(u);
    const std::string bytes = Encode(text);
    std::vector<WCHAR> back(text.size() + 1);
    // One unit more than the text: units + 1 is not below the capacity, so
    // no terminator follows.
    EXPECT_EQ(Utf8ToUnicode(back.data(), static_cast<int>(back.size()), bytes.data(), 0),
              static_cast<int>(text.size()));
    EXPECT_EQ(std::u16string(back.data(), text.size()), text);
    // With two units more than the text, 65,535 + 1 is below 65,537, so the NUL is written and
    // counted: the answer is 65,536.
    std::vector<WCHAR> roomy(text.size() + 2);
    EXPECT_EQ(Utf8ToUnicode(roomy.data(), static_cast<int>(roomy.size()), bytes.data(), 0),
              static_cast<int>(text.size()) + 1);
    EXPECT_EQ(roomy[text.size()], 0);
}

}  // namespace
