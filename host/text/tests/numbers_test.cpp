// Number conversions: parsing with bases and saturation, and the radix
// writers.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "text_test_util.h"

namespace {

// The range flag tells a true limit from a saturated one: 2147483647 and 2147483648 both return
// INT32_MAX, but only the second sets ERANGE.
struct ParseCase {
    const char16_t* text;
    int base;
    LONG value;
    size_t end;  // units consumed
    bool range;  // errno ERANGE
};

TEST(HostTextNumbers, Wcstol) {
    // Base 0 reads the base from the prefix, so 017 is octal: 1 * 8 + 7 = 15. Leading blanks and
    // the sign count as consumed, which makes the end 5 for two blanks and -17. An overflowing
    // number is still consumed to its last digit.
    constexpr ParseCase kCases[] = {
        {u"42", 10, 42, 2, false},
        {u"  -17xyz", 10, -17, 5, false},
        {u"+8", 10, 8, 2, false},
        {u"\t\n 9", 10, 9, 4, false},
        {u"0x1F", 16, 31, 4, false},
        {u"0x1F", 0, 31, 4, false},
        {u"1F", 16, 31, 2, false},
        {u"017", 0, 15, 3, false},
        {u"0xZ", 16, 0, 1, false},  // the prefix needs a digit after it
        {u"z", 36, 35, 1, false},
        {u"abc", 10, 0, 0, false},  // no digits: nothing consumed
        {u"", 10, 0, 0, false},
        {u"-", 10, 0, 0, false},
        {u"2147483647", 10, INT32_MAX, 10, false},
        {u"2147483648", 10, INT32_MAX, 10, true},
        {u"-2147483648", 10, INT32_MIN, 11, false},
        {u"-2147483649", 10, INT32_MIN, 11, true},
        {u"99999999999999999999999", 10, INT32_MAX, 23, true},
    };
    for (const ParseCase& c : kCases) {
        SCOPED_TRACE(hosttext_test::Show(c.text));
        // A successful parse leaves errno alone, so without this reset an ERANGE from an earlier
        // row would leak into this one.
        errno = 0;
        WCHAR* end = nullptr;
        EXPECT_EQ(c.value, wcstol(c.text, &end, c.base));
        // An end of 0 means the pointer must come back equal to the start of the text, which is
        // how a caller detects that no number was found.
        EXPECT_EQ(c.text + c.end, end);
        EXPECT_EQ(c.range, errno == ERANGE);
    }
}

TEST(HostTextNumbers, UnsignedAndWide) {
    WCHAR* end;
    EXPECT_EQ(0xFFFFFFFFu, wcstoul(u"4294967295", &end, 10));
    errno = 0;
    EXPECT_EQ(0xFFFFFFFFu, wcstoul(u"4294967296", &end, 10));
    EXPECT_EQ(ERANGE, errno);
    EXPECT_EQ(0xFFFFFFFFu, wcstoul(u"-1", &end, 10));  // negated as the C library does
    // The end pointer is optional; null means the caller does not need it.
    EXPECT_EQ(0xDEADBEEFu, wcstoul(u"DeadBeef", nullptr, 16));
    EXPECT_EQ(INT64_MIN, _wcstoi64(u"-9223372036854775808", nullptr, 10));
    // One above the largest value, so the result stays at the limit and does not wrap to
    // INT64_MIN.
    EXPECT_EQ(INT64_MAX, _wcstoi64(u"9223372036854775808", nullptr, 10));
    EXPECT_EQ(UINT64_MAX, _wcstoui64(u"18446744073709551615", nullptr, 10));
    EXPECT_EQ(UINT64_MAX, _wcstoui64(u"18446744073709551616", nullptr, 10));
}

TEST(HostTextNumbers, AtoiFormsSaturate) {
    // These forms have no end pointer, so a result of 0 can mean a zero, a text without digits or
    // a null text.
    EXPECT_EQ(123, _wtoi(u"  123abc"));
    EXPECT_EQ(-5, _wtoi(u"-5"));
    EXPECT_EQ(0, _wtoi(u"x1"));
    EXPECT_EQ(INT_MAX, _wtoi(u"99999999999"));
    EXPECT_EQ(INT_MIN, _wtoi(u"-99999999999"));
    // LONG is 32 bits wide, so three thousand million saturates here but fits the 64-bit form
    // below.
    EXPECT_EQ(INT32_MAX, _wtol(u"3000000000"));
    EXPECT_EQ(int64_t{3000000000}, _wtoi64(u"3000000000"));
    EXPECT_EQ(0, _wtoi(nullptr));
}

TEST(HostTextNumbers, FloatingPoint) {
    WCHAR* end;
    const WCHAR* text = u" -2.5e3x";
    EXPECT_DOUBLE_EQ(-2500.0, wcstod(text, &end));
    // Seven units are consumed: the blank, the sign, 2, the point, 5, e and 3. Parsing stops at x.
    EXPECT_EQ(text + 7, end);
    EXPECT_DOUBLE_EQ(0.125, _wtof(u"0.125"));
    EXPECT_DOUBLE_EQ(0.0, wcstod(u"abc", &end));
    errno = 0;
    // Beyond the range of a double, which ends near 1.8e308, so the result is infinity with
    // ERANGE.
    EXPECT_TRUE(std::isinf(wcstod(u"1e999", &end)));
    EXPECT_EQ(ERANGE, errno);
}

// The two texts differ only when a negative value is written outside radix 10, where the width
// decides the number of digits: -1 in radix 16 has 8 or 16.
struct RadixCase {
    long long value;
    int radix;
    const char16_t* text32;  // _itow
    const char16_t* text64;  // _i64tow
};

TEST(HostTextNumbers, RadixWriters) {
    constexpr RadixCase kCases[] = {
        {0, 10, u"0", u"0"},
        {255, 16, u"ff", u"ff"},
        {-255, 10, u"-255", u"-255"},
        {-1, 16, u"ffffffff", u"ffffffffffffffff"},  // two's complement outside radix 10
        {5, 2, u"101", u"101"},
        {35, 36, u"z", u"z"},
        {INT_MIN, 10, u"-2147483648", u"-2147483648"},
    };
    for (const RadixCase& c : kCases) {
        SCOPED_TRACE(c.value);
        // Large enough for the longest text, 64 binary digits and the terminator.
        WCHAR buf[66];
        // The writers return the buffer itself, which lets the checks below wrap the call directly
        // in a string.
        EXPECT_EQ(buf, _itow(static_cast<int>(c.value), buf, c.radix));
        EXPECT_EQ(std::u16string(c.text32), std::u16string(buf));
        EXPECT_EQ(std::u16string(c.text32), std::u16string(_ltow(static_cast<LONG>(c.value), buf, c.radix)));
        EXPECT_EQ(std::u16string(c.text64), std::u16string(_i64tow(c.value, buf, c.radix)));
    }
    WCHAR buf[66];
    EXPECT_EQ(u"4294967295", std::u16string(_ultow(0xFFFFFFFFu, buf, 10)));
    EXPECT_EQ(u"18446744073709551615", std::u16string(_ui64tow(UINT64_MAX, buf, 10)));
    // This value has no positive counterpart in 64 bits, so a writer cannot simply negate it as a
    // signed number.
    EXPECT_EQ(u"-9223372036854775808", std::u16string(_i64tow(INT64_MIN, buf, 10)));
    // The buffer still holds the previous number, so an empty text proves that the call wrote a
    // terminator.
    EXPECT_EQ(u"", std::u16string(_itow(5, buf, 1)));  // no such radix
}

}  // namespace
