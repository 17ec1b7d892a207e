/*
 * Exercises reading, writing, seeking, sizing and time stamps through an open file handle, mostly
 * on the single file \Temp\io.bin. Tests open it through a helper that shares nothing, so a handle
 * has to be closed before the file is opened again or read back with ReadAll. Error checks preset
 * the last error to a sentinel, and often the byte count too, so that a value the call failed to
 * set is noticed. Several tests then query the position or content again to show that a refused
 * call changed nothing.
 */
#include "files_test_util.h"

#include <sys/xattr.h>

#include <cstring>

namespace files_test {
namespace {

class HostFilesIoTest : public HostFilesTest {
protected:
    // The device's creation time needs user extended attributes on the host.
    static bool HostKeepsCreationTimes() {
        // The probe goes on a folder inside the device root, so it asks the file system that holds
        // the test's files. Flags of 0 let the attribute be created or replaced, so a repeated
        // probe gives the same answer.
        std::string probe = (FsRoot() / "Temp").string();
        return setxattr(probe.c_str(), "user.handheld.probe", "1", 1, 0) == 0;
    }

    // The default OPEN_ALWAYS creates an empty file in a fresh root; tests that first write the
    // file with PutFile pass OPEN_EXISTING. A failed open is recorded but does not stop the test,
    // and the caller owns the returned handle.
    HANDLE Open(DWORD access, DWORD disposition = OPEN_ALWAYS) {
        HANDLE h = CreateFileW(u"\\Temp\\io.bin", access, 0, nullptr, disposition, 0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        return h;
    }
};

TEST_F(HostFilesIoTest, WritesReadsAndMovesThePosition) {
    HANDLE h = Open(GENERIC_READ | GENERIC_WRITE);
    DWORD count = kSentinelError;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &count, nullptr));
    EXPECT_EQ(count, 10u);
    // Moving by 0 from the current position is how these tests ask where the handle stands without
    // changing it.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    char buffer[16] = {};
    ASSERT_TRUE(ReadFile(h, buffer, 3, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "234");
    // The file has 10 bytes, so -2 from the end is position 8. The 16-byte read then succeeds with
    // the 2 bytes that are left.
    EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 8u);
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "89");
    // At the end: success with nothing read.
    count = kSentinelError;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(count, 0u);
    // Writing past the end fills the gap with zeros.
    EXPECT_EQ(SetFilePointer(h, 12, nullptr, FILE_BEGIN), 12u);
    // One byte written at 12 in a 10-byte file leaves a gap at 10 and 11 and makes the size 13.
    // The expected string is built with an explicit length because it contains those zero bytes.
    ASSERT_TRUE(WriteFile(h, "x", 1, &count, nullptr));
    DWORD high = kSentinelError;
    EXPECT_EQ(GetFileSize(h, &high), 13u);
    EXPECT_EQ(high, 0u);
    CloseHandle(h);
    EXPECT_EQ(ReadAll(u"\\Temp\\io.bin"), std::string("0123456789\0\0x", 13));
}

TEST_F(HostFilesIoTest, SeekErrorsLeaveThePositionAlone) {
    HANDLE h = Open(GENERIC_READ | GENERIC_WRITE);
    DWORD count = 0;
    WriteFile(h, "abcd", 4, &count, nullptr);
    SetFilePointer(h, 1, nullptr, FILE_BEGIN);
    struct Case {
        LONG distance;
        DWORD method;
        DWORD error;
    };
    // With 4 bytes in the file and the position at 1, the first three cases aim at 1-2, 0-1 and
    // 4-5, each of them -1. In the last one 3 is not one of the three move methods.
    const Case cases[] = {
        {-2, FILE_CURRENT, ERROR_NEGATIVE_SEEK},
        {-1, FILE_BEGIN, ERROR_NEGATIVE_SEEK},
        {-5, FILE_END, ERROR_NEGATIVE_SEEK},
        {0, 3, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        SetLastError(kSentinelError);
        EXPECT_EQ(SetFilePointer(h, c.distance, nullptr, c.method), INVALID_SET_FILE_POINTER);
        EXPECT_EQ(GetLastError(), c.error);
        // A position still at 1 proves that the failed move had no effect, and gives the next case
        // the same start.
        EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 1u);
    }
    CloseHandle(h);
}

TEST_F(HostFilesIoTest, HighPartsOfPositionAndSize) {
    HANDLE h = Open(GENERIC_READ | GENERIC_WRITE);
    // 0xFFFFFFFF is a real position here: the last error says so.
    LONG high = 0;
    SetLastError(kSentinelError);
    // With a high part supplied, the distance is the low half of a 64-bit value, so -1 stands for
    // 0xFFFFFFFF. Without that pointer the same -1 from FILE_BEGIN is a negative seek.
    EXPECT_EQ(SetFilePointer(h, -1, &high, FILE_BEGIN), 0xFFFFFFFFu);  // high 0, low 0xFFFFFFFF
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(high, 0);
    high = 1;
    // High 1 and low 16 give 0x100000010. The low half comes back as the result and the high half
    // through the pointer.
    EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    // Without the high part a position past 4 GB cannot be told.
    SetLastError(kSentinelError);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(h);
}

TEST_F(HostFilesIoTest, SeekPastFourGigabytesWithoutHighPartLeavesThePositionAlone) {
    HANDLE h = Open(GENERIC_READ | GENERIC_WRITE);
    LONG high = 0;
    // The high pointer is needed even though it holds 0: it makes 0xFFFFFFF0 a large positive
    // offset and not -16.
    ASSERT_EQ(SetFilePointer(h, static_cast<LONG>(0xFFFFFFF0u), &high, FILE_BEGIN), 0xFFFFFFF0u);
    SetLastError(kSentinelError);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, which does not fit in the 32-bit result. The move must be
    // refused before it takes effect, as the query with a high part then confirms.
    EXPECT_EQ(SetFilePointer(h, 0x20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    high = 0;
    EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_CURRENT), 0xFFFFFFF0u);
    EXPECT_EQ(high, 0);
    CloseHandle(h);
}

TEST_F(HostFilesIoTest, HandleAccessIsEnforced) {
    PutFile(u"\\Temp\\io.bin", "data");
    HANDLE reader = Open(GENERIC_READ, OPEN_EXISTING);
    DWORD count = kSentinelError;
    SetLastError(kSentinelError);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The count is reset to 0 even when the call is refused, so a caller that looks only at the
    // count sees no progress.
    EXPECT_EQ(count, 0u);
    // The unary plus turns each lambda into a plain function pointer. Lambdas have distinct types,
    // and the braced list needs a single one.
    for (auto call : {+[](HANDLE h) { return SetEndOfFile(h); }, +[](HANDLE h) { return FlushFileBuffers(h); },
                      +[](HANDLE h) {
                          FILETIME ft{1, 1};
                          return SetFileTime(h, nullptr, nullptr, &ft);
                      }}) {
        SetLastError(kSentinelError);
        EXPECT_FALSE(call(reader));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    CloseHandle(reader);

    HANDLE writer = Open(GENERIC_WRITE, OPEN_EXISTING);
    char buffer[4];
    count = kSentinelError;
    SetLastError(kSentinelError);
    EXPECT_FALSE(ReadFile(writer, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(count, 0u);
    CloseHandle(writer);
    EXPECT_EQ(ReadAll(u"\\Temp\\io.bin"), "data");
}

TEST_F(HostFilesIoTest, CallsOnBadHandlesAndArguments) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Opened and closed at once to obtain a handle value that was valid but no longer is. The
    // event covers the other case, a live handle that is not a file.
    HANDLE closed = Open(GENERIC_READ | GENERIC_WRITE);
    CloseHandle(closed);
    for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, event, closed}) {
        SCOPED_TRACE(testing::Message() << "handle " << bad);
        char buffer[4];
        DWORD count = kSentinelError;
        // The inner expectation checks the return value and ErrorAfter the last error, so a call
        // that fails without setting the error leaves the sentinel and is caught.
        auto expect_invalid = [](auto call) { EXPECT_EQ(ErrorAfter(call), static_cast<DWORD>(ERROR_INVALID_HANDLE)); };
        expect_invalid([&] { EXPECT_FALSE(ReadFile(bad, buffer, sizeof buffer, &count, nullptr)); });
        EXPECT_EQ(count, 0u);
        expect_invalid([&] { EXPECT_FALSE(WriteFile(bad, buffer, sizeof buffer, &count, nullptr)); });
        expect_invalid([&] { EXPECT_EQ(SetFilePointer(bad, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER); });
        expect_invalid([&] { EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE); });
        expect_invalid([&] { EXPECT_FALSE(SetEndOfFile(bad)); });
        // Three null time pointers are passed, yet the expected error is still the one for the
        // handle.
        expect_invalid([&] { EXPECT_FALSE(GetFileTime(bad, nullptr, nullptr, nullptr)); });
    }
    CloseHandle(event);

    HANDLE h = Open(GENERIC_READ | GENERIC_WRITE);
    OVERLAPPED overlapped{};
    DWORD count = 0;
    char buffer[4];
    EXPECT_EQ(ErrorAfter([&] { EXPECT_FALSE(ReadFile(h, buffer, 4, &count, &overlapped)); }),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));  // no overlapped I/O on the platform
    // A null buffer with a nonzero length is a parameter error on a valid handle, unlike the
    // handle errors above.
    EXPECT_EQ(ErrorAfter([&] { EXPECT_FALSE(WriteFile(h, nullptr, 4, &count, nullptr)); }),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(h);
}

TEST_F(HostFilesIoTest, SetEndOfFileCutsOrExtendsAtThePosition) {
    PutFile(u"\\Temp\\io.bin", "0123456789");
    HANDLE h = Open(GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    // SetEndOfFile takes the new size from the position: at 4 it cuts ten bytes to four, and at 6
    // it grows the file by two zero bytes. The digits 4 and 5 that were cut off do not come back.
    SetFilePointer(h, 4, nullptr, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 4u);
    SetFilePointer(h, 6, nullptr, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 6u);
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
    EXPECT_EQ(ReadAll(u"\\Temp\\io.bin"), std::string("0123\0\0", 6));
}

TEST_F(HostFilesIoTest, FileTimesRoundTrip) {
    HANDLE h = Open(GENERIC_READ | GENERIC_WRITE);
    // 2007-03-08 10:30:16 UTC, and a time with 100 ns detail.
    const FILETIME creation{0x5A8F6000, 0x01C76173};
    const FILETIME access{0x12345677, 0x01C80000};
    const FILETIME write{0x6B49D200, 0x01C76174};
    EXPECT_TRUE(SetFileTime(h, &creation, &access, &write));
    FILETIME c{}, a{}, w{};
    EXPECT_TRUE(GetFileTime(h, &c, &a, &w));
    EXPECT_EQ(CompareFileTime(&a, &access), 0);
    EXPECT_EQ(CompareFileTime(&w, &write), 0);
    // Access and write times are compared on any host, the creation time only where the probe
    // shows that the host can store it.
    if (HostKeepsCreationTimes()) {
        EXPECT_EQ(CompareFileTime(&c, &creation), 0);
    }
    // NULL leaves a time as it is.
    const FILETIME later{0x6B49D200, 0x01C80000};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &later));
    // A null output pointer skips that time, so the creation time is not asked for again. The
    // access time must still be the one set first.
    EXPECT_TRUE(GetFileTime(h, nullptr, &a, &w));
    EXPECT_EQ(CompareFileTime(&a, &access), 0);
    EXPECT_EQ(CompareFileTime(&w, &later), 0);
    CloseHandle(h);

    WIN32_FIND_DATAW data;
    // The search starts after the handle is closed, so it shows that the write time was kept with
    // the file and is the same when read by path.
    HANDLE find = FindFirstFileW(u"\\Temp\\io.bin", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &later), 0);
    FindClose(find);
}

}  // namespace
}  // namespace files_test
