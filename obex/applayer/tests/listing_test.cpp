// The folder-listing document: its exact lines, the listing of a real folder
// through the store, and names that XML must escape, checked by an
// independent XML parser against the published document type.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "listing_document.h"
#include "listing_xml_check.h"
#include "obex_utf8.h"
#include "store_test_support.h"

namespace obstore_test {
namespace {

using ObexListing = StoreTest;

// The tests compare these pieces byte for byte, blanks and line ends included. An empty root is
// kHead followed directly by kTail.
constexpr char kHead[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE folder-listing SYSTEM \"obex-folder-listing.dtd\">\n"
    "<folder-listing version=\"1.0\">\n";
constexpr char kParent[] = "   <parent-folder />\n";
// No line end follows the closing tag, so the last 17 characters of a document are exactly this
// text.
constexpr char kTail[] = "</folder-listing>";

// Takes the fields as UTC, which is how SystemTimeToFileTime reads them. The listing writes UTC as
// well (its "Z"), so an expected time holds in whatever time zone the tests run. Milliseconds stay
// zero.
FILETIME TimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME st = {};
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    st.wHour = hour;
    st.wMinute = minute;
    st.wSecond = second;
    FILETIME ft = {};
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

// The file must exist and be closed everywhere else, since it is opened without sharing. Only the
// last-write time changes. A failed ASSERT_NE leaves this helper alone; the calling test goes on.
void SetWriteTime(std::u16string_view path, const FILETIME& time) {
    HANDLE file = CreateFileW(std::u16string(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
}

// The listing of the current folder as the store sends it.
std::string Listing() {
    // Asks for the listing the way a peer's request does: an entry with no name and the listing
    // type, opened in the current folder. The whole document is then fetched as one block of
    // exactly the length the entry reports.
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    OBSTORE_ExtendType(entry, u"x-obex/folder-listing");
    if (OBSTORE_Open(entry, TRUE) != OBRSP_SUCCESS) {
        // A refused entry must go back too. The pool holds two, and a lost one would make later
        // takes fail.
        OBSTORE_FinishEntry(&entry);
        return "(refused)";
    }
    std::string out(OBSTORE_EntryLength(entry), '\0');
    // The block length is a WORD, so this helper suits listings of up to 65535 bytes.
    EXPECT_EQ(OBSTORE_FetchBlock(entry, reinterpret_cast<BYTE*>(out.data()), static_cast<WORD>(out.size())),
              OBRSP_SUCCESS);
    EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_SUCCESS);
    return out;
}

// Collects what the document writes in memory and accepts each write, so ok() can only turn false
// for a reason inside the document itself.
class StringSink final : public obstore::ByteSink {
public:
    bool Write(const char* bytes, size_t count) override {
        text.append(bytes, count);
        return true;
    }
    std::string text;
};

// Stands in for one result of a folder search, with a fixed write time so that the expected lines
// are constant.
WIN32_FIND_DATAW Found(std::u16string_view name, bool folder, DWORD size = 0) {
    WIN32_FIND_DATAW found = {};
    found.dwFileAttributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    found.nFileSizeLow = size;
    found.ftLastWriteTime = TimeOf(2005, 1, 2, 3, 4, 5);
    // The copy writes no terminator. Stopping at MAX_PATH - 1 units leaves the last zero of the
    // cleared structure in place, even for the longest name.
    name.copy(found.cFileName, MAX_PATH - 1);
    return found;
}

// A document of the given search results, at the root.
std::string Document(const std::vector<WIN32_FIND_DATAW>& entries) {
    StringSink sink;
    obstore::ListingDocument document(sink);
    document.Begin(false);
    for (const WIN32_FIND_DATAW& found : entries) document.AddEntry(found);
    document.End();
    // Checked after End, so that a failure in the head, an entry or the tail is caught alike.
    EXPECT_TRUE(document.ok());
    return sink.text;
}

TEST_F(ObexListing, ExactLinesOfTheRootFolder) {
    const std::u16string file = Join(kInbox, u"a.txt");
    WriteFile(file, "abc");
    // The time is set after the file is written and closed, because the write would move it again.
    SetWriteTime(file, TimeOf(2007, 3, 8, 10, 30, 16));
    ASSERT_TRUE(CreateDirectoryW(Join(kInbox, u"sub").c_str(), nullptr));
    const std::string listing = Listing();
    // The folder's time is whatever the clock gave, so the text is compared exactly up to that
    // value, and the value is then checked for its shape alone.
    const std::string expected_start = std::string(kHead) +
                                       "   <file name=\"a.txt\" size=\"3\" modified=\"20070308T103016Z\"/>\n" +
                                       "   <folder name=\"sub\" modified=\"";
    ASSERT_EQ(listing.substr(0, expected_start.size()), expected_start);
    const std::string rest = listing.substr(expected_start.size());
    // The folder's own time: yyyyMMddTHHmmssZ.
    ASSERT_EQ(rest.size(), 16 + std::string("\"/>\n").size() + std::string(kTail).size());
    // Index 8 is the "T" and index 15 the "Z". The other 14 of the 16 characters are digits.
    for (size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14}) EXPECT_TRUE(isdigit(rest[i])) << rest;
    EXPECT_EQ(rest[8], 'T');
    EXPECT_EQ(rest.substr(15), std::string("Z\"/>\n") + kTail);
}

TEST_F(ObexListing, EmptyFolderAtTheRootAndOneLevelDown) {
    EXPECT_EQ(Listing(), std::string(kHead) + kTail);
    // The 6 is the length of "sub" in bytes: three UTF-16 units of two bytes. The folder does not
    // exist yet, so the change followed by its commit also creates it.
    ASSERT_EQ(OBSTORE_ChangeFolder(u"sub", 6, TRUE, FALSE), OBRSP_SUCCESS);
    ASSERT_EQ(OBSTORE_CommitFolder(0, TRUE), OBRSP_SUCCESS);
    EXPECT_EQ(Listing(), std::string(kHead) + kParent + kTail);
    WriteFile(Join(OBSTORE_CurrentFolder(), u"f"), "");
    const std::string listing = Listing();
    // 22 is the length of the file line's start up to and including the word size. The rest holds
    // a time that the test does not set.
    EXPECT_EQ(listing.substr(0, strlen(kHead) + strlen(kParent) + 22),
              std::string(kHead) + kParent + "   <file name=\"f\" size")
        << "the parent line comes first";
}

TEST_F(ObexListing, NonAsciiNameIsWrittenAsUtf8) {
    WriteFile(Join(kInbox, u"\u00c4.txt"), "");
    const std::string listing = Listing();
    EXPECT_NE(listing.find("name=\"\xC3\x84.txt\""), std::string::npos) << listing;
}

TEST_F(ObexListing, EntryLifecycleAndTheListingFile) {
    WriteFile(Join(kInbox, u"x.txt"), "x");
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    // Written in capitals on purpose: the listing type is matched without regard to case.
    OBSTORE_ExtendType(entry, u"X-OBEX/FOLDER-LISTING");
    ASSERT_EQ(OBSTORE_Open(entry, TRUE), OBRSP_SUCCESS);
    EXPECT_EQ(entry->flags, OBSTORE_LISTING | OBSTORE_NAMED_BY_STORE | OBSTORE_IN_CURRENT_FOLDER);
    EXPECT_EQ(entry->name[0], 0);
    // The store writes the document to this file in the file system root and sends it from there.
    // Finishing the entry deletes it.
    EXPECT_EQ(OBSTORE_EntryLength(entry), ReadFile(u"\\$temp.lst").size());
    EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_SUCCESS);
    EXPECT_FALSE(Exists(u"\\$temp.lst"));

    entry = OBSTORE_TakeEntry();
    OBSTORE_ExtendType(entry, u"x-obex/folder-listing");
    ASSERT_EQ(OBSTORE_Open(entry, TRUE), OBRSP_SUCCESS);
    // The entry has no name and points at the current folder, so an erase that joined the two
    // would aim at the inbox itself. It has to remove the listing file and nothing else.
    EXPECT_EQ(OBSTORE_EraseEntry(&entry, TRUE), OBRSP_SUCCESS);
    EXPECT_FALSE(Exists(u"\\$temp.lst"));
    EXPECT_TRUE(IsFolder(kInbox)) << "erasing the listing leaves the folder";
}

TEST_F(ObexListing, RealFolderWithNamesXmlMustEscapeIsValid) {
    if (!CanCheckListings()) GTEST_SKIP() << "no XML parser in this build";
    // The last name already looks escaped. Its ampersand must be escaped again, or the parser
    // would hand back "a&b".
    const std::u16string names[] = {
        u"Tom & Jerry.txt", u"it's.txt", u"\u00c4rger \u00fcber \u00df.txt", u"\u041f\u0440\u0438\u0432\u0435\u0442",
        u"\u20ac 5.txt",    u"a&amp;b"};
    for (const std::u16string& name : names) WriteFile(Join(kInbox, name), "x");
    ASSERT_TRUE(CreateDirectoryW(Join(kInbox, u"R&D").c_str(), nullptr));
    ASSERT_EQ(OBSTORE_ChangeFolder(u"R&D", 6, TRUE, FALSE), OBRSP_SUCCESS);
    ASSERT_EQ(OBSTORE_CommitFolder(0, TRUE), OBRSP_SUCCESS);
    WriteFile(Join(OBSTORE_CurrentFolder(), u"inner & more.txt"), "x");

    ListingCheck inner = CheckListing(Listing());
    EXPECT_TRUE(inner.wellFormed);
    EXPECT_TRUE(inner.valid);
    EXPECT_TRUE(inner.hasParent);
    EXPECT_EQ(inner.names, std::vector<std::string>{"inner & more.txt"});

    // The root is listed after the subfolder, so this also shows that the parent line goes away
    // again.
    OBSTORE_BackToRoot();
    ListingCheck root = CheckListing(Listing());
    EXPECT_TRUE(root.wellFormed);
    EXPECT_TRUE(root.valid);
    EXPECT_FALSE(root.hasParent);
    std::vector<std::string> expected;
    for (const std::u16string& name : names) expected.push_back(Utf8(name));
    expected.push_back("R&D");
    // The order in which a folder search yields names is not fixed, so both sides are sorted
    // before comparing.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> got = root.names;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

TEST(ObexListingDocument, EveryNameIsEscapedIntoAValidDocument) {
    if (!CanCheckListings()) GTEST_SKIP() << "no XML parser in this build";
    struct Case {
        std::u16string_view name;
        // Characters that XML 1.0 cannot hold, such as control codes, lone surrogates and U+FFFF,
        // come back as U+FFFD, which is EF BF BD in UTF-8. There is one for each bad unit, so two
        // control codes give two.
        std::string parsed;  // as an XML parser reads the attribute back
    };
    const Case cases[] = {
        {u"a<b>c", "a<b>c"},
        {u"say \"hi\"", "say \"hi\""},
        {u"it's & more", "it's & more"},
        {u"&lt;not an entity&gt;", "&lt;not an entity&gt;"},
        {u"\u00c4\u00d6\u00dc \u4e2d\u6587", "\xC3\x84\xC3\x96\xC3\x9C \xE4\xB8\xAD\xE6\x96\x87"},
        {u"smile \U0001F600.png", "smile \xF0\x9F\x98\x80.png"},
        {u"lone \xD800 high", "lone \xEF\xBF\xBD high"},
        {u"lone \xDC00 low", "lone \xEF\xBF\xBD low"},
        {u"ctl\x01\x1F", "ctl\xEF\xBF\xBD\xEF\xBF\xBD"},
        {u"non\xFFFF", "non\xEF\xBF\xBD"},
    };
    std::vector<WIN32_FIND_DATAW> entries;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // Folders and files alternate, beginning with a folder, so both kinds of line get odd
        // names.
        entries.push_back(Found(c.name, entries.size() % 2 == 0, 42));
        expected.push_back(c.parsed);
    }
    ListingCheck check = CheckListing(Document(entries));
    EXPECT_TRUE(check.wellFormed);
    EXPECT_TRUE(check.valid);
    // Here the order counts: entries come out as they were added.
    EXPECT_EQ(check.names, expected);
}

// The folder-listing reader decodes the document with the same codec.
TEST(ObexListingDocument, DocumentReadsBackThroughTheDecoder) {
    const std::u16string name = u"\u00c4pfel & Birnen \u20ac \u041c\u0438\u0440";
    const std::string document = Document({Found(name, false, 7)});
    // Each UTF-8 byte decodes to at most one unit, so the document's size plus a terminator is
    // room enough.
    std::vector<WCHAR> text(document.size() + 2);
    int units = Utf8ToUnicode(text.data(), static_cast<int>(text.size()), document.c_str(), 0);
    ASSERT_GT(units, 0);
    // The returned count includes the terminator, hence the minus one.
    const std::u16string decoded(text.data(), static_cast<size_t>(units - 1));
    EXPECT_NE(decoded.find(u"<file name=\"\u00c4pfel &amp; Birnen \u20ac \u041c\u0438\u0440\" size=\"7\""),
              std::u16string::npos);
    EXPECT_EQ(decoded.substr(decoded.size() - 17), u"</folder-listing>");
}

// The checker itself tells broken documents apart.
TEST(ObexListingDocument, CheckerRefusesWhatAReaderWould) {
    if (!CanCheckListings()) GTEST_SKIP() << "no XML parser in this build";
    // A bare ampersand starts an entity reference, which makes the document malformed and not
    // merely invalid.
    const std::string unescaped = std::string(kHead) + "   <file name=\"a&b\"/>\n" + kTail;
    EXPECT_FALSE(CheckListing(unescaped).wellFormed);
    const std::string no_name = std::string(kHead) + "   <file size=\"1\"/>\n" + kTail;
    EXPECT_TRUE(CheckListing(no_name).wellFormed);
    EXPECT_FALSE(CheckListing(no_name).valid);
    // The document type allows the parent line only ahead of the files and folders.
    const std::string late_parent = std::string(kHead) + "   <file name=\"a\"/>\n" + kParent + kTail;
    EXPECT_FALSE(CheckListing(late_parent).valid);
    // These six bytes are the halves of U+1F600, D83D and DE00, each encoded as three bytes.
    // Correct UTF-8 is the single sequence F0 9F 98 80.
    const std::string cesu = std::string(kHead) + "   <file name=\"\xED\xA0\xBD\xED\xB8\x80\"/>\n" + kTail;
    EXPECT_FALSE(CheckListing(cesu).wellFormed) << "surrogates encoded one by one are not UTF-8";
}

TEST(ObexListingDocument, EntryLines) {
    struct Case {
        const char* what;
        WIN32_FIND_DATAW found;
        std::string line;
    };
    // The worst case for the line buffer: 259 quotes of six units each make 1554 units for the
    // name alone. kListingLineUnits has to cover that plus the rest of the line.
    const std::u16string longest(MAX_PATH - 1, u'"');
    const Case cases[] = {
        {"a file", Found(u"a.txt", false, 1500),
         "   <file name=\"a.txt\" size=\"1500\" modified=\"20050102T030405Z\"/>\n"},
        {"a folder", Found(u"docs", true), "   <folder name=\"docs\" modified=\"20050102T030405Z\"/>\n"},
        {"size as a signed 32-bit number", Found(u"big", false, 0xFFFFFFFF),
         "   <file name=\"big\" size=\"-1\" modified=\"20050102T030405Z\"/>\n"},
        {"escaped", Found(u"<&>", false, 0),
         "   <file name=\"&lt;&amp;&gt;\" size=\"0\" modified=\"20050102T030405Z\"/>\n"},
        {"the longest name, every unit escaped", Found(longest, false, 0),
         "   <file name=\"" +
             [] {
                 std::string s;
                 for (int i = 0; i < MAX_PATH - 1; ++i) s += "&quot;";
                 return s;
             }() +
             "\" size=\"0\" modified=\"20050102T030405Z\"/>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WCHAR line[obstore::kListingLineUnits];
        ASSERT_TRUE(obstore::FormatListingLine(c.found, line));
        EXPECT_EQ(Utf8(line), c.line);
    }
}

TEST(ObexListingDocument, EscapingRefusesARoomTooSmall) {
    // Exactly enough for one escaped ampersand: five units and the terminator.
    WCHAR out[6];
    EXPECT_TRUE(obstore::EscapeListingName(u"&", 1, out, 6));
    EXPECT_EQ(std::u16string(out), u"&amp;");
    // Two ampersands need 11 units. The refusal leaves an empty string, not half an entity.
    EXPECT_FALSE(obstore::EscapeListingName(u"&&", 2, out, 6));
    EXPECT_EQ(out[0], 0);
}

}  // namespace
}  // namespace obstore_test
