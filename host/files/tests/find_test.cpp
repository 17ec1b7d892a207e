/*
 * Checks device file searches against a known folder of six small files and one subfolder. The
 * fixture fills \Temp before a test runs, and the Names helper drives a search from FindFirstFileW
 * to FindClose and turns it into a plain list of names that a table of patterns can be compared
 * with. The other tests hold the search handle themselves, to look at the record's fields, at the
 * errors on ended and closed searches, and at changes made while a search is open.
 */
#include "files_test_util.h"

#include "core/handles.h"
#include "host_testing/text.h"

#include <cstring>
#include <vector>

namespace files_test {
namespace {

using host_testing::Narrow;

// The base class's root_ is constructed before SetUp runs, so the entries land in a device root
// that belongs to one test.
class HostFilesFindTest : public HostFilesTest {
protected:
    void SetUp() override {
        for (LPCWSTR name : {u"\\Temp\\a.txt", u"\\Temp\\abc.txt", u"\\Temp\\aXc.txt", u"\\Temp\\b.vcf",
                             u"\\Temp\\C.VCF", u"\\Temp\\noext"}) {
            PutFile(name, "12345");
        }
        ASSERT_TRUE(CreateDirectoryW(u"\\Temp\\Sub", nullptr));
    }

    // Every name a search returns, in order; "<error N>" when it fails.
    static std::vector<std::string> Names(LPCWSTR pattern) {
        // A failed search comes back as a one-element list such as "<error 2>", so a pattern table
        // can hold matches and errors in the same column.
        WIN32_FIND_DATAW data;
        HANDLE h = FindFirstFileW(pattern, &data);
        if (h == INVALID_HANDLE_VALUE) return {"<error " + std::to_string(GetLastError()) + ">"};
        std::vector<std::string> names;
        // FindFirstFileW has already delivered the first match in data, so its name must be stored
        // before FindNextFileW overwrites the record.
        do {
            names.push_back(Narrow(data.cFileName));
        } while (FindNextFileW(h, &data));
        // FindNextFileW returns FALSE both at the end and on a real failure; only the last error
        // tells them apart. It has to be read before FindClose, which could change it.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return names;
    }
};

TEST_F(HostFilesFindTest, WildcardsMatchIgnoringCaseInAStableOrder) {
    using V = std::vector<std::string>;
    // The order ignores case: "abc.txt" precedes "aXc.txt" because b sorts before x. By raw
    // character codes X (0x58) would come before b (0x62), and "C.VCF" would lead the list.
    const V all = {"a.txt", "abc.txt", "aXc.txt", "b.vcf", "C.VCF", "noext", "Sub"};
    struct Case {
        const char16_t* pattern;
        V names;
    };
    // "*c.*" needs a c directly before the dot, so "C.VCF" matches and "b.vcf", whose c is in the
    // extension, does not. A pattern without wildcards still goes through the search and returns
    // the stored spelling: "ABC.TXT" gives "abc.txt".
    const Case cases[] = {
        {u"\\Temp\\*", all},
        {u"\\Temp\\*.*", all},  // also names without a dot
        {u"\\temp\\*.vcf", {"b.vcf", "C.VCF"}},
        {u"\\Temp\\a?c.txt", {"abc.txt", "aXc.txt"}},
        {u"\\Temp\\A*", {"a.txt", "abc.txt", "aXc.txt"}},
        {u"\\Temp\\noext.*", {"noext"}},
        {u"\\Temp\\*c.*", {"abc.txt", "aXc.txt", "C.VCF"}},
        {u"\\Temp\\sub", {"Sub"}},
        {u"\\Temp\\ABC.TXT", {"abc.txt"}},
        {u"\\\\Temp\\\\*.txt", {"a.txt", "abc.txt", "aXc.txt"}},
        {u"\\Temp\\zz*", {"<error 2>"}},     // ERROR_FILE_NOT_FOUND
        {u"\\Temp\\Sub\\*", {"<error 2>"}},  // an empty folder
        {u"\\None\\*", {"<error 3>"}},       // ERROR_PATH_NOT_FOUND
        {u"\\Temp\\a.txt\\*", {"<error 3>"}},
        {u"\\", {"<error 2>"}},
        {u"\\Temp\\", {"<error 2>"}},
        {u"\\Temp\\a|*", {"<error 123>"}},  // ERROR_INVALID_NAME
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(Names(c.pattern), c.names);
    }
}

TEST_F(HostFilesFindTest, RootListingHasNoDotEntriesOrLinks) {
    // The link is made directly on the host, beside the default folders. Its absence from both
    // listings shows that links are left out, and the bare "*.*" shows that a pattern without a
    // folder searches the root.
    std::filesystem::create_symlink("/etc", FsRoot() / "etc");
    EXPECT_EQ(Names(u"\\*"), (std::vector<std::string>{"My Documents", "Temp", "Windows"}));
    EXPECT_EQ(Names(u"*.*"), (std::vector<std::string>{"My Documents", "Temp", "Windows"}));
}

TEST_F(HostFilesFindTest, FindDataDescribesTheEntry) {
    HANDLE h = CreateFileW(u"\\Temp\\abc.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const FILETIME write{0x6B49D200, 0x01C76174};
    SetFileTime(h, nullptr, nullptr, &write);
    CloseHandle(h);
    ASSERT_TRUE(host::MarkRomFile(u"\\Temp\\b.vcf"));

    WIN32_FIND_DATAW data;
    // The 0xCC fill makes a field that the search fails to write stand out, since zeroed memory
    // would hide a missing high size or name terminator.
    memset(&data, 0xCC, sizeof data);
    HANDLE find = FindFirstFileW(u"\\Temp\\abc.txt", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &write), 0);
    EXPECT_EQ(Narrow(data.cFileName), "abc.txt");
    // "abc.txt" has seven units, at indexes 0 to 6, so index 7 must hold the terminator.
    EXPECT_EQ(data.cFileName[7], 0);
    FindClose(find);

    find = FindFirstFileW(u"\\Temp\\b.vcf", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // Equality, not a bit test: a ROM file must show these two attributes and no
    // FILE_ATTRIBUTE_ARCHIVE.
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_READONLY));
    FindClose(find);

    find = FindFirstFileW(u"\\Temp\\Sub", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // The same record was last filled for a five-byte file, so a size left unwritten for the
    // folder would show up as 5 here.
    EXPECT_EQ(data.nFileSizeLow, 0u);
    FindClose(find);
}

TEST_F(HostFilesFindTest, EndAndCloseErrorsLeaveTheDataAlone) {
    const size_t handles_before = host::OpenHandleCount();
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(u"\\Temp\\noext", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    WIN32_FIND_DATAW untouched;
    memset(&untouched, 0xCC, sizeof untouched);
    // "noext" matches one entry, so the next call is already at the end. Refilling the record
    // first lets the memcmp below prove that neither failing call wrote to it.
    data = untouched;
    EXPECT_EQ(ErrorAfter([&] { EXPECT_FALSE(FindNextFileW(find, &data)); }), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_EQ(ErrorAfter([&] { EXPECT_FALSE(FindNextFileW(find, &data)); }), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_EQ(memcmp(&data, &untouched, sizeof data), 0);
    EXPECT_TRUE(FindClose(find));
    EXPECT_EQ(host::OpenHandleCount(), handles_before);
    // The closed handle value is used again on purpose: closing twice and continuing a closed
    // search must both report a bad handle.
    EXPECT_EQ(ErrorAfter([&] { EXPECT_FALSE(FindClose(find)); }), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(ErrorAfter([&] { EXPECT_FALSE(FindNextFileW(find, &data)); }), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // A failed search leaves the caller's record as it was.
    EXPECT_EQ(FindFirstFileW(u"\\Temp\\zz*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(memcmp(&data, &untouched, sizeof data), 0);
    EXPECT_EQ(host::OpenHandleCount(), handles_before);

    // A file handle is not a search.
    HANDLE file = CreateFileW(u"\\Temp\\noext", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The refused FindClose must also leave the file open, which the CloseHandle after it
    // confirms.
    EXPECT_EQ(ErrorAfter([&] { EXPECT_FALSE(FindClose(file)); }), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(HostFilesFindTest, SearchIsASnapshot) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(u"\\Temp\\*.vcf", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(DeleteFileW(u"\\Temp\\C.VCF"));  // deleting while a search runs, as Erase does
    PutFile(u"\\Temp\\d.vcf", "d");
    ASSERT_TRUE(FindNextFileW(find, &data));
    // C.VCF is still returned although it was deleted after the search began, and d.vcf, created
    // meanwhile, is not: the next call reports the end.
    EXPECT_EQ(Narrow(data.cFileName), "C.VCF");
    EXPECT_FALSE(FindNextFileW(find, &data));
    FindClose(find);
}

}  // namespace
}  // namespace files_test
