/*
 * Tests the C runtime's wide-character file calls over device paths. Streams are opened with
 * _wfopen, used through ordinary stdio, and closed before the content is read back, since buffered
 * output may reach the file only at that point. Failures are checked in both errno and, for opens,
 * the last error. Sharing is tested by mixing streams with CreateFileW and DeleteFileW on the same
 * file.
 */
#include "files_test_util.h"

#include <cerrno>
#include <cstring>

namespace files_test {
namespace {

class HostFilesStdioTest : public HostFilesTest {};

TEST_F(HostFilesStdioTest, BinaryWriteThenReadBack) {
    FILE* out = _wfopen(u"\\Temp\\obj.bin", u"wb");
    ASSERT_NE(out, nullptr);
    // The bytes include a zero, a CR LF pair and 0xFF, which would be lost or changed by string
    // handling, newline translation or confusion with EOF.
    const unsigned char bytes[] = {0x00, 0xE9, 0x0D, 0x0A, 0xFF};
    EXPECT_EQ(fwrite(bytes, 1, sizeof bytes, out), sizeof bytes);
    EXPECT_EQ(fclose(out), 0);

    FILE* in = _wfopen(u"\\TEMP\\OBJ.BIN", u"rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(fseek(in, 0, SEEK_END), 0);
    EXPECT_EQ(ftell(in), 5);
    rewind(in);
    EXPECT_EQ(fgetc(in), 0x00);
    EXPECT_EQ(fgetc(in), 0xE9);
    EXPECT_EQ(static_cast<signed char>(0xE9), -23);  // what a caller storing it in a char sees
    unsigned char rest[8];
    // Two of the five bytes were taken by fgetc, so a request for eight returns the remaining
    // three.
    EXPECT_EQ(fread(rest, 1, sizeof rest, in), 3u);
    EXPECT_EQ(memcmp(rest, bytes + 2, 3), 0);  // text and binary alike: no CR LF translation
    EXPECT_EQ(fgetc(in), EOF);
    EXPECT_EQ(fclose(in), 0);
}

TEST_F(HostFilesStdioTest, TextModesPassBytesUnchanged) {
    FILE* out = _wfopen(u"\\Temp\\card.vcf", u"w");
    ASSERT_NE(out, nullptr);
    EXPECT_NE(_setmode(_fileno(out), _O_BINARY), -1);
    EXPECT_GE(fputs("BEGIN:VCARD\r\n", out), 0);
    EXPECT_EQ(fputc('\n', out), '\n');
    fclose(out);
    FILE* in = _wfopen(u"\\Temp\\card.vcf", u"r");
    ASSERT_NE(in, nullptr);
    char line[32] = {};
    // "BEGIN:VCARD" is 11 bytes, CR LF adds 2 and the extra newline 1, which makes 14; a newline
    // translation in either direction would change the count. The zeroed buffer supplies the
    // terminator for the string comparison.
    EXPECT_EQ(fread(line, 1, sizeof line, in), 14u);
    EXPECT_STREQ(line, "BEGIN:VCARD\r\n\n");
    // The position can be restored after a look ahead.
    EXPECT_EQ(fseek(in, 5, SEEK_SET), 0);
    EXPECT_EQ(fgetc(in), ':');
    EXPECT_EQ(ftell(in), 6);
    fclose(in);
}

TEST_F(HostFilesStdioTest, AppendAndUpdateModes) {
    PutFile(u"\\Temp\\log.txt", "one");
    FILE* f = _wfopen(u"\\Temp\\log.txt", u"a");
    ASSERT_NE(f, nullptr);
    fputs(",two", f);
    fclose(f);
    EXPECT_EQ(ReadAll(u"\\Temp\\log.txt"), "one,two");
    // "r+" keeps the content, so three bytes written at the start replace "one" and leave ",two"
    // in place.
    f = _wfopen(u"\\Temp\\log.txt", u"r+b");
    ASSERT_NE(f, nullptr);
    fseek(f, 0, SEEK_SET);
    fputs("ONE", f);
    fclose(f);
    EXPECT_EQ(ReadAll(u"\\Temp\\log.txt"), "ONE,two");
    // Nothing is written here: opening with "w+" is enough to empty the file.
    f = _wfopen(u"\\Temp\\log.txt", u"w+");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(ReadAll(u"\\Temp\\log.txt"), "");
}

TEST_F(HostFilesStdioTest, OpenFailuresSetErrnoAndLastError) {
    PutFile(u"\\Windows\\rom.vcf", "x");
    ASSERT_TRUE(host::MarkRomFile(u"\\Windows\\rom.vcf"));
    struct Case {
        const char16_t* path;
        const char16_t* mode;
        int err;
        DWORD error;
    };
    // errno is coarser than the last error: a missing file and a missing folder both give ENOENT
    // but different device codes. The last three rows are invalid modes, which count as parameter
    // errors even though the path is good.
    const Case cases[] = {
        {u"\\Temp\\none.txt", u"r", ENOENT, ERROR_FILE_NOT_FOUND},
        {u"\\None\\none.txt", u"w", ENOENT, ERROR_PATH_NOT_FOUND},
        {u"\\Windows\\rom.vcf", u"w", EACCES, ERROR_ACCESS_DENIED},
        {u"\\Windows\\rom.vcf", u"r+", EACCES, ERROR_ACCESS_DENIED},
        {u"\\Temp", u"r", EACCES, ERROR_ACCESS_DENIED},
        {u"\\..\\x", u"w", EACCES, ERROR_ACCESS_DENIED},
        {u"\\Temp\\x.txt", u"x", EINVAL, ERROR_INVALID_PARAMETER},
        {u"\\Temp\\x.txt", u"rw", EINVAL, ERROR_INVALID_PARAMETER},
        {u"\\Temp\\x.txt", u"", EINVAL, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        errno = 0;
        SetLastError(kSentinelError);
        EXPECT_EQ(_wfopen(c.path, c.mode), nullptr);
        EXPECT_EQ(errno, c.err);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The invalid modes must be rejected before the open, or a file could be left behind.
    EXPECT_FALSE(Exists(u"\\Temp\\x.txt"));
    // The ROM file refuses "w" and "r+" but still opens for plain reading.
    FILE* rom = _wfopen(u"\\Windows\\rom.vcf", u"rb");
    ASSERT_NE(rom, nullptr);
    fclose(rom);
}

TEST_F(HostFilesStdioTest, StreamsTakePartInSharing) {
    PutFile(u"\\Temp\\shared.txt", "x");
    FILE* f = _wfopen(u"\\Temp\\shared.txt", u"rb");
    ASSERT_NE(f, nullptr);
    // The stream's open shares reading and writing but not deletion, so the file cannot be deleted
    // until fclose.
    EXPECT_EQ(ErrorAfter([] { EXPECT_FALSE(DeleteFileW(u"\\Temp\\shared.txt")); }),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    HANDLE h = CreateFileW(u"\\Temp\\shared.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);  // the runtime's opens deny nobody
    CloseHandle(h);
    fclose(f);
    EXPECT_TRUE(DeleteFileW(u"\\Temp\\shared.txt"));

    PutFile(u"\\Temp\\locked.txt", "x");
    // A share mode of 0 denies other opens, and _wfopen has to respect that although its own open
    // would deny nobody.
    h = CreateFileW(u"\\Temp\\locked.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    errno = 0;
    EXPECT_EQ(_wfopen(u"\\Temp\\locked.txt", u"r"), nullptr);
    EXPECT_EQ(errno, EACCES);
    CloseHandle(h);
}

TEST_F(HostFilesStdioTest, RenameAndRemove) {
    PutFile(u"\\Temp\\listing.tmp", "l");
    PutFile(u"\\Temp\\other", "o");
    EXPECT_EQ(_wrename(u"\\Temp\\listing.tmp", u"rxlobcast.txt"), 0);  // a bare name lands in the root
    EXPECT_EQ(ReadAll(u"\\rxlobcast.txt"), "l");
    errno = 0;
    // The target exists under another spelling, so this also shows that a rename finds it
    // regardless of case and refuses to replace it.
    EXPECT_EQ(_wrename(u"\\Temp\\other", u"\\RXLOBCAST.TXT"), -1);
    EXPECT_EQ(errno, EACCES);
    errno = 0;
    EXPECT_EQ(_wrename(u"\\Temp\\none", u"\\x"), -1);
    EXPECT_EQ(errno, ENOENT);

    EXPECT_EQ(_wremove(u"\\rxlobcast.txt"), 0);
    EXPECT_FALSE(Exists(u"\\rxlobcast.txt"));
    errno = 0;
    EXPECT_EQ(_wremove(u"\\rxlobcast.txt"), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    // _wremove is for files; a folder is refused with EACCES.
    EXPECT_EQ(_wremove(u"\\Temp"), -1);
    EXPECT_EQ(errno, EACCES);
}

TEST_F(HostFilesStdioTest, WideOutputIsUtf8) {
    FILE* f = _wfopen(u"\\$temp.lst", u"w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fputws(u"<?xml version=\"1.0\"?>\n", f), 0);
    // The first character becomes two bytes in UTF-8, the surrogate pair four, and the replacement
    // for the lone surrogate three.
    EXPECT_EQ(fputws(u"\u00C4\U0001F600\xD800!", f), 0);  // a lone surrogate becomes U+FFFD
    // In this wide format %s takes a wide string. The result counts 12 + 5 + 8 + 2 + 3 = 30 units,
    // for the opening text, a.txt, the middle, -5 and the end.
    EXPECT_EQ(fwprintf(f, u"<file name=\"%s\" size=\"%d\"/>", u"a.txt", -5), 30);
    fclose(f);
    EXPECT_EQ(ReadAll(u"\\$temp.lst"),
              "<?xml version=\"1.0\"?>\n\xC3\x84\xF0\x9F\x98\x80\xEF\xBF\xBD!<file name=\"a.txt\" size=\"-5\"/>");
}

}  // namespace
}  // namespace files_test
