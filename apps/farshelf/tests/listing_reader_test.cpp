// The folder-listing reader on documents a peer may send: tags split over
// lines, escapes, sizes beyond 32 bits, cut and undecodable UTF-8, tags too
// long for the line buffer, long values and too many attributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing_reader.h"

namespace {

// The lambda below captures nothing, so the entries travel through the context pointer; each is
// copied as the reader reports it.
struct Read {
    ListingEnd end;
    std::vector<ListingEntry> entries;
};

Read ReadText(const std::string& document) {
    Read read;
    read.end = ReadFolderListing(
        reinterpret_cast<const BYTE*>(document.data()), document.size(),
        [](const ListingEntry* entry, void* context) { static_cast<Read*>(context)->entries.push_back(*entry); },
        &read);
    return read;
}

// `names` and `sizes` run in parallel, so a row needs as many sizes as names, with a filler for a
// folder. In "plain", {0, 1500, 0} lines up with "..", "a.txt" and "docs".
struct Case {
    const char* what;
    std::string document;
    ListingEnd end;
    std::vector<std::u16string> names;
    std::vector<INT32> sizes;  // files only, in order; folders show 0
};

TEST(FarshelfListingReader, TableOfDocuments) {
    // 2124 characters in one tag. The row expects kListingTooLarge, not the shortened name that a
    // 300-character value gets in the next test.
    const std::string longTag = "<file name=\"" + std::string(2100, 'x') + "\" size=\"1\"/>";
    // A size of -1 means missing or unusable. 4294967297 is 2^32 + 1, which would pass for 1 if it
    // wrapped at 32 bits, and 2147483648 is one above the largest INT32. Entries read before an
    // error or a cut are still expected. The literal with the four-byte character is split before
    // "b" because a hex escape would otherwise take the b as another digit.
    const Case cases[] = {
        {"plain",
         "<?xml version=\"1.0\"?>\n<folder-listing>\n<parent-folder/>\n"
         "<file name=\"a.txt\" size=\"1500\" modified=\"20050102T030405Z\"/>\n<folder name=\"docs\"/>\n"
         "</folder-listing>\n",
         kListingDone,
         {u"..", u"a.txt", u"docs"},
         {0, 1500, 0}},
        {"split over lines", "<file name=\"s.txt\"\r\n size=\"12\"/>", kListingDone, {u"s.txt"}, {12}},
        {"escapes",
         "<file name=\"&lt;a&gt; &amp; &quot;b&quot; &#65;&#x42;\"/>",
         kListingDone,
         {u"<a> & \"b\" AB"},
         {-1}},
        {"a NUL reference is kept as text", "<file name=\"a&#0;b\"/>", kListingDone, {u"a&#0;b"}, {-1}},
        {"size beyond 32 bits", "<file name=\"big\" size=\"4294967297\"/>", kListingDone, {u"big"}, {-1}},
        {"size beyond INT32", "<file name=\"big\" size=\"2147483648\"/>", kListingDone, {u"big"}, {-1}},
        {"largest size", "<file name=\"big\" size=\"2147483647\"/>", kListingDone, {u"big"}, {2147483647}},
        {"size not a number", "<file name=\"n\" size=\"-5\"/>", kListingDone, {u"n"}, {-1}},
        {"file without a name", "<file size=\"3\"/><file name=\"\"/>", kListingDone, {}, {}},
        {"unquoted values", "<folder name=bare/>", kListingDone, {u"bare"}, {0}},
        {"element names without case",
         "<FILE NAME=\"up.txt\"/><Folder Name=\"Up\"/>",
         kListingDone,
         {u"up.txt", u"Up"},
         {-1, 0}},
        {"two-byte and three-byte characters",
         "<file name=\"\xc3\xa9\xe2\x82\xac\"/>",
         kListingDone,
         {u"\u00e9\u20ac"},
         {-1}},
        {"a four-byte character ends the line's text",
         "<file name=\"ok\"/><file name=\"a\xf0\x9f\x98\x80"
         "b\"/>",
         kListingDone,
         {u"ok"},
         {-1}},
        {"a sequence cut by the end", "<file name=\"ok\"/>\n<file name=\"\xe2\x82", kListingDecodeError, {u"ok"}, {-1}},
        {"a tag longer than the line buffer", "<file name=\"ok\"/>\n" + longTag, kListingTooLarge, {u"ok"}, {-1}},
        {"an open tag at the end", "<file name=\"ok\"/><file name=\"x\"", kListingDone, {u"ok"}, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = ReadText(c.document);
        EXPECT_EQ(read.end, c.end);
        // Stops the test here on a mismatch, since the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(read.entries.size(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(std::u16string(read.entries[i].name), c.names[i]);
            if (read.entries[i].kind == kListingFile) {
                EXPECT_EQ(read.entries[i].size, c.sizes[i]);
            }
        }
    }
}

TEST(FarshelfListingReader, LongValuesAreCutAndExtraAttributesSkipped) {
    // a0 to a29 fill thirty attributes, which makes name and size the 31st and 32nd. Without its
    // name the file yields no entry, as in the table.
    std::string many = "<file";
    for (int i = 0; i < 30; ++i) many += " a" + std::to_string(i) + "=\"v\"";
    many += " name=\"" + std::string(300, 'n') + "\" size=\"7\"/>";
    const Read read = ReadText(many);
    // The name and size come after the twentieth attribute: skipped.
    EXPECT_TRUE(read.entries.empty());

    // The 300-character name is cut to 259, and the size after it must still be read.
    const Read cut = ReadText("<file name=\"" + std::string(300, 'n') + "\" size=\"7\"/>");
    ASSERT_EQ(cut.entries.size(), 1u);
    EXPECT_EQ(std::u16string(cut.entries[0].name), std::u16string(259, u'n'));
    EXPECT_EQ(cut.entries[0].size, 7);
}

TEST(FarshelfListingReader, ModifiedTimes) {
    SYSTEMTIME t{};
    BOOL utc = FALSE;
    ASSERT_TRUE(ParseListingTime(u"20050102T030405Z", &t, &utc));
    EXPECT_TRUE(utc);
    EXPECT_EQ(t.wYear, 2005);
    EXPECT_EQ(t.wMonth, 1);
    EXPECT_EQ(t.wDay, 2);
    EXPECT_EQ(t.wHour, 3);
    EXPECT_EQ(t.wMinute, 4);
    EXPECT_EQ(t.wSecond, 5);
    // `utc` is still TRUE from the call above, so this also shows that a time without Z resets it.
    ASSERT_TRUE(ParseListingTime(u"20050102T030405", &t, &utc));
    EXPECT_FALSE(utc);
    // Too short, month 13, letters for the month, then day 32 together with hour 25. A failure
    // prints the text's length.
    for (const char16_t* bad : {u"2005010", u"20051302T030405Z", u"2005AB02T030405Z", u"20050132T250000"})
        EXPECT_FALSE(ParseListingTime(bad, &t, &utc)) << std::u16string(bad).size();
    // A character that is no digit counts as 0 but keeps its place: 1, 2, 0, 4 gives 1204.
    EXPECT_EQ(ParseDecimalField(u"12x4", 4), 1204);
}

}  // namespace
