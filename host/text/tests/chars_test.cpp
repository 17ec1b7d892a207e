// Character classes and case mapping, and that the WCHAR forms coexist with
// the host's own <cwchar>/<cwctype> declarations.
#include <cwchar>
#include <cwctype>
#include <cstdlib>
#include <windows.h>

#include <gtest/gtest.h>

#include <type_traits>

namespace {

struct ClassRow {
    char16_t c;
    bool upper, lower, digit, xdigit, space, punct, cntrl, alpha, print;
};

TEST(HostTextChars, ClassTable) {
    constexpr ClassRow kRows[] = {
        // c       upper  lower  digit  xdigit space  punct  cntrl  alpha  print
        {u'A', true, false, false, true, false, false, false, true, true},
        {u'g', false, true, false, false, false, false, false, true, true},
        {u'7', false, false, true, true, false, false, false, false, true},
        {u'f', false, true, false, true, false, false, false, true, true},
        {u' ', false, false, false, false, true, false, false, false, true},
        {u'\t', false, false, false, false, true, false, true, false, false},
        {u'\n', false, false, false, false, true, false, true, false, false},
        {u'\0', false, false, false, false, false, false, true, false, false},
        {u'\x7F', false, false, false, false, false, false, true, false, false},
        {u'_', false, false, false, false, false, true, false, false, true},
        {u'~', false, false, false, false, false, true, false, false, true},
        {0x00A0, false, false, false, false, true, false, false, false, true},  // no-break space
        {0x00C9, true, false, false, false, false, false, false, true, true},   // E acute
        {0x00E9, false, true, false, false, false, false, false, true, true},   // e acute
        {0x00DF, false, true, false, false, false, false, false, true, true},   // sharp s
        {0x00D7, false, false, false, false, false, true, false, false, true},  // multiplication sign
        {0x0085, false, false, false, false, true, false, true, false, false},  // next line
        {0x0416, true, false, false, false, false, false, false, true, true},   // Cyrillic ZHE
        {0x03C9, false, true, false, false, false, false, false, true, true},   // Greek omega
        {0x20AC, false, false, false, false, false, true, false, false, true},  // euro sign
        {0x3000, false, false, false, false, true, false, false, false, true},  // ideographic space
        {0x4E2D, false, false, false, false, false, false, false, true, true},  // CJK
    };
    for (const ClassRow& r : kRows) {
        SCOPED_TRACE(static_cast<unsigned>(r.c));
        EXPECT_EQ(r.upper, iswupper(r.c) != 0);
        EXPECT_EQ(r.lower, iswlower(r.c) != 0);
        EXPECT_EQ(r.digit, iswdigit(r.c) != 0);
        EXPECT_EQ(r.xdigit, iswxdigit(r.c) != 0);
        EXPECT_EQ(r.space, iswspace(r.c) != 0);
        EXPECT_EQ(r.punct, iswpunct(r.c) != 0);
        EXPECT_EQ(r.cntrl, iswcntrl(r.c) != 0);
        EXPECT_EQ(r.alpha, iswalpha(r.c) != 0);
        EXPECT_EQ(r.alpha || r.digit, iswalnum(r.c) != 0);
        EXPECT_EQ(r.print, iswprint(r.c) != 0);
    }
}

TEST(HostTextChars, CasePairs) {
    constexpr char16_t kPairs[][2] = {
        {u'A', u'a'},     {u'Z', u'z'},     {0x00C0, 0x00E0}, {0x00DE, 0x00FE}, {0x0178, 0x00FF},
        {0x0100, 0x0101}, {0x0141, 0x0142}, {0x017D, 0x017E}, {0x0152, 0x0153}, {0x0391, 0x03B1},
        {0x03A3, 0x03C3}, {0x0386, 0x03AC}, {0x0401, 0x0451}, {0x0410, 0x0430}, {0x042F, 0x044F},
    };
    for (const auto& p : kPairs) {
        SCOPED_TRACE(static_cast<unsigned>(p[0]));
        EXPECT_EQ(p[1], towlower(p[0]));
        EXPECT_EQ(p[0], towupper(p[1]));
    }
    // Every Latin-1 letter with a partner maps back.
    for (char16_t c = 0xC0; c <= 0xFE; ++c) {
        if (c == 0xD7 || c == 0xF7 || c == 0xDF) continue;
        EXPECT_EQ(c, c < 0xE0 ? towupper(towlower(c)) : towlower(towupper(c))) << static_cast<unsigned>(c);
    }
    // No partner: unchanged.
    for (char16_t c : {u'1', u'_', char16_t{0x00D7}, char16_t{0x00DF}, char16_t{0x20AC}}) {
        EXPECT_EQ(c, towlower(c));
        EXPECT_EQ(c, towupper(c));
    }
    EXPECT_EQ(char16_t{0x03A3}, towupper(char16_t{0x03C2}));  // final sigma
}

TEST(HostTextChars, CallsResolveBesideTheHostHeaders) {
    // <cwchar>, <cwctype> and <windows.h> are all included above; each call
    // below must compile and pick the 16-bit form.
    const WCHAR wide = u'\u00C9';
    const int asInt = 0xC9;
    const char narrow = 'Q';
    const BYTE byte = 0xC9;
    static_assert(std::is_same_v<decltype(towlower(wide)), WCHAR>);
    static_assert(std::is_same_v<decltype(towlower(asInt)), WCHAR>);
    EXPECT_EQ(u'\u00E9', towlower(wide));
    EXPECT_EQ(u'\u00E9', towlower(asInt));
    EXPECT_EQ(u'\u00E9', towlower(byte));
    EXPECT_EQ(u'q', towlower(narrow));
    EXPECT_TRUE(iswalpha(wide));
    EXPECT_TRUE(iswdigit('5'));
    // The host's own 32-bit forms stay reachable through the std namespace.
    EXPECT_EQ(static_cast<std::wint_t>(L'a'), std::towlower(static_cast<std::wint_t>(L'A')));
    EXPECT_EQ(3u, std::wcslen(L"abc"));
    EXPECT_EQ(3u, wcslen(u"abc"));
}

}  // namespace
