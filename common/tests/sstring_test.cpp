// Wide string: slicing, equality, buffers, assignment, formatting and the
// archive form.
#include "sstring.h"

#include "sarchive.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Text of a string for messages; "<empty>" when it has no buffer.
std::u16string TextOf(const SString& s) {
    LPCWSTR p = s;
    // The length is passed explicitly so that NULs inside the text survive; the Set test compares
    // such a string.
    return p ? std::u16string(p, s.GetLength()) : std::u16string(u"<empty>");
}

// Tells two kinds of empty apart: nullptr expects a string without a buffer, while u"" expects a
// buffer with no characters, for which IsEmpty is false.
void ExpectText(const SString& s, const char16_t* expected) {
    if (expected == nullptr) {
        EXPECT_TRUE(s.IsEmpty());
        EXPECT_EQ(s.GetLength(), 0u);
    } else {
        // A fatal check, since the lines below read through the pointer. It leaves only this
        // helper; the calling test goes on.
        ASSERT_FALSE(s.IsEmpty());
        EXPECT_EQ(TextOf(s), std::u16string(expected));
        EXPECT_EQ(static_cast<LPCWSTR>(s)[s.GetLength()], 0) << "terminated";
    }
}

// ---- Slicing ------------------------------------------------------------------

enum class Slice { kMid2, kMid1, kLeft };
// For the two Mid forms a is the start, for Left it is the count. Only kMid2 uses b; the other
// rows pass 0.
struct SliceCase {
    Slice op;
    int a;
    int b;
    const char16_t* expected;  // nullptr: the empty string
};

// Out-of-range arguments are clamped, not refused. Mid(2, 100) stops at the end and gives four
// characters; Mid(-1, 2) starts at 0 and still takes two, giving "ab". A start at or past the
// length 6, or a count of 0 or less, gives a string without a buffer. The INT_MAX rows guard the
// end computation, as start plus count would overflow an int.
constexpr SliceCase kSliceCases[] = {
    {Slice::kMid2, 2, 100, u"cdef"},    {Slice::kMid1, 7, 0, nullptr},
    {Slice::kMid1, 6, 0, nullptr},      {Slice::kMid1, 0, 0, u"abcdef"},
    {Slice::kMid1, -5, 0, u"abcdef"},   {Slice::kMid2, -1, 2, u"ab"},
    {Slice::kMid2, 1, -3, nullptr},     {Slice::kMid2, 5, 1, u"f"},
    {Slice::kMid2, 1, 4, u"bcde"},      {Slice::kMid2, INT_MAX, INT_MAX, nullptr},
    {Slice::kMid2, 3, INT_MAX, u"def"}, {Slice::kLeft, 10, 0, u"abcdef"},
    {Slice::kLeft, 6, 0, u"abcdef"},    {Slice::kLeft, 3, 0, u"abc"},
    {Slice::kLeft, 0, 0, nullptr},      {Slice::kLeft, -1, 0, nullptr},
};

TEST(CommonSStringSlice, MidAndLeftOnASixCharacterString) {
    const SString six(u"abcdef");
    for (const SliceCase& c : kSliceCases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.op) << " (" << c.a << ", " << c.b << ")");
        SString r = c.op == Slice::kMid2 ? six.Mid(c.a, c.b) : c.op == Slice::kMid1 ? six.Mid(c.a) : six.Left(c.a);
        ExpectText(r, c.expected);
        if (!r.IsEmpty()) {
            // Holds even when the slice is the whole string, as with Left(6): the buffer is not
            // shared.
            EXPECT_NE(static_cast<LPCWSTR>(r), static_cast<LPCWSTR>(six)) << "a copy";
        }
    }
    ExpectText(six, u"abcdef");
}

TEST(CommonSStringSlice, SlicesOfStringsWithoutCharacters) {
    SString empty;
    ExpectText(empty.Mid(0), nullptr);
    ExpectText(empty.Left(3), nullptr);
    SString blank(u"");
    ExpectText(blank.Mid(0), u"");  // the whole string: a copy, buffer and all
    // A start past the end gives a blank string here, whereas on the six-character string it gives
    // one without a buffer.
    ExpectText(blank.Mid(2, 2), u"");
}

// ---- Equality -------------------------------------------------------------------

TEST(CommonSStringEquality, OnlyStringsWithTextCompare) {
    // A string without a buffer equals nothing, not even itself, so == is not reflexive for it.
    // Blank strings do have a buffer and compare equal to each other.
    SString none1, none2;
    SString blank1(u""), blank2(u"");
    SString abc(u"abc"), abc2("abc"), abd(u"abd"), ab(u"ab");
    struct Row {
        const char* name;
        const SString* a;
        const SString* b;
        bool equal;
    } rows[] = {
        {"two strings without buffers", &none1, &none2, false},
        {"a string without buffer and itself", &none1, &none1, false},
        {"two buffers with no characters", &blank1, &blank2, true},
        {"empty against blank", &none1, &blank1, false},
        {"same text, wide and 8-bit", &abc, &abc2, true},
        {"different last character", &abc, &abd, false},
        {"prefix", &abc, &ab, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(*r.a == *r.b, r.equal);
        EXPECT_EQ(*r.b == *r.a, r.equal);
        // Inequality is the exact negation, so a string without a buffer is unequal to itself.
        EXPECT_EQ(*r.a != *r.b, !r.equal);
    }
    EXPECT_TRUE(abc == u"abc");
    EXPECT_TRUE(u"abc" == abc) << "compares text, never pointers";
    EXPECT_FALSE(abc == static_cast<LPCWSTR>(nullptr));
    EXPECT_FALSE(none1 == u"");
    EXPECT_TRUE(blank1 == u"");
}

// ---- Buffers ----------------------------------------------------------------------

TEST(CommonSStringBuffer, GetBufferNotAboveTheLengthReturnsTheTextAsIs) {
    SString s(u"abcdef");
    LPCWSTR before = s;
    for (int n : {3, 6, 0, -1}) {
        SCOPED_TRACE(n);
        // The same address must come back, so nothing is reallocated, and asking for 3 does not
        // shorten the text either.
        EXPECT_EQ(s.GetBuffer(n), before);
        ExpectText(s, u"abcdef");
    }
}

TEST(CommonSStringBuffer, GetBufferAboveTheLengthGivesZeroedRoom) {
    SString s(u"abc");
    LPWSTR p = s.GetBuffer(8);
    ASSERT_NE(p, nullptr);
    // The length now reports the room asked for, not the text, until ReleaseBuffer recounts it.
    EXPECT_EQ(s.GetLength(), 8u);
    // Index 8 is included because the terminator sits past the eight characters. The old "abc" is
    // not carried over.
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(p[i], 0) << i;
}

// One round of GetBuffer(room), writing fill, and ReleaseBuffer(n). A null expected means that the
// string ends up without a buffer.
struct ReleaseCase {
    const char* name;
    int room;
    const char16_t* fill;
    int n;
    const char16_t* expected;
};

// The text ends at the first NUL or at n, whichever comes first: "hello" with n = 2 gives "he",
// with n = 8 it stays whole. A negative n sets no cut.
constexpr ReleaseCase kReleaseCases[] = {
    {"recount to the first NUL", 10, u"hello", -1, u"hello"},
    {"cut to n", 10, u"hello", 2, u"he"},
    {"n above the text keeps it", 10, u"hello", 8, u"hello"},
    {"every character filled", 4, u"wxyz", -1, u"wxyz"},
    {"nothing written empties", 4, u"", -1, nullptr},
    {"cut to 0 empties", 4, u"ab", 0, nullptr},
    {"other negative n does not cut", 10, u"hello", -7, u"hello"},
};

TEST(CommonSStringBuffer, ReleaseBufferRecountsCutsAndShrinks) {
    for (const ReleaseCase& c : kReleaseCases) {
        SCOPED_TRACE(c.name);
        SString s;
        LPWSTR p = s.GetBuffer(c.room);
        ASSERT_NE(p, nullptr);
        std::u16string fill(c.fill);
        // Copies no terminator, so the recount depends on the zeroed room. With "wxyz" in room for
        // 4, the NUL it finds is the terminator behind the last character.
        fill.copy(p, fill.size());
        s.ReleaseBuffer(c.n);
        ExpectText(s, c.expected);
    }
    SString none;
    none.ReleaseBuffer(-1);
    ExpectText(none, nullptr);
}

// ---- Set and assignment --------------------------------------------------------

TEST(CommonSStringAssign, SetCopiesExactlyTheCount) {
    SString s(u"previous");
    s.Set(u"abcdef", 3, FALSE);
    ExpectText(s, u"abc");
    // A null source drops the buffer whatever the count, whereas a count of 0 with a real source,
    // as in the next call, leaves a blank string.
    s.Set(nullptr, 5, FALSE);
    ExpectText(s, nullptr);
    s.Set(u"xyz", 0, FALSE);
    ExpectText(s, u"");
    // TRUE marks the source as 8-bit text. Copying ends at the NUL after "ab", yet the length
    // stays 5, so "cd" is not taken and three zeros fill the rest.
    s.Set("ab\0cd", 5, TRUE);
    EXPECT_EQ(s.GetLength(), 5u) << "the length is the count";
    EXPECT_EQ(TextOf(s), std::u16string(u"ab\0\0\0", 5)) << "stops at the NUL, zero-filled";
}

TEST(CommonSStringAssign, EightBitTextIsCodePage1252) {
    // Bytes 0x80 to 0x9F are where code page 1252 departs from Latin-1: 0x80 becomes U+20AC and
    // 0x9F becomes U+0178, while 0xE9 keeps its value. Plain widening would pass only the last.
    SString s("\x80 caf\xE9 \x9F");
    ExpectText(s, u"\u20AC caf\u00E9 \u0178");
    s = "\x93q\x94";
    ExpectText(s, u"\u201Cq\u201D");
    // A single character takes the same conversion. Where char is signed this one is negative, and
    // sign extension would give U+FFA9 instead.
    s = static_cast<CHAR>('\xA9');
    ExpectText(s, u"\u00A9");
}

TEST(CommonSStringAssign, AssignmentForms) {
    SString s(u"keep");
    // Assigning a null pointer keeps the text, unlike Set with null, which drops it.
    s = static_cast<LPCWSTR>(nullptr);
    ExpectText(s, u"keep");
    s = static_cast<LPCSTR>(nullptr);
    ExpectText(s, u"keep");
    s = u'Q';
    ExpectText(s, u"Q");
    s = 'Z';
    ExpectText(s, u"Z");
    s = u"wide";
    ExpectText(s, u"wide");
    const SString& self = s;
    // The source is the target's own buffer, so it must not be released before it is read.
    s = self;
    ExpectText(s, u"wide");
    SString other(u"other");
    s = other;
    ExpectText(s, u"other");
    EXPECT_NE(static_cast<LPCWSTR>(s), static_cast<LPCWSTR>(other));
    // Assigning a string without a buffer does clear the target, in contrast to a null pointer.
    s = SString();
    ExpectText(s, nullptr);
    SString copy(other);
    ExpectText(copy, u"other");
    SString fromNull(static_cast<LPCWSTR>(nullptr));
    ExpectText(fromNull, nullptr);
}

TEST(CommonSStringAssign, AppendForms) {
    SString s;
    s += u"ab";
    ExpectText(s, u"ab");
    s += nullptr;
    ExpectText(s, u"ab");
    s += u"";
    ExpectText(s, u"ab");
    s += u"cd";
    ExpectText(s, u"abcd");
    // Source and target are the same buffer, which has to grow: the old characters must still be
    // readable when they are appended.
    s += s;
    ExpectText(s, u"abcdabcd");
}

// ---- Format -----------------------------------------------------------------------

TEST(CommonSStringFormat, FormatsWithThePlatformRules) {
    SString s(u"old");
    s.Format(u"%s=%d %hs", u"n", 42, "x");
    ExpectText(s, u"n=42 x");
    // An empty result leaves no buffer at all, so the old text is dropped and the string is not
    // merely blank.
    s.Format(u"");
    ExpectText(s, nullptr);
    s.Format(nullptr);
    ExpectText(s, nullptr);
}

TEST(CommonSStringFormat, OutputIsCutAtTheLimit) {
    std::u16string name(3000, u'n');
    SString s;
    s.Format(u"<%s>", name.c_str());
    ASSERT_EQ(s.GetLength(), static_cast<DWORD>(SString::kFormatLimit));
    // The opening bracket takes one place of the limit, which leaves kFormatLimit - 1 for the
    // name. The rest of the name and the closing bracket are cut off.
    EXPECT_EQ(TextOf(s), u"<" + name.substr(0, SString::kFormatLimit - 1));
}

// ---- Archive form -------------------------------------------------------------------

struct WireCase {
    const char* name;
    const char16_t* text;  // nullptr: the empty string
    std::vector<BYTE> bytes;
};

// The form is a 32-bit little-endian count of bytes, not characters, then the UTF-16 units without
// a terminator: "Ab" has the count 4. A blank string and one without a buffer both store a count
// of 0.
const WireCase kWireCases[] = {
    {"empty", nullptr, {0, 0, 0, 0}},
    {"no characters", u"", {0, 0, 0, 0}},
    {"two characters", u"Ab", {4, 0, 0, 0, 'A', 0, 'b', 0}},
    {"beyond Latin-1", u"\u20AC\u00E9", {4, 0, 0, 0, 0xAC, 0x20, 0xE9, 0}},
};

TEST(CommonSStringArchive, RoundTripsAreSymmetric) {
    for (const WireCase& c : kWireCases) {
        SCOPED_TRACE(c.name);
        SString source = c.text ? SString(c.text) : SString();
        // Four bytes more than the string needs, for the DWORD written behind it.
        std::vector<BYTE> memory(c.bytes.size() + 4);
        SArchive out(memory.data(), ARC_MODE_STORE, static_cast<DWORD>(memory.size()));
        ASSERT_EQ(source.Serialize(out), 0u);
        ASSERT_EQ(out << static_cast<DWORD>(0xC0FFEE), 0u) << "a field after the string";
        ASSERT_EQ(out.GetLength(), memory.size());
        EXPECT_EQ(std::vector<BYTE>(memory.begin(), memory.begin() + c.bytes.size()), c.bytes);

        // Loading into a string that already holds longer text shows that nothing of the old
        // content stays behind.
        for (const char16_t* previous : {static_cast<const char16_t*>(nullptr), u"a much longer text"}) {
            SString target = previous ? SString(previous) : SString();
            SArchive in(memory.data(), ARC_MODE_LOAD, static_cast<DWORD>(memory.size()));
            ASSERT_EQ(target.Deserialize(in), 0u);
            // Every string without characters reads back as the empty string.
            ExpectText(target, (c.text && *c.text) ? c.text : nullptr);
            DWORD after = 0;
            EXPECT_EQ(in >> after, 0u);
            EXPECT_EQ(after, 0xC0FFEEu) << "the string consumed exactly its own bytes";
        }
    }
}

struct BadWireCase {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD result;
};

// The count is checked for parity and against the bytes that remain. 3 is odd and fails although
// three bytes follow; 6 is even but only two follow. 0xFFFFFFFE is even too, and adding the 4
// bytes of the count to it would wrap to 2 in 32 bits.
const BadWireCase kBadWireCases[] = {
    {"odd count", {3, 0, 0, 0, 'A', 0, 'B'}, ERROR_INVALID_DATA},
    {"count beyond the data", {6, 0, 0, 0, 'A', 0}, ARC_ERR_END_OF_BUFFER},
    {"huge count", {0xFE, 0xFF, 0xFF, 0xFF, 'A', 0}, ARC_ERR_END_OF_BUFFER},
    {"short count", {2, 0}, ARC_ERR_END_OF_BUFFER},
    {"nothing", {}, ARC_ERR_NO_BUFFER},
};

TEST(CommonSStringArchive, DeserializeRefusesBadCountsAndKeepsTheText) {
    for (const BadWireCase& c : kBadWireCases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> memory = c.bytes;
        SArchive in(memory.data(), ARC_MODE_LOAD, static_cast<DWORD>(memory.size()));
        SString s(u"kept");
        // Cleared so that the value read below can only come from this Deserialize.
        SetLastError(0);
        EXPECT_EQ(s.Deserialize(in), c.result);
        EXPECT_EQ(GetLastError(), c.result);
        // A failed load must leave the target as it was, so the old text cannot be released before
        // the count is accepted.
        ExpectText(s, u"kept");
    }
}

TEST(CommonSStringArchive, StickyErrorStopsBothDirections) {
    BYTE memory[4] = {};
    SArchive ar(memory, ARC_MODE_LOAD, sizeof memory);
    // Storing into an archive opened for loading fails, and the archive keeps that error for the
    // calls that follow.
    ASSERT_EQ(ar << static_cast<BYTE>(1), static_cast<DWORD>(ARC_ERR_READ_ONLY));
    SString s(u"x");
    // The four zero bytes are a valid empty string, so without the kept error this would succeed
    // and clear s.
    EXPECT_EQ(s.Deserialize(ar), static_cast<DWORD>(ARC_ERR_READ_ONLY));
    EXPECT_EQ(s.Serialize(ar), static_cast<DWORD>(ARC_ERR_READ_ONLY));
    ExpectText(s, u"x");
}

TEST(CommonSStringArchive, SerializeIntoTooSmallAnArchive) {
    BYTE memory[6] = {};
    SArchive ar(memory, ARC_MODE_STORE, sizeof memory);
    SString s(u"abc");
    // "abc" needs 10 bytes, 4 for the count and 6 for the text, and only 6 are there.
    EXPECT_EQ(s.Serialize(ar), static_cast<DWORD>(ARC_ERR_END_OF_BUFFER));
    EXPECT_EQ(ar.GetLength(), 6u);
}

}  // namespace
