// Conformance of the wide string functions: lengths, bounded copies,
// comparisons, search, tokens and the kernel's lstr/Char functions.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "text_test_util.h"

namespace {

// A buffer preset to a sentinel, so a test sees exactly what a call wrote.
template <size_t N>
struct Buffer {
    // No terminator is set, so units may be read as a C string only after a call has written one.
    Buffer() { wmemset(units, u'#', N); }
    // Copies n units whatever they hold, zeros included, so padding and untouched sentinels can be
    // compared. n must not exceed N.
    std::u16string Span(size_t n) const { return std::u16string(units, n); }
    WCHAR units[N];
};

TEST(HostTextStrings, Lengths) {
    EXPECT_EQ(0u, wcslen(u""));
    EXPECT_EQ(5u, wcslen(TEXT("Hello")));
    EXPECT_EQ(3u, wcsnlen(u"abcdef", 3));
    EXPECT_EQ(2u, wcsnlen(u"ab", 10));
    // The kernel's form accepts null and gives 0, which wcslen does not promise.
    EXPECT_EQ(0, lstrlenW(nullptr));
    EXPECT_EQ(4, lstrlen(TEXT("\u00C4bc\u20AC")));
}

TEST(HostTextStrings, WcsncpyPadsWithZerosAndDoesNotTerminateALongSource) {
    Buffer<8> shortSource;
    wcsncpy(shortSource.units, u"ab", 6);
    // The literal holds zeros, so its length is passed; otherwise the expected text would end
    // after "ab". A count of 6 means two letters and four zeros, and the last two sentinels
    // survive.
    EXPECT_EQ(std::u16string(u"ab\0\0\0\0##", 8), shortSource.Span(8));

    Buffer<8> longSource;
    wcsncpy(longSource.units, u"abcdefgh", 4);
    // All 4 units go to text, so no zero is written and the sentinel follows directly.
    EXPECT_EQ(u"abcd####", longSource.Span(8));
}

TEST(HostTextStrings, CopyAndConcatenate) {
    Buffer<16> b;
    EXPECT_EQ(b.units, wcscpy(b.units, u"abc"));
    EXPECT_EQ(std::u16string(u"abc\0#", 5), b.Span(5));
    EXPECT_EQ(b.units, wcscat(b.units, u"de"));
    EXPECT_EQ(u"abcde", std::u16string(b.units));
    // wcsncat appends at most count units and always terminates.
    wcsncat(b.units, u"fghij", 2);
    EXPECT_EQ(u"abcdefg", std::u16string(b.units));
    // Seven letters put the terminator at index 7, so index 8 shows that nothing was written past
    // it.
    EXPECT_EQ(u'#', b.units[8]);
}

// The size is the room in units, terminator included. A refused copy must leave an empty text,
// never a partial one or the old content.
struct SecureCase {
    const char* name;
    size_t size;
    const char16_t* src;
    size_t count;  // for wcsncpy_s
    int result;
    const char16_t* text;
};

TEST(HostTextStrings, SecureCopiesRefuseOrCut) {
    // "abc" needs 4 units, so a size of 4 just fits and 3 is refused.
    constexpr SecureCase kCopy[] = {
        {"fits", 4, u"abc", 0, 0, u"abc"},
        {"one too long", 3, u"abc", 0, ERANGE, u""},
        {"null source", 4, nullptr, 0, EINVAL, u""},
    };
    for (const SecureCase& c : kCopy) {
        SCOPED_TRACE(c.name);
        Buffer<8> b;
        EXPECT_EQ(c.result, wcscpy_s(b.units, c.size, c.src));
        EXPECT_EQ(std::u16string(c.text), std::u16string(b.units));
    }
    // A count of 5 would need 6 units, so with a size of 4 the copy is refused. With _TRUNCATE it
    // is cut to size - 1 = 3 letters, and STRUNCATE reports the loss; a source that fits returns
    // 0.
    constexpr SecureCase kNCopy[] = {
        {"count shorter than source", 8, u"abcdef", 3, 0, u"abc"},
        {"source shorter than count", 8, u"ab", 5, 0, u"ab"},
        {"does not fit", 4, u"abcdef", 5, ERANGE, u""},
        {"truncate", 4, u"abcdef", _TRUNCATE, STRUNCATE, u"abc"},
        {"truncate, fits", 4, u"abc", _TRUNCATE, 0, u"abc"},
    };
    for (const SecureCase& c : kNCopy) {
        SCOPED_TRACE(c.name);
        Buffer<16> b;
        EXPECT_EQ(c.result, wcsncpy_s(b.units, c.size, c.src, c.count));
        EXPECT_EQ(std::u16string(c.text), std::u16string(b.units));
        // The first unit past the stated size. The buffer is larger than every size in the table,
        // so an overrun lands on a sentinel inside it.
        EXPECT_EQ(u'#', b.units[c.size]);
    }
    Buffer<8> cat;
    wcscpy(cat.units, u"ab");
    // Two letters, two more and the terminator fill the 5 units exactly. One further letter is
    // refused, and the refusal also clears the text already there.
    EXPECT_EQ(0, wcscat_s(cat.units, 5, u"cd"));
    EXPECT_EQ(u"abcd", std::u16string(cat.units));
    EXPECT_EQ(ERANGE, wcscat_s(cat.units, 5, u"e"));
    EXPECT_EQ(u"", std::u16string(cat.units));
    // With size 0 there is no room even for a terminator, so the error code is the only possible
    // answer.
    EXPECT_EQ(EINVAL, wcscpy_s(cat.units, 0, u"a"));
}

struct CompareCase {
    const char16_t* a;
    const char16_t* b;
    size_t count;
    int exact;   // sign of wcsncmp
    int folded;  // sign of _wcsnicmp
};

// The C library promises only the sign of a comparison, so the tests reduce the result to -1, 0 or
// 1.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(HostTextStrings, Comparisons) {
    // The largest count never cuts a text short, so the terminator ends the comparison. It also
    // marks the rows that the functions without a count can share.
    constexpr size_t kAll = static_cast<size_t>(-1);
    // Upper case usually has the lower value, so exact is -1 for such pairs, but U+0178 lies above
    // its lower case U+00FF and gives 1. U+00D7 and U+00F7 are 0x20 apart like the Latin-1 letter
    // pairs, yet must not fold together. Units past the count are ignored, and a count of 0 makes
    // any two texts equal.
    constexpr CompareCase kCases[] = {
        {u"abc", u"abc", kAll, 0, 0},
        {u"abc", u"abd", kAll, -1, -1},
        {u"abc", u"ab", kAll, 1, 1},
        {u"ABC", u"abc", kAll, -1, 0},
        {u"text/x-vCard", u"TEXT/X-VCARD", kAll, 1, 0},
        {u"x-obex/folder-listing", u"X-OBEX/FOLDER-LISTING", kAll, 1, 0},
        {u"\u00C4\u00D6\u00DC\u00C9", u"\u00E4\u00F6\u00FC\u00E9", kAll, -1, 0},  // Latin-1
        {u"\u0178", u"\u00FF", kAll, 1, 0},                                       // Y with diaeresis
        {u"\u0416\u0410", u"\u0436\u0430", kAll, -1, 0},                          // Cyrillic
        {u"\u00D7", u"\u00F7", kAll, -1, -1},  // multiplication and division signs have no case
        {u"_", u"a", kAll, -1, -1},            // folded to lower case: '_' (0x5F) sorts before 'a'
        {u"abcX", u"abcY", 3, 0, 0},
        {u"ABcX", u"abcY", 3, -1, 0},
        {u"a", u"b", 0, 0, 0},
        {u"\xFFFF", u"a", kAll, 1, 1},  // units compare unsigned
    };
    for (const CompareCase& c : kCases) {
        SCOPED_TRACE(hosttext_test::Show(c.a) + " vs " + hosttext_test::Show(c.b));
        EXPECT_EQ(c.exact, Sign(wcsncmp(c.a, c.b, c.count)));
        EXPECT_EQ(c.folded, Sign(_wcsnicmp(c.a, c.b, c.count)));
        // Rows with a count are left out, because without the limit "abcX" and "abcY" would
        // differ.
        if (c.count == kAll) {
            EXPECT_EQ(c.exact, Sign(wcscmp(c.a, c.b)));
            EXPECT_EQ(c.folded, Sign(_wcsicmp(c.a, c.b)));
            // No Sign here: the kernel's forms are held to exactly -1, 0 or 1.
            EXPECT_EQ(c.exact, lstrcmpW(c.a, c.b));
            EXPECT_EQ(c.folded, lstrcmpiW(c.a, c.b));
        }
    }
    // The kernel's forms take a null text as less than any text.
    EXPECT_EQ(0, lstrcmpi(nullptr, nullptr));
    // Null ranks below even the empty text, so the two are not interchangeable.
    EXPECT_EQ(-1, lstrcmpi(nullptr, TEXT("")));
    EXPECT_EQ(1, lstrcmp(TEXT(""), nullptr));
}

TEST(HostTextStrings, DuplicateWithMalloc) {
    WCHAR* copy = _wcsdup(u"Device \u00E9");
    // Stops the test on null, since the next line reads through the pointer.
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(u"Device \u00E9", std::u16string(copy));
    // The copy belongs to the caller and comes from malloc, so free is the matching release.
    std::free(copy);
    EXPECT_EQ(nullptr, _wcsdup(nullptr));
}

TEST(HostTextStrings, Search) {
    // Offsets used below: the blank is at 3, the second backslash at 13, the dot at 18 and the
    // terminator at 22.
    const WCHAR* text = u"\\My Documents\\file.vcf";
    EXPECT_EQ(text + 3, wcschr(text, u' '));
    EXPECT_EQ(text + 22, wcschr(text, u'\0'));  // the terminator is part of the text
    EXPECT_EQ(nullptr, wcschr(text, u'z'));
    EXPECT_EQ(text + 13, wcsrchr(text, u'\\'));
    EXPECT_EQ(text + 18, wcsstr(text, u".vcf"));
    EXPECT_EQ(text, wcsstr(text, u""));
    // Four units match before the text ends, so the search must stop at the terminator and not
    // read on.
    EXPECT_EQ(nullptr, wcsstr(text, u".vcfx"));
    // The second argument is a set, not a sequence: the blank at 3 is found before the dot at 18.
    EXPECT_EQ(text + 3, wcspbrk(text, u" ."));
    EXPECT_EQ(nullptr, wcspbrk(text, u"!"));
    // Counting stops at the first unit outside the set, so the 'a' after x is not included.
    // wcscspn is the reverse and gives the whole length when nothing in the set occurs.
    EXPECT_EQ(3u, wcsspn(u"aabxa", u"ab"));
    EXPECT_EQ(3u, wcscspn(u"abc.d", u".!"));
    EXPECT_EQ(5u, wcscspn(u"abcde", u"!"));

    // An array and not a pointer to a literal, because the test writes through the result.
    WCHAR editable[] = u"a.b";
    WCHAR* dot = wcschr(editable, u'.');  // the non-const overload
    *dot = u'_';
    EXPECT_EQ(u"a_b", std::u16string(editable));

    const WCHAR units[] = {u'a', u'\0', u'b'};
    // The wmem functions go by the count alone, so the 'b' behind the embedded zero is still
    // found.
    EXPECT_EQ(units + 2, wmemchr(units, u'b', 3));
    EXPECT_EQ(0, wmemcmp(units, units, 3));
}

TEST(HostTextStrings, Tokens) {
    // Must be writable, as the tokenizer puts zeros over the delimiters. Leading, trailing and
    // doubled delimiters yield no empty tokens.
    WCHAR line[] = u"  one,two;;three  ";
    WCHAR* context = nullptr;
    std::u16string seen;
    // Only the first call passes the text. Later calls pass null and resume from context, which
    // must stay the same variable throughout.
    for (WCHAR* t = wcstok(line, u" ,;", &context); t != nullptr; t = wcstok(nullptr, u" ,;", &context))
        seen += std::u16string(t) + u"|";
    EXPECT_EQ(u"one|two|three|", seen);

    WCHAR legacy[] = u"a b";
    // Without a context the function keeps its place itself, so one text must be finished before
    // another is started this way.
    EXPECT_EQ(u"a", std::u16string(wcstok(legacy, u" ")));
    EXPECT_EQ(u"b", std::u16string(wcstok(nullptr, u" ")));
    EXPECT_EQ(nullptr, wcstok(nullptr, u" "));

    WCHAR empty[] = u",,,";
    context = nullptr;
    // A text of delimiters alone holds no token, so even the first call returns null.
    EXPECT_EQ(nullptr, wcstok_s(empty, u",", &context));
    // With neither a text nor a saved place there is nothing to resume, and the result is null.
    EXPECT_EQ(nullptr, wcstok_s(nullptr, u",", nullptr));
}

TEST(HostTextStrings, KernelCopies) {
    Buffer<8> b;
    // The count includes the terminator, so 4 gives three letters and a zero, unlike wcsncpy,
    // which would store four letters.
    EXPECT_EQ(b.units, lstrcpyn(b.units, TEXT("abcdef"), 4));
    EXPECT_EQ(u"abc", std::u16string(b.units));
    EXPECT_EQ(u'#', b.units[4]);
    EXPECT_EQ(b.units, lstrcpyn(b.units, TEXT("xy"), 8));
    EXPECT_EQ(u"xy", std::u16string(b.units));
    EXPECT_EQ(b.units, lstrcat(b.units, TEXT("z")));
    EXPECT_EQ(u"xyz", std::u16string(b.units));
    EXPECT_EQ(b.units, lstrcpy(b.units, TEXT("q")));
    EXPECT_EQ(u"q", std::u16string(b.units));
    // A null source is reported by a null result, where a successful copy returns the destination.
    EXPECT_EQ(nullptr, lstrcpy(b.units, nullptr));
}

TEST(HostTextStrings, CaseConversionInPlace) {
    // Each letter here maps to a single unit in the other case, so the text can be converted in
    // place without changing length.
    WCHAR text[] = u"Mixed \u00E9\u00C9 \u0436";
    EXPECT_EQ(text, _wcsupr(text));
    EXPECT_EQ(u"MIXED \u00C9\u00C9 \u0416", std::u16string(text));
    EXPECT_EQ(text, _wcslwr(text));
    EXPECT_EQ(u"mixed \u00E9\u00E9 \u0436", std::u16string(text));
    EXPECT_EQ(text, CharUpper(text));
    EXPECT_EQ(u"MIXED \u00C9\u00C9 \u0416", std::u16string(text));
    // Works by count, not by terminator, and returns the units handled: only MIX changes, while
    // the rest stays upper case.
    EXPECT_EQ(3u, CharLowerBuff(text, 3));
    EXPECT_EQ(u"mixED \u00C9\u00C9 \u0416", std::u16string(text));

    // One character in the low word comes back converted in the same form.
    const auto single = CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(u'\u00E9')));
    // The result is a character in pointer form, not an address, so it is compared as a number and
    // must not be read through.
    EXPECT_EQ(static_cast<UINT_PTR>(u'\u00C9'), reinterpret_cast<UINT_PTR>(single));
    const auto lower = CharLowerW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(u'Q')));
    EXPECT_EQ(static_cast<UINT_PTR>(u'q'), reinterpret_cast<UINT_PTR>(lower));

    const WCHAR* walk = u"ab";
    // CharNext stays on the terminator and CharPrev stays at the start, so neither can step
    // outside the text.
    EXPECT_EQ(walk + 1, CharNext(walk));
    EXPECT_EQ(walk + 2, CharNext(walk + 2));
    EXPECT_EQ(walk, CharPrev(walk, walk));
    EXPECT_EQ(walk + 1, CharPrev(walk, walk + 2));
}

}  // namespace
