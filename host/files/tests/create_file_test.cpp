/*
 * Tests CreateFileW from the path to the handle: what each disposition does to a file and to the
 * last error, which error a bad path gives, how read-only and ROM files refuse changes, and when
 * sharing modes let a second open in. The later tests cover names such as COM5:, which bypass the
 * file system and go to an installed handler; the fake stream object it supplies then answers
 * ReadFile, WriteFile and SetFilePointer. Tests that check the last error put a sentinel there
 * first, so a stale value cannot pass for a result.
 */
#include "files_test_util.h"

#include "files/device_open.h"
#include "files/stream_object.h"

#include "core/win_result.h"

#include <vector>

namespace files_test {
namespace {

class HostFilesCreateTest : public HostFilesTest {};

TEST_F(HostFilesCreateTest, DispositionsOnExistingAndMissingFiles) {
    struct Case {
        const char* name;
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;          // last error after the call
        const char* content;  // afterwards; nullptr: no file
    };
    const Case cases[] = {
        {"create new, missing", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {"create new, exists", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {"create always, missing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"create always, exists", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {"open existing, missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"open existing, exists", OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {"open always, missing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"open always, exists", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {"truncate existing, missing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"truncate existing, exists", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LPCWSTR path = u"\\Temp\\d.txt";
        // Clears what the previous row left. The result is ignored because the file is often
        // missing, and that failure may change the last error, which is why the sentinel is set
        // only after the setup.
        DeleteFileW(path);
        if (c.exists) PutFile(path, "old");
        SetLastError(kSentinelError);
        HANDLE h =
            CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Read before any other call on the files, since CloseHandle or ReadAll could replace the
        // value. For OPEN_ALWAYS and CREATE_ALWAYS the open succeeds and ERROR_ALREADY_EXISTS only
        // tells that the file was there before.
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        if (h != INVALID_HANDLE_VALUE) {
            // An open file cannot be deleted, so a handle left open here would make the
            // DeleteFileW of the next row fail.
            EXPECT_TRUE(CloseHandle(h));
        }
        // An empty string expects a file of no bytes, as after truncation; a null pointer expects
        // no file at all, so a failed open must not have created one.
        if (c.content) {
            EXPECT_EQ(ReadAll(path), c.content);
        } else {
            EXPECT_FALSE(Exists(path));
        }
    }
}

TEST_F(HostFilesCreateTest, ErrorsTellMissingFileFromMissingFolder) {
    PutFile(u"\\Temp\\file.txt", "x");
    struct Case {
        const char16_t* path;
        DWORD disposition;
        DWORD error;
    };
    // A missing last component gives ERROR_FILE_NOT_FOUND, a missing or non-folder parent
    // ERROR_PATH_NOT_FOUND, even when the disposition could create the file. The dispositions 0
    // and 6 lie just outside the valid range, CREATE_NEW (1) to TRUNCATE_EXISTING (5). For a
    // folder the error depends on the disposition: CREATE_NEW sees a name already taken,
    // OPEN_EXISTING something that cannot be opened as a file.
    const Case cases[] = {
        {u"\\Temp\\none.txt", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {u"\\NoFolder\\none.txt", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {u"\\NoFolder\\none.txt", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {u"\\Temp\\file.txt\\below", OPEN_ALWAYS, ERROR_PATH_NOT_FOUND},
        {u"\\Temp\\file.txt\\", OPEN_EXISTING, ERROR_INVALID_NAME},  // a file named as a folder
        {u"\\Temp\\file.txt\\", CREATE_ALWAYS, ERROR_INVALID_NAME},
        {u"\\Temp", OPEN_EXISTING, ERROR_ACCESS_DENIED},  // a folder is not a file
        {u"\\Temp", CREATE_NEW, ERROR_FILE_EXISTS},
        {u"\\", OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {u"\\Temp\\x.txt", 0, ERROR_INVALID_PARAMETER},
        {u"\\Temp\\x.txt", 6, ERROR_INVALID_PARAMETER},
        {u"\\Temp\\a<b", CREATE_ALWAYS, ERROR_INVALID_NAME},
        {u"", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        DWORD error = ErrorAfter([&] {
            EXPECT_EQ(CreateFileW(c.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr),
                      INVALID_HANDLE_VALUE);
        });
        EXPECT_EQ(error, c.error);
    }
    // The file exists, so the refusal comes from the missing GENERIC_WRITE and not from the path;
    // the content check below proves that nothing was truncated before the refusal.
    DWORD error = ErrorAfter([] {
        EXPECT_EQ(CreateFileW(u"\\Temp\\file.txt", GENERIC_READ, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
    });
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));  // truncating needs write access
    EXPECT_EQ(ReadAll(u"\\Temp\\file.txt"), "x");
}

TEST_F(HostFilesCreateTest, ReadOnlyAttributeKeepsTheCreatingHandleWritable) {
    // The attribute binds later opens only. The handle that creates the file keeps its write
    // access, which is how a program can fill a file that is read-only from the start.
    HANDLE h = CreateFileW(u"\\Temp\\ro.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "abc", 3, &written, nullptr));
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesW(u"\\Temp\\ro.txt"),
              static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    // CREATE_ALWAYS has to be refused before it truncates; the content check after the loop would
    // otherwise find an empty file.
    for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS}) {
        DWORD error = ErrorAfter([&] {
            EXPECT_EQ(CreateFileW(u"\\Temp\\ro.txt", GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr),
                      INVALID_HANDLE_VALUE);
        });
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(ReadAll(u"\\Temp\\ro.txt"), "abc");
}

TEST_F(HostFilesCreateTest, RomFilesAreReadOnlyAndPermanent) {
    // The content goes in before the mark, because a ROM file refuses write opens. Marking it by
    // another spelling shows that the lookup ignores case.
    PutFile(u"\\Windows\\viewer.exe", "MZ");
    ASSERT_TRUE(host::MarkRomFile(u"\\windows\\VIEWER.EXE"));
    // Compared as a whole, so the archive bit that ordinary files report must be absent here.
    EXPECT_EQ(GetFileAttributesW(u"\\Windows\\viewer.exe"),
              static_cast<DWORD>(FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ReadAll(u"\\Windows\\viewer.exe"), "MZ");

    // Runs one call and expects ERROR_ACCESS_DENIED as its last error; each lambda also checks the
    // call's own failure value, since a call could set the error and still succeed.
    auto expect_denied = [](const char* what, auto call) {
        SCOPED_TRACE(what);
        EXPECT_EQ(ErrorAfter(call), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    };
    expect_denied("write open", [] {
        EXPECT_EQ(CreateFileW(u"\\Windows\\viewer.exe", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
    });
    expect_denied("delete", [] { EXPECT_FALSE(DeleteFileW(u"\\Windows\\viewer.exe")); });
    expect_denied("move", [] { EXPECT_FALSE(MoveFileW(u"\\Windows\\viewer.exe", u"\\Windows\\x.exe")); });
    // Attributes of 0 ask for read-only to be cleared, which would open the way to writing and
    // deleting if it were granted.
    expect_denied("attributes", [] { EXPECT_FALSE(SetFileAttributesW(u"\\Windows\\viewer.exe", 0)); });
    expect_denied("overwrite by copy", [] {
        // Creates an ordinary source first, so the denial can only come from the ROM target; the
        // copy is the last call in the lambda and so leaves the error that is checked.
        PutFile(u"\\Temp\\other.exe", "other");
        EXPECT_FALSE(CopyFileW(u"\\Temp\\other.exe", u"\\Windows\\viewer.exe", FALSE));
    });
    EXPECT_EQ(ReadAll(u"\\Windows\\viewer.exe"), "MZ");

    // A fixture can also mark the host file directly.
    PutFile(u"\\Windows\\Headcall.exe", "MZ");
    // By default permissions() replaces the whole mode, so this drops the write bits as well as
    // setting the sticky bit. The file then reports FILE_ATTRIBUTE_INROM without MarkRomFile
    // having been called.
    std::filesystem::permissions(FsRoot() / "Windows" / "Headcall.exe",
                                 std::filesystem::perms::sticky_bit | std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    EXPECT_EQ(GetFileAttributesW(u"\\Windows\\Headcall.exe") & FILE_ATTRIBUTE_INROM,
              static_cast<DWORD>(FILE_ATTRIBUTE_INROM));

    SetLastError(kSentinelError);
    EXPECT_FALSE(host::MarkRomFile(u"\\Windows\\missing.exe"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Only files can be marked; an existing folder is refused too.
    EXPECT_FALSE(host::MarkRomFile(u"\\Windows"));
}

// A fresh device holds the image's programs and sounds in ROM.
TEST_F(HostFilesCreateTest, ANewDeviceHoldsTheImagesProgramsAndSoundsInRom) {
    for (LPCWSTR path : {u"\\Windows\\Addrbook.exe", u"\\windows\\IEXPLORE.EXE", u"\\Windows\\peghelp.exe",
                         u"\\Windows\\infbeg.wav", u"\\windows\\alarm4.wav"}) {
        SCOPED_TRACE(std::u16string(path).size());
        EXPECT_EQ(GetFileAttributesW(path), static_cast<DWORD>(FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_READONLY));
        EXPECT_FALSE(DeleteFileW(path));
    }
    std::string wave = ReadAll(u"\\Windows\\infbeg.wav");
    // A plain PCM wave header takes 44 bytes, so a longer file also holds samples. The check is an
    // ASSERT because substr throws when its start lies beyond the end, as it would at offset 8 in
    // an empty string.
    ASSERT_GT(wave.size(), 44u);
    EXPECT_EQ(wave.substr(0, 4), "RIFF");
    // Offset 8 skips the RIFF tag and the four-byte size after it; the form type WAVE and the tag
    // of the format chunk, padded with a space, follow directly.
    EXPECT_EQ(wave.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(ReadAll(u"\\Windows\\Addrbook.exe").substr(0, 2), "MZ");
}

TEST_F(HostFilesCreateTest, SharingModesDecideWhetherASecondOpenSucceeds) {
    constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
    struct Case {
        DWORD access1, share1, access2, share2;
        bool second_opens;
    };
    // Both directions must hold: the first open's sharing has to cover the second's access, and
    // the reverse. In row 3 the first reads and shares both ways and the second writes but shares
    // reading, so both pass. In the last row the first has no access at all, yet its share of 0
    // still keeps a reader out.
    const Case cases[] = {
        {R, SR, R, SR, true},       {R, SR, W, SR, false},  // the first does not share writing
        {W, 0, R, SR | SW, false},  {R, SR | SW, W, SR, true},  {R | W, SR | SW, R | W, SR | SW, true},
        {R, SR | SW, R, 0, false},  // the second would deny what the first does
        {R, SR | SW, R, SW, false}, {W, SR | SW, R, SR, false}, {0, 0, R, SR | SW, false},
    };
    PutFile(u"\\Temp\\shared.txt", "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        HANDLE first = CreateFileW(u"\\Temp\\shared.txt", c.access1, c.share1, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        SetLastError(kSentinelError);
        // Another spelling of the same path must meet the first open's registration, since sharing
        // is tracked by file identity and not by the text of the path.
        HANDLE second = CreateFileW(u"\\TEMP\\Shared.txt", c.access2, c.share2, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.second_opens);
        if (second != INVALID_HANDLE_VALUE) {
            CloseHandle(second);
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
        CloseHandle(first);
        // Once the first is closed, the second always opens.
        HANDLE again = CreateFileW(u"\\Temp\\shared.txt", c.access2, c.share2, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(again, INVALID_HANDLE_VALUE);
        // Left open, this handle would take part in the sharing check of the next row.
        CloseHandle(again);
    }
}

TEST(HostFilesDevice, RecognisesDeviceNames) {
    struct Case {
        const char16_t* name;
        bool device;
    };
    // A device name is three letters, one digit and a colon, in either case, with nothing before
    // or after. COM10: has a digit too many, CO1: a letter too few, and C0M1: a zero where a
    // letter belongs.
    const Case cases[] = {
        {u"COM5:", true},    {u"HGW1:", true},  {u"btd1:", true}, {u"LGX0:", true},
        {u"COM10:", false},  {u"CO1:", false},  {u"COM1", false}, {u"COM1:x", false},
        {u"\\COM1:", false}, {u"C0M1:", false}, {u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(host::IsDeviceName(c.name), c.device);
    }
    EXPECT_FALSE(host::IsDeviceName(nullptr));
}

// A device open as the device manager would make one.
class FakeDeviceOpen : public host::StreamObject {
public:
    const char* TypeName() const override { return "device"; }
    // Returns at most two bytes however much is asked for, so a request for 8 bytes gives a count
    // of 2 and shows that ReadFile passes a short count through.
    BOOL Read(void* buffer, DWORD size, DWORD* read) override {
        *read = std::min<DWORD>(size, 2);
        memcpy(buffer, "hi", *read);
        return TRUE;
    }
    BOOL Write(const void* buffer, DWORD size, DWORD* written) override {
        data.append(static_cast<const char*>(buffer), size);
        *written = size;
        return TRUE;
    }
    // Refusing the other methods lets the test see an error set by the object come out of
    // SetFilePointer.
    BOOL Seek(LONGLONG distance, DWORD method, ULONGLONG* position) override {
        if (method != FILE_BEGIN) return host::Fail(ERROR_NOT_SUPPORTED);
        *position = static_cast<ULONGLONG>(distance);
        return TRUE;
    }
    std::string data;
};

class HostFilesDeviceTest : public HostFilesTest {
protected:
    // The handler is process-wide and its lambda refers to locals of the test body. Clearing it
    // here also covers a test that an ASSERT ends early.
    ~HostFilesDeviceTest() override { host::SetDeviceOpenHandler({}); }
};

TEST_F(HostFilesDeviceTest, DeviceNamesGoToTheDeviceManager) {
    // No handler is installed yet, so even a well-formed device name is reported as not found.
    SetLastError(kSentinelError);
    EXPECT_EQ(CreateFileW(u"COM5:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    std::vector<std::u16string> opened;
    // The test keeps its own reference, so it can look at the bytes that WriteFile delivered
    // through the handle.
    auto device = std::make_shared<FakeDeviceOpen>();
    host::SetDeviceOpenHandler([&](LPCWSTR name, DWORD access, DWORD share) {
        EXPECT_EQ(access, GENERIC_READ | GENERIC_WRITE);
        EXPECT_EQ(share, static_cast<DWORD>(FILE_SHARE_READ));
        opened.emplace_back(name);
        return host::InsertHandle(device);
    });
    HANDLE h = CreateFileW(u"HGW1:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(opened, std::vector<std::u16string>{u"HGW1:"});

    char buffer[8] = {};
    DWORD count = 0;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "hi");
    EXPECT_TRUE(WriteFile(h, "abc", 3, &count, nullptr));
    EXPECT_EQ(device->data, "abc");
    EXPECT_EQ(SetFilePointer(h, 7, nullptr, FILE_BEGIN), 7u);
    SetLastError(kSentinelError);
    // INVALID_SET_FILE_POINTER can also be the low half of a valid position, so the last error is
    // what proves the failure.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    // File-only calls refuse a device open.
    SetLastError(kSentinelError);
    EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseHandle(h));
}

}  // namespace
}  // namespace files_test
