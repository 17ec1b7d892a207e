// Conformance of the formatters: every directive as a table row, and the
// bounds and return values of each entry point.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "text_test_util.h"

namespace {

using hosttext_test::Show;

// Formats into a buffer large enough for every row.
std::u16string F(const WCHAR* fmt, ...) {
    WCHAR buf[512];
    va_list args;
    va_start(args, fmt);
    const int n = _vsnwprintf(buf, 512, fmt, args);
    va_end(args);
    return n < 0 ? u"<cut>" : std::u16string(buf, static_cast<size_t>(n));
}

struct Row {
    const char16_t* expected;
    std::u16string actual;
};

TEST(HostTextFormat, EveryDirective) {
    static const char kNarrow[] = "narrow\xE9\x80";
    const Row rows[] = {
        {u"plain text", F(u"plain text")},
        {u"100%", F(u"100%%")},
        // Text: %s is wide in a wide format; %hs and %S narrow (code page 1252); %ls and %ws wide.
        {u"wide", F(u"%s", u"wide")},
        {u"wide", F(u"%ls", u"wide")},
        {u"wide", F(u"%ws", u"wide")},
        {u"narrow\u00E9\u20AC", F(u"%hs", kNarrow)},
        {u"narrow\u00E9\u20AC", F(u"%S", kNarrow)},
        {u"wide", F(u"%lS", u"wide")},
        {u"(null)", F(u"%s", static_cast<const WCHAR*>(nullptr))},
        {u"(null)", F(u"%hs", static_cast<const char*>(nullptr))},
        {u"abc      |", F(u"%-9s|", u"abc")},
        {u"      abc|", F(u"%9s|", u"abc")},
        {u"ab", F(u"%.2s", u"abcdef")},
        {u"abc", F(u"%.*s", 3, u"abcdef")},
        {u"   ab", F(u"%*.*s", 5, 2, u"abcdef")},
        {u"ab   |", F(u"%*s|", -5, u"ab")},
        // Characters: %c wide, %hc and %C narrow, %lc and %wc wide.
        {u"x", F(u"%c", u'x')},
        {u"\u20AC", F(u"%c", u'\u20AC')},
        {u"\u20AC", F(u"%C", 0x80)},
        {u"\u00E9", F(u"%hc", 0xE9)},
        {u"\u0416", F(u"%lc", u'\u0416')},
        {u"\u0416", F(u"%wc", u'\u0416')},
        {u"  x", F(u"%3c", u'x')},
        {u"'%c'", F(u"'%%c'")},
        // Signed integers.
        {u"42", F(u"%d", 42)},
        {u"-42", F(u"%i", -42)},
        {u"-2147483648", F(u"%d", INT_MIN)},
        {u"+7", F(u"%+d", 7)},
        {u" 7", F(u"% d", 7)},
        {u"       -42", F(u"%10d", -42)},
        {u"-42       |", F(u"%-10d|", -42)},
        {u"-000000042", F(u"%010d", -42)},
        {u"      123", F(u"%9d", 123)},
        {u"   00042", F(u"%8.5d", 42)},
        {u"", F(u"%.0d", 0)},
        {u"5:07", F(u"%d:%02d", 5, 7)},
        {u"-1", F(u"%hd", 0xFFFF)},
        {u"-1", F(u"%hhd", 0xFF)},
        // %ld and %lu are 32-bit, as the platform's LONG and DWORD.
        {u"-2147483648", F(u"%ld", static_cast<LONG>(INT32_MIN))},
        {u"4294967295", F(u"%lu", static_cast<DWORD>(0xFFFFFFFF))},
        {u"ffffffff", F(u"%lx", static_cast<DWORD>(0xFFFFFFFF))},
        {u"-9223372036854775808", F(u"%I64d", INT64_MIN)},
        {u"18446744073709551615", F(u"%I64u", UINT64_MAX)},
        {u"-9223372036854775807", F(u"%lld", -INT64_MAX)},
        {u"123456789012", F(u"%llu", 123456789012ULL)},
        {u"7fffffff", F(u"%I32x", 0x7FFFFFFF)},
        {u"18446744073709551615", F(u"%Iu", SIZE_MAX)},
        {u"18446744073709551615", F(u"%zu", SIZE_MAX)},
        // Unsigned, octal, hexadecimal.
        {u"4294967295", F(u"%u", 0xFFFFFFFFu)},
        {u"17", F(u"%o", 15)},
        {u"017", F(u"%#o", 15)},
        {u"0", F(u"%#o", 0)},
        {u"beef", F(u"%x", 0xBEEF)},
        {u"BEEF", F(u"%X", 0xBEEF)},
        {u"0a", F(u"%02x", 10)},
        {u"0A:0B", F(u"%02X:%02X", 10, 11)},
        {u"0xbeef", F(u"%#x", 0xBEEF)},
        {u"0XBEEF", F(u"%#X", 0xBEEF)},
        {u"0", F(u"%#x", 0)},
        {u"0x00ff", F(u"%#06x", 0xFF)},
        {u"  ff", F(u"%4x", 0xFF)},
        {u"ffff", F(u"%hx", 0x1FFFF)},
        // Pointers: upper-case hex, all digits.
        {u"000000000012ABCD", F(u"%p", reinterpret_cast<void*>(0x12ABCD))},
        {u"0000000000000000", F(u"%p", nullptr)},
        // Floating point.
        {u"3.141593", F(u"%f", 3.14159265)},
        {u"3.14", F(u"%.2f", 3.14159)},
        {u"  3.1", F(u"%5.1f", 3.14159)},
        {u"-003.1", F(u"%06.1f", -3.14159)},
        {u"1.500000e+02", F(u"%e", 150.0)},
        {u"1.5E+02", F(u"%.1E", 150.0)},
        {u"0.0001", F(u"%g", 0.0001)},
        {u"1e+10", F(u"%g", 1e10)},
        {u"+1", F(u"%+.0f", 1.0)},
        {u"  inf", F(u"%05f", std::numeric_limits<double>::infinity())},
        {u"0x1p+0", F(u"%a", 1.0)},
        {u"0x0001p+0", F(u"%09a", 1.0)},
        // %n stores nothing; an unknown type shows itself; a lone % at the end shows nothing.
        {u"ab", F(u"a%nb", static_cast<int*>(nullptr))},
        {u"y", F(u"%y")},
        {u"end", F(u"end%")},
        // Several arguments of mixed widths keep their order.
        {u"1 2 3 four 5", F(u"%d %I64d %lu %s %hd", 1, int64_t{2}, DWORD{3}, u"four", 5)},
        {u"\\Windows\\name.vcf", F(u"\\Windows\\%s.vcf", u"name")},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + ": " + Show(rows[i].expected));
        EXPECT_EQ(std::u16string(rows[i].expected), rows[i].actual);
    }
}

TEST(HostTextFormat, NWritten) {
    // %n must not store through its argument even when given a real pointer.
    int stored = 99;
    EXPECT_EQ(u"ab", F(u"a%nb", &stored));
    EXPECT_EQ(99, stored);
}

// Fills a buffer with a sentinel so a test can see what a call touched.
struct Guarded {
    explicit Guarded(size_t n) : units(n, u'#') {}
    WCHAR* data() { return units.data(); }
    std::u16string Text() const { return std::u16string(units.data()); }
    std::vector<WCHAR> units;
};

TEST(HostTextFormat, WsprintfWritesAtMost1024UnitsWithTheTerminator) {
    const std::u16string longText(2000, u'a');
    Guarded out(2048);
    WCHAR* p = out.data();
    EXPECT_EQ(1023, wsprintfW(p, u"%s", longText.c_str()));
    EXPECT_EQ(u'\0', out.units[1023]);
    EXPECT_EQ(u'#', out.units[1024]);
    EXPECT_EQ(std::u16string(1023, u'a'), out.Text());

    EXPECT_EQ(5, wsprintf(p, TEXT("%d:%02d"), 12, 5));
    EXPECT_EQ(u"12:05", out.Text());
}

TEST(HostTextFormat, WsprintfIntoAnArrayStaysInsideIt) {
    struct {
        WCHAR text[8];
        WCHAR after[4];
    } record;
    wmemset(record.after, u'#', 4);
    EXPECT_EQ(7, wsprintf(record.text, TEXT("%s"), TEXT("0123456789")));
    EXPECT_EQ(u"0123456", std::u16string(record.text));
    EXPECT_EQ(u'#', record.after[0]);
    // A one-element array is a variable-length tail, not a size.
    static_assert(hosttext::ArrayRoom<1>(1024) == 1024);
    static_assert(hosttext::ArrayRoom<8>(1024) == 8);
    static_assert(hosttext::ArrayRoom<4096>(1024) == 1024);
}

struct SnCase {
    const char* name;
    size_t count;
    const char16_t* text;
    int result;
    const char16_t* written;  // the units before the first sentinel
};

TEST(HostTextFormat, SnwprintfHasMicrosoftSemantics) {
    // Fits: terminated. Exactly count units: written, no terminator, the
    // length returned. Longer: count units, no terminator, -1.
    constexpr SnCase kCases[] = {
        {"fits", 8, u"abc", 3, u"abc"},
        {"fits exactly with the terminator", 4, u"abc", 3, u"abc"},
        {"no room for the terminator", 3, u"abc", 3, u"abc#"},
        {"cut", 2, u"abc", -1, u"ab#"},
        {"count 0", 0, u"abc", -1, u"#"},
    };
    for (const SnCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Guarded out(16);
        out.units[15] = 0;
        EXPECT_EQ(c.result, _snwprintf(out.data(), c.count, u"%s", c.text));
        const std::u16string expected(c.written);
        EXPECT_EQ(expected, std::u16string(out.data(), expected.size()));
        if (c.result >= 0 && static_cast<size_t>(c.result) < c.count) {
            EXPECT_EQ(u'\0', out.units[3]);
        }
    }
    // A null buffer with count 0 measures.
    EXPECT_EQ(6, _snwprintf(nullptr, 0, u"%d", 123456));
    EXPECT_EQ(6, _scwprintf(u"%d", 123456));
}

TEST(HostTextFormat, SwprintfWithCountAlwaysTerminates) {
    Guarded out(16);
    EXPECT_EQ(3, swprintf(out.data(), 4, u"%x", 0xABC));
    EXPECT_EQ(u"abc", out.Text());

    Guarded cut(16);
    EXPECT_EQ(-1, swprintf(cut.data(), 4, u"%s", u"abcdef"));
    EXPECT_EQ(u"abc", cut.Text());
    EXPECT_EQ(u'#', cut.units[4]);

    Guarded none(4);
    EXPECT_EQ(-1, swprintf(none.data(), 0, u"%s", u"a"));
    EXPECT_EQ(u'#', none.units[0]);
}

TEST(HostTextFormat, SwprintfWithoutCountIsBoundedByTheArray) {
    WCHAR small[6];
    EXPECT_EQ(4, swprintf(small, TEXT("%x"), 0xBEEF));
    EXPECT_EQ(u"beef", std::u16string(small));
    EXPECT_EQ(-1, swprintf(small, TEXT("%s"), TEXT("0123456789")));
    EXPECT_EQ(u"01234", std::u16string(small));

    Guarded big(2048);
    WCHAR* p = big.data();
    const std::u16string longText(1500, u'z');
    EXPECT_EQ(-1, swprintf(p, TEXT("%s"), longText.c_str()));
    EXPECT_EQ(1023u, big.Text().size());
    EXPECT_EQ(u'#', big.units[1024]);
}

// The way a string class formats into its own 1024-unit buffer.
int FormatInto(WCHAR* buffer, const WCHAR* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = vswprintf(buffer, fmt, args);
    va_end(args);
    return n;
}

int FormatIntoCounted(WCHAR* buffer, size_t count, const WCHAR* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = vswprintf(buffer, count, fmt, args);
    va_end(args);
    return n;
}

TEST(HostTextFormat, VswprintfForms) {
    Guarded out(2048);
    EXPECT_EQ(13, FormatInto(out.data(), u"%s has %d", u"Dev", 12345));
    EXPECT_EQ(u"Dev has 12345", out.Text());
    const std::u16string longText(3000, u'q');
    EXPECT_EQ(-1, FormatInto(out.data(), u"%s", longText.c_str()));
    EXPECT_EQ(1023u, out.Text().size());

    Guarded small(8);
    EXPECT_EQ(-1, FormatIntoCounted(small.data(), 4, u"%d", 12345));
    EXPECT_EQ(u"123", small.Text());
    EXPECT_EQ(u'#', small.units[4]);
}

TEST(HostTextFormat, WvsprintfMatchesWsprintf) {
    auto viaList = [](WCHAR* buf, const WCHAR* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        const int n = wvsprintfW(buf, fmt, args);
        va_end(args);
        return n;
    };
    WCHAR buf[64];
    EXPECT_EQ(7, viaList(buf, u"%s-%04d", u"id", 77));
    EXPECT_EQ(u"id-0077", std::u16string(buf));
}

}  // namespace
