/*
 * Covers how device paths become lists of names and how those names map onto host files. The first
 * two tests call the parser alone and need no device root; the rest use the fixture and compare
 * what the public calls report with what std::filesystem sees in the host folder. The main rule
 * under test is that a path stays inside that folder, whether it tries to leave by dot-dot or
 * through a link. Case folding, default folders and host names that a device path cannot express
 * are checked the same way.
 */
#include "files_test_util.h"

#include "files/device_path.h"

#include <fstream>

namespace files_test {
namespace {

using host::files::ParseDevicePath;
using host::files::PathUse;

TEST(HostFilesPath, ParsesSeparatorsDotsAndBareNames) {
    struct Case {
        const char16_t* path;
        std::vector<std::u16string> names;
    };
    // Dots are resolved on the text alone: "\a\..\b" becomes just b, and no folder named a has to
    // exist. The root itself is the empty list.
    const Case cases[] = {
        {u"\\", {}},
        {u"a.txt", {u"a.txt"}},  // no current directory: a bare name is in the root
        {u"\\My Documents\\a.txt", {u"My Documents", u"a.txt"}},
        {u"\\Temp\\\\x", {u"Temp", u"x"}},  // doubled separator
        {u"/Temp/x/", {u"Temp", u"x"}},
        {u"\\a\\.\\b", {u"a", u"b"}},
        {u"\\a\\..\\b", {u"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        auto parsed = ParseDevicePath(c.path);
        ASSERT_TRUE(parsed.Ok());
        EXPECT_EQ(parsed->names, c.names);
    }
}

TEST(HostFilesPath, RefusesInvalidPaths) {
    // A backslash and MAX_PATH letters make one unit more than MAX_PATH, so the path as a whole is
    // too long.
    std::u16string too_long = u"\\" + std::u16string(MAX_PATH, u'a');
    struct Case {
        std::u16string path;
        PathUse use;
        DWORD error;
    };
    // "\a\" plus 256 letters is 259 units, below a MAX_PATH of 260, so there it is the single name
    // that is too long. In "a\..\..\b" the first dot-dot cancels a and the second would climb
    // above the root, which is refused although a name follows.
    const Case cases[] = {
        {u"", PathUse::kName, ERROR_PATH_NOT_FOUND},
        {too_long, PathUse::kName, ERROR_FILENAME_EXCED_RANGE},
        {u"\\a\\" + std::u16string(256, u'b'), PathUse::kName, ERROR_FILENAME_EXCED_RANGE},
        {u"\\a|b", PathUse::kName, ERROR_INVALID_NAME},
        {u"\\a:b", PathUse::kName, ERROR_INVALID_NAME},
        {u"\\a\x01", PathUse::kName, ERROR_INVALID_NAME},
        {u"\\*.txt", PathUse::kName, ERROR_INVALID_NAME},
        {u"\\a*\\b", PathUse::kPattern, ERROR_INVALID_NAME},  // wildcards only in the last name
        {u"..", PathUse::kName, ERROR_ACCESS_DENIED},
        {u"\\..\\..\\etc\\passwd", PathUse::kName, ERROR_ACCESS_DENIED},
        {u"a\\..\\..\\b", PathUse::kName, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        auto parsed = ParseDevicePath(c.path.c_str(), c.use);
        ASSERT_FALSE(parsed.Ok());
        EXPECT_EQ(parsed.ErrorCode(), c.error);
    }
    // The wildcards that kName refuses are accepted in the last name under kPattern. A null path
    // gets a different error from an empty one.
    EXPECT_TRUE(ParseDevicePath(u"\\Temp\\*.v?f", PathUse::kPattern).Ok());
    EXPECT_EQ(ParseDevicePath(nullptr).ErrorCode(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// GoogleTest wants one fixture class per suite, so the tests that need a device root are in a
// suite apart from the plain TEST cases above.
class HostFilesPathTest : public HostFilesTest {};

TEST_F(HostFilesPathTest, FreshDeviceHasDefaultFolders) {
    for (LPCWSTR folder : {u"\\Windows", u"\\My Documents", u"\\Temp"}) {
        EXPECT_EQ(GetFileAttributesW(folder), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    }
    EXPECT_TRUE(std::filesystem::is_directory(FsRoot() / "My Documents"));
}

TEST_F(HostFilesPathTest, PathsThatLeaveTheRootAreRefused) {
    // Something outside the file system folder that an escape would reach.
    std::ofstream(root_.path() / "secret.txt") << "outside";
    // One link is a folder in the middle of a path, the other is the last name itself. Both
    // positions need a check, as resolving only the parent folder would miss the second.
    std::filesystem::create_symlink(root_.path(), FsRoot() / "Temp" / "link");
    std::filesystem::create_symlink(root_.path() / "secret.txt", FsRoot() / "leaf");
    const char16_t* paths[] = {
        u"..",
        u"\\..\\secret.txt",
        u"\\..\\..\\etc\\passwd",
        u"a\\..\\..\\b",
        u"\\Temp\\link\\secret.txt",  // a link inside the folder pointing outside
        u"\\leaf",
    };
    for (const char16_t* path : paths) {
        SCOPED_TRACE(std::string(path, path + std::char_traits<char16_t>::length(path)));
        DWORD error = ErrorAfter([&] {
            EXPECT_EQ(CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
        });
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(DeleteFileW(path));
        EXPECT_FALSE(host::DevicePathToHost(path).has_value());
    }
    // DeleteFileW must neither follow the link and remove its target nor remove the link itself,
    // so both are looked for on the host.
    EXPECT_TRUE(std::filesystem::exists(root_.path() / "secret.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(FsRoot() / "leaf"));
}

TEST_F(HostFilesPathTest, NamesMatchIgnoringCaseAndKeepTheirCase) {
    PutFile(u"\\My Documents\\Report.TXT", "data");
    EXPECT_TRUE(std::filesystem::exists(FsRoot() / "My Documents" / "Report.TXT"));
    EXPECT_EQ(ReadAll(u"\\my documents\\REPORT.txt"), "data");
    // Writing through another spelling keeps the one name.
    PutFile(u"\\MY DOCUMENTS\\report.txt", "new");
    EXPECT_EQ(ReadAll(u"\\My Documents\\Report.TXT"), "new");
    // This relies on a host file system that tells case apart: a second file created under the new
    // spelling would be found here.
    EXPECT_FALSE(std::filesystem::exists(FsRoot() / "My Documents" / "report.txt"));
    // Non-ASCII letters fold too.
    PutFile(u"\\Temp\\\u00C4rger.txt", "x");
    EXPECT_EQ(ReadAll(u"\\temp\\\u00E4RGER.TXT"), "x");
}

TEST_F(HostFilesPathTest, BareNamesAndDoubledSeparatorsResolveFromTheRoot) {
    PutFile(u"rxlobcast.txt", "listing");
    EXPECT_TRUE(std::filesystem::exists(FsRoot() / "rxlobcast.txt"));
    EXPECT_EQ(ReadAll(u"\\\\rxlobcast.txt"), "listing");
    // The bare name, the doubled separator and the dot-dot path all reach the same file in the
    // root.
    EXPECT_EQ(ReadAll(u"\\Temp\\..\\rxlobcast.txt"), "listing");
}

TEST_F(HostFilesPathTest, DevicePathToHostMapsExistingAndNewNames) {
    ASSERT_TRUE(CreateDirectoryW(u"\\Windows\\Sub", nullptr));
    // Names that exist take their stored spelling, so WINDOWS and sub become Windows and Sub. From
    // New on nothing exists, and the caller's spelling is kept; mapping does not require the
    // target to be there.
    auto mapped = host::DevicePathToHost(u"\\WINDOWS\\sub\\New\\peerview.exe");
    ASSERT_TRUE(mapped.has_value());
    EXPECT_EQ(*mapped, FsRoot() / "Windows" / "Sub" / "New" / "peerview.exe");
    EXPECT_EQ(host::DevicePathToHost(u"\\"), FsRoot());
    EXPECT_EQ(host::DeviceFilesRoot(), root_.path() / "fs");
    PutFile(u"\\Temp\\file", "x");
    // A file cannot be a parent folder, so there is no host path to give, while a folder that is
    // merely missing can still be mapped.
    EXPECT_FALSE(host::DevicePathToHost(u"\\Temp\\file\\below").has_value());
    EXPECT_FALSE(host::DevicePathToHost(u"\\a|b").has_value());
}

TEST_F(HostFilesPathTest, HostNamesTheDeviceCannotSpellAreInvisible) {
    // A colon is invalid in a device name, and the byte 0xFF cannot occur in UTF-8, so the second
    // name has no UTF-16 form.
    std::ofstream(FsRoot() / "Temp" / "a:b") << "x";
    std::ofstream(FsRoot() / "Temp" / "bad\xff") << "x";
    WIN32_FIND_DATAW data;
    SetLastError(kSentinelError);
    // With both entries hidden, \Temp looks empty, and a search in an empty folder fails with
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(FindFirstFileW(u"\\Temp\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace files_test
