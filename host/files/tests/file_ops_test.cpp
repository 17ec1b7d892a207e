/*
 * Tests the calls that work on whole files and folders by path: delete, move, copy, create and
 * remove directory, and attributes. Most tests build a small tree under \Temp, run a table of
 * calls that must fail with a given error, then check that the failures changed nothing and that
 * the valid call works. Paths are often respelled in another case, because lookups must ignore it.
 * A successful call is expected to leave the sentinel in the last error, unlike CreateFileW, which
 * sets it on success too.
 */
#include "files_test_util.h"

namespace files_test {
namespace {

class HostFilesOpsTest : public HostFilesTest {};

TEST_F(HostFilesOpsTest, DeleteFileErrors) {
    PutFile(u"\\Temp\\a.txt", "a");
    PutFile(u"\\Temp\\ro.txt", "r");
    ASSERT_TRUE(SetFileAttributesW(u"\\Temp\\ro.txt", FILE_ATTRIBUTE_READONLY));
    // Grants all sharing on purpose: deletion is refused because the file is open at all, not
    // because of a sharing mode.
    HANDLE open = CreateFileW(u"\\Temp\\a.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    const PathCase cases[] = {
        {u"\\Temp\\none.txt", ERROR_FILE_NOT_FOUND},
        {u"\\None\\a.txt", ERROR_PATH_NOT_FOUND},
        {u"\\Temp", ERROR_ACCESS_DENIED},
        {u"\\Temp\\ro.txt", ERROR_ACCESS_DENIED},
        {u"\\Temp\\A.TXT", ERROR_SHARING_VIOLATION},
        {u"\\Temp\\keep.txt\\", ERROR_INVALID_NAME},  // a file named as a folder
    };
    // Must exist before the table runs, so that the row with the trailing backslash fails for its
    // form and not for a missing file.
    PutFile(u"\\Temp\\keep.txt", "k");
    ExpectFailures(cases, DeleteFileW);
    EXPECT_TRUE(Exists(u"\\Temp\\keep.txt"));
    CloseHandle(open);
    // The same file as in the sharing row above; closing the handle was enough to make it
    // deletable.
    EXPECT_EQ(ErrorAfter([] { EXPECT_TRUE(DeleteFileW(u"\\temp\\A.txt")); }), kSentinelError);  // untouched on success
    EXPECT_FALSE(Exists(u"\\Temp\\a.txt"));
    EXPECT_TRUE(Exists(u"\\Temp\\ro.txt"));
}

TEST_F(HostFilesOpsTest, MoveFileRefusesAnExistingTarget) {
    PutFile(u"\\Temp\\a.txt", "a");
    PutFile(u"\\Temp\\b.txt", "b");
    EXPECT_EQ(ErrorAfter([] { EXPECT_FALSE(MoveFileW(u"\\Temp\\a.txt", u"\\Temp\\b.txt")); }),
              static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The target differs from b.txt only in case, so it counts as existing; otherwise the host
    // folder could end up with two files that the device cannot tell apart.
    EXPECT_EQ(ErrorAfter([] { EXPECT_FALSE(MoveFileW(u"\\Temp\\a.txt", u"\\TEMP\\B.TXT")); }),
              static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(ReadAll(u"\\Temp\\a.txt"), "a");
    EXPECT_EQ(ReadAll(u"\\Temp\\b.txt"), "b");

    EXPECT_EQ(ErrorAfter([] { EXPECT_TRUE(MoveFileW(u"\\temp\\A.txt", u"\\My Documents\\c.txt")); }), kSentinelError);
    EXPECT_FALSE(Exists(u"\\Temp\\a.txt"));
    EXPECT_EQ(ReadAll(u"\\My Documents\\c.txt"), "a");
}

TEST_F(HostFilesOpsTest, MoveFileChangesCaseOfTheSameName) {
    PutFile(u"\\Temp\\name.txt", "n");
    // The target name resolves to the source itself, so the rule against existing targets must
    // make an exception here.
    EXPECT_TRUE(MoveFileW(u"\\Temp\\name.txt", u"\\Temp\\Name.TXT"));
    // Looks at the host folder directly, because the device calls ignore case and would find the
    // file under either spelling.
    EXPECT_TRUE(std::filesystem::exists(FsRoot() / "Temp" / "Name.TXT"));
    EXPECT_FALSE(std::filesystem::exists(FsRoot() / "Temp" / "name.txt"));
    EXPECT_EQ(ReadAll(u"\\Temp\\name.txt"), "n");
}

TEST_F(HostFilesOpsTest, MoveFileErrors) {
    PutFile(u"\\Temp\\a.txt", "a");
    ASSERT_TRUE(CreateDirectoryW(u"\\Temp\\Dir", nullptr));
    HANDLE open = CreateFileW(u"\\Temp\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A folder cannot move below itself, and the root can be neither moved nor replaced. The last
    // row names a.txt while it is still open and expects ERROR_INVALID_NAME, so a bad target name
    // is reported ahead of the sharing violation.
    const PathPairCase cases[] = {
        {u"\\Temp\\none.txt", u"\\Temp\\x.txt", ERROR_FILE_NOT_FOUND},
        {u"\\None\\a.txt", u"\\Temp\\x.txt", ERROR_PATH_NOT_FOUND},
        {u"\\Temp\\a.txt", u"\\Temp\\x.txt", ERROR_SHARING_VIOLATION},  // open files stay put
        {u"\\Temp\\Dir", u"\\None\\Dir", ERROR_PATH_NOT_FOUND},
        {u"\\Temp\\Dir", u"\\Temp\\Dir\\Inner", ERROR_ACCESS_DENIED},
        {u"\\Temp\\Dir", u"\\", ERROR_ALREADY_EXISTS},
        {u"\\", u"\\Temp\\Root", ERROR_ACCESS_DENIED},
        {u"\\Temp\\a.txt", u"\\Temp\\a|b", ERROR_INVALID_NAME},
    };
    ExpectFailures(cases, MoveFileW);
    CloseHandle(open);
    // Folders move with their content.
    PutFile(u"\\Temp\\Dir\\in.txt", "in");
    EXPECT_TRUE(MoveFileW(u"\\Temp\\Dir", u"\\My Documents\\Moved"));
    EXPECT_EQ(ReadAll(u"\\My Documents\\Moved\\in.txt"), "in");
}

TEST_F(HostFilesOpsTest, CopyFileCopiesBytesTimeAndReadOnly) {
    PutFile(u"\\Temp\\src.txt", "content");
    // The time is set through a write handle, so this has to happen before the file becomes
    // read-only; after that a GENERIC_WRITE open is refused.
    HANDLE h = CreateFileW(u"\\Temp\\src.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The low half comes first in FILETIME. A fixed time set explicitly cannot match the copy's
    // own creation time by chance.
    const FILETIME write{0x6B49D200, 0x01C76174};
    SetFileTime(h, nullptr, nullptr, &write);
    CloseHandle(h);
    ASSERT_TRUE(SetFileAttributesW(u"\\Temp\\src.txt", FILE_ATTRIBUTE_READONLY));

    EXPECT_TRUE(CopyFileW(u"\\Temp\\src.txt", u"\\Temp\\dst.txt", TRUE));
    EXPECT_EQ(ReadAll(u"\\Temp\\dst.txt"), "content");
    EXPECT_EQ(GetFileAttributesW(u"\\Temp\\dst.txt"),
              static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(u"\\Temp\\dst.txt", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // Demands equality to the last 100 ns tick, so the stored time may not be rounded on the way.
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &write), 0);
    FindClose(find);

    // The target is read-only as well, but with TRUE as the last argument its existence is what
    // gets reported.
    EXPECT_EQ(ErrorAfter([] { EXPECT_FALSE(CopyFileW(u"\\Temp\\src.txt", u"\\Temp\\DST.txt", TRUE)); }),
              static_cast<DWORD>(ERROR_FILE_EXISTS));
    // Overwriting a read-only target is refused; a writable one is replaced.
    EXPECT_EQ(ErrorAfter([] { EXPECT_FALSE(CopyFileW(u"\\Temp\\src.txt", u"\\Temp\\dst.txt", FALSE)); }),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The old content has 25 bytes and the new one 7, so a copy that did not cut the target would
    // leave 18 old bytes at the end.
    PutFile(u"\\Temp\\other.txt", "a much longer old content");
    EXPECT_TRUE(CopyFileW(u"\\Temp\\src.txt", u"\\Temp\\other.txt", FALSE));
    EXPECT_EQ(ReadAll(u"\\Temp\\other.txt"), "content");
}

TEST_F(HostFilesOpsTest, CopyFileErrors) {
    PutFile(u"\\Temp\\src.txt", "content");
    const PathPairCase cases[] = {
        {u"\\Temp\\none.txt", u"\\Temp\\x.txt", ERROR_FILE_NOT_FOUND},
        {u"\\Temp\\src.txt", u"\\None\\x.txt", ERROR_PATH_NOT_FOUND},
        {u"\\Temp", u"\\Temp\\x.txt", ERROR_ACCESS_DENIED},
        {u"\\Temp\\src.txt", u"\\TEMP\\SRC.TXT", ERROR_SHARING_VIOLATION},  // onto itself: never truncated
    };
    // Passes FALSE, so overwriting is permitted and the self-copy row is not refused merely
    // because its target exists.
    ExpectFailures(cases, [](LPCWSTR from, LPCWSTR to) { return CopyFileW(from, to, FALSE); });
    EXPECT_EQ(ReadAll(u"\\Temp\\src.txt"), "content");
}

TEST_F(HostFilesOpsTest, CopyOfARomFileIsAnOrdinaryFile) {
    PutFile(u"\\Windows\\card.vcf", "BEGIN:VCARD");
    // Marking also makes the source read-only. An ordinary read-only source passes that attribute
    // on to its copy, but a ROM file must not, or the copy could not be deleted below.
    ASSERT_TRUE(host::MarkRomFile(u"\\Windows\\card.vcf"));
    EXPECT_TRUE(CopyFileW(u"\\Windows\\card.vcf", u"\\My Documents\\card.vcf", TRUE));
    EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\card.vcf"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(DeleteFileW(u"\\My Documents\\card.vcf"));
}

TEST_F(HostFilesOpsTest, CreateAndRemoveDirectory) {
    EXPECT_EQ(ErrorAfter([] { EXPECT_TRUE(CreateDirectoryW(u"\\My Documents\\Bluetooth Shared Folder", nullptr)); }),
              kSentinelError);
    EXPECT_EQ(GetFileAttributesW(u"\\my documents\\bluetooth shared folder"),
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    PutFile(u"\\Temp\\file", "f");
    // A file of the same name blocks a new folder just as a folder does, and a file in the place
    // of the parent counts as a missing path.
    const PathCase create_cases[] = {
        {u"\\My Documents\\BLUETOOTH Shared Folder", ERROR_ALREADY_EXISTS},
        {u"\\Temp\\file", ERROR_ALREADY_EXISTS},
        {u"\\", ERROR_ALREADY_EXISTS},
        {u"\\None\\New", ERROR_PATH_NOT_FOUND},
        {u"\\Temp\\file\\New", ERROR_PATH_NOT_FOUND},
        {u"\\Temp\\a?b", ERROR_INVALID_NAME},
    };
    ExpectFailures(create_cases, [](LPCWSTR path) { return CreateDirectoryW(path, nullptr); });

    ASSERT_TRUE(CreateDirectoryW(u"\\Temp\\Full", nullptr));
    PutFile(u"\\Temp\\Full\\x", "x");
    // A missing folder gives ERROR_FILE_NOT_FOUND when only the last component is absent,
    // ERROR_PATH_NOT_FOUND when its parent is. A file is told apart by ERROR_DIRECTORY.
    const PathCase remove_cases[] = {
        {u"\\Temp\\Full", ERROR_DIR_NOT_EMPTY},
        {u"\\Temp\\None", ERROR_FILE_NOT_FOUND},
        {u"\\None\\None", ERROR_PATH_NOT_FOUND},
        {u"\\Temp\\file", ERROR_DIRECTORY},
        {u"\\", ERROR_ACCESS_DENIED},
    };
    ExpectFailures(remove_cases, RemoveDirectoryW);
    // Removal is not recursive, so the folder has to be emptied first.
    EXPECT_TRUE(DeleteFileW(u"\\Temp\\Full\\x"));
    EXPECT_TRUE(RemoveDirectoryW(u"\\TEMP\\full"));
    EXPECT_FALSE(Exists(u"\\Temp\\Full"));
}

TEST_F(HostFilesOpsTest, GetAndSetAttributes) {
    PutFile(u"\\Temp\\f.txt", "f");
    EXPECT_EQ(GetFileAttributesW(u"\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesW(u"\\Temp\\f.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(ErrorAfter([] { EXPECT_EQ(GetFileAttributesW(u"\\Temp\\none"), INVALID_FILE_ATTRIBUTES); }),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ErrorAfter([] { EXPECT_EQ(GetFileAttributesW(u"\\None\\none"), INVALID_FILE_ATTRIBUTES); }),
              static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    EXPECT_TRUE(SetFileAttributesW(u"\\Temp\\f.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesW(u"\\Temp\\f.txt"),
              static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    // FILE_ATTRIBUTE_NORMAL clears read-only but is not itself reported back; the file still shows
    // the archive bit. The delete that follows works only because read-only is gone.
    EXPECT_TRUE(SetFileAttributesW(u"\\Temp\\f.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(u"\\Temp\\f.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(DeleteFileW(u"\\Temp\\f.txt"));
    EXPECT_EQ(ErrorAfter([] { EXPECT_FALSE(SetFileAttributesW(u"\\Temp\\f.txt", FILE_ATTRIBUTE_NORMAL)); }),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace files_test
