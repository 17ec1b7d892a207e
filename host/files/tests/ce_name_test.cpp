/*
 * Tests the rules for file names: case folding, wildcard matching, strict conversion between
 * UTF-16 and UTF-8, validity and sort order. The tests are independent of each other and pass
 * literal strings to free functions, so they need no device folders.
 */
#include "files/ce_name.h"

#include <gtest/gtest.h>

namespace host::files {
namespace {

TEST(HostFilesNames, FoldsLettersOfCommonScripts) {
    // No single offset covers these: U+0430 folds down by 0x20, U+0451 by 0x50 and U+0101 by 1,
    // while U+00FF goes up to U+0178. The upper letters must come back unchanged, so folding twice
    // equals folding once.
    const std::pair<char16_t, char16_t> pairs[] = {
        {u'a', u'A'},           {u'z', u'Z'},           {u'\u00E4', u'\u00C4'}, {u'\u00FF', u'\u0178'},
        {u'\u0101', u'\u0100'}, {u'\u013A', u'\u0139'}, {u'\u017E', u'\u017D'}, {u'\u03B1', u'\u0391'},
        {u'\u0430', u'\u0410'}, {u'\u0451', u'\u0401'}, {u'\u0461', u'\u0460'},
    };
    for (auto [lower, upper] : pairs) {
        SCOPED_TRACE(testing::Message() << std::hex << static_cast<int>(lower));
        EXPECT_EQ(FoldCase(lower), upper);
        EXPECT_EQ(FoldCase(upper), upper);
    }
    // U+00F7 lies 0x20 above U+00D7, like the letters around it, but both are signs and must not
    // fold together.
    for (char16_t same : {u'1', u'_', u'\u00DF', u'\u00F7', u'\u4E2D'}) EXPECT_EQ(FoldCase(same), same);
}

TEST(HostFilesNames, MatchesPatterns) {
    struct Case {
        const char16_t* pattern;
        const char16_t* name;
        bool matches;
    };
    // A trailing .* also matches a name without a dot, so name.* takes NAME but not names, where
    // another letter follows. A question mark consumes exactly one character; a star may consume
    // none.
    const Case cases[] = {
        {u"*", u"anything", true},
        {u"*.*", u"noext", true},
        {u"*.*", u"a.b.c", true},
        {u"*.vcf", u"B.VCF", true},
        {u"*.vcf", u"b.vcfx", false},
        {u"a?c.txt", u"abc.txt", true},
        {u"a?c.txt", u"ac.txt", false},
        {u"a?c.txt", u"abbc.txt", false},
        {u"*a*b*", u"xxaxxbxx", true},
        {u"*a*b", u"xxaxxbxx", false},
        {u"name.*", u"NAME", true},
        {u"name.*", u"names", false},
        {u"", u"a", false},
        {u"?", u"", false},
        {u"**", u"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches);
    }
}

TEST(HostFilesNames, ConvertsStrictlyBetweenUtf16AndUtf8) {
    EXPECT_EQ(Utf16ToUtf8(u"A\u00C4\u20AC\U0001F600"), std::string("A\xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80"));
    EXPECT_FALSE(Utf16ToUtf8(u"a\xD800").has_value());
    EXPECT_FALSE(Utf16ToUtf8(u"\xDC00z").has_value());
    EXPECT_EQ(Utf8ToUtf16("A\xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80"), std::u16string(u"A\u00C4\u20AC\U0001F600"));
    const char* invalid[] = {
        "\xC3",              // cut short
        "\xC0\x80",          // overlong
        "\xED\xA0\x80",      // an encoded surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xFF",
        "a\x80",
    };
    for (const char* text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Utf8ToUtf16(text).has_value());
    }
}

TEST(HostFilesNames, ValidNamesAndOrder) {
    EXPECT_TRUE(IsValidName(u"Bluetooth Shared Folder"));
    EXPECT_TRUE(IsValidName(u"$temp.lst"));
    for (const char16_t* bad : {u"", u".", u"..", u"a\\b", u"a/b", u"a:b", u"a*", u"a?", u"a\"b", u"a\x1F"}) {
        EXPECT_FALSE(IsValidName(bad));
    }
    EXPECT_FALSE(IsValidName(std::u16string(256, u'a')));
    // Plain unit order would put B (0x42) before a (0x61); case is folded first, and a name
    // precedes a longer one that begins with it.
    EXPECT_TRUE(NameLess(u"a.txt", u"B.txt"));
    EXPECT_TRUE(NameLess(u"A", u"a"));  // equal ignoring case: by units, so the order is total
    EXPECT_FALSE(NameLess(u"a", u"A"));
    EXPECT_TRUE(NameLess(u"ab", u"ABC"));
}

}  // namespace
}  // namespace host::files
