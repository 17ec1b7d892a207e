// Starting programs and documents through the shell, and the special folders.
#include <windows.h>
#include <aygshell.h>

#include <gtest/gtest.h>

#include <string>

#include "host_testing/device.h"
#include "host_testing/shell_driver.h"

namespace {

// Checks starting programs through ShellExecuteEx and looking up special folders, on a temporary
// device root that each test gets afresh. A small builder fills the request record; the tests then
// compare the return value, last error, hInstApp and process handle with the launch history. Some
// launches are scripted in advance, so their outcome does not depend on a program being there.
class HostShellExecute : public ::testing::Test {
protected:
    // The root member is built before this body runs and destroyed after the destructor's body, so
    // the history is cleared both times while the device root exists.
    HostShellExecute() { host_testing::ClearShellHistory(); }
    ~HostShellExecute() override { host_testing::ClearShellHistory(); }

    host_testing::TempDeviceRoot root_;
};

// The record only points at the strings passed in, so they must outlive it. With the default mask
// of 0 no process handle is asked for.
SHELLEXECUTEINFO Info(const WCHAR* file, const WCHAR* parameters = nullptr, const WCHAR* verb = u"open",
                      ULONG mask = 0) {
    // Zeroing also clears hInstApp and hProcess, so a value found there after the call was put
    // there by the call.
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = mask;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    return info;
}

// ShellExecuteEx reports through hInstApp as a number: above 32 is success, and up to 32 it is an
// SE_ERR code.
INT_PTR InstApp(const SHELLEXECUTEINFO& info) { return reinterpret_cast<INT_PTR>(info.hInstApp); }

TEST_F(HostShellExecute, StartsADeviceProgramWithItsParameters) {
    // SEE_MASK_NOCLOSEPROCESS asks for the process handle, which the test then has to close
    // itself.
    SHELLEXECUTEINFO info = Info(u"\\Windows\\FakeProgram.exe", u"-x 42", u"open", SEE_MASK_NOCLOSEPROCESS);
    ASSERT_TRUE(ShellExecuteEx(&info));
    EXPECT_GT(InstApp(info), 32);
    ASSERT_NE(nullptr, info.hProcess);
    // The exit code means something only once the process has ended; the ten-second limit keeps a
    // stuck program from hanging the run.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, 10000));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    // The expected 5 equals the length of "-x 42".
    EXPECT_EQ(5u, code) << "the program saw the parameters as its command line";
    CloseHandle(info.hProcess);

    const auto history = host_testing::ShellHistory();
    ASSERT_EQ(1u, history.launches.size());
    const auto& launch = history.launches[0];
    EXPECT_EQ(u"\\Windows\\FakeProgram.exe", launch.file);
    EXPECT_EQ(u"-x 42", launch.parameters);
    EXPECT_EQ(u"open", launch.verb);
    EXPECT_TRUE(launch.started);
}

TEST_F(HostShellExecute, AnswersTable) {
    // A document on the device, and a folder.
    HANDLE file = CreateFileW(u"\\notes.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    // Scripts are set by bare file name, yet the rows below reach them through a full path, one of
    // them in lower case.
    host_testing::ScriptLaunch(u"iexplore.exe", ERROR_SUCCESS);
    host_testing::ScriptLaunch(u"peghelp.exe", ERROR_ACCESS_DENIED);

    struct Row {
        const WCHAR* file;
        BOOL result;
        DWORD error;
        INT_PTR inst_app;  // 0: any success value
    };
    // A missing file and a missing folder give different errors, as do a document and a library
    // compared with a program. Each failing row pairs the last error with its hInstApp code; the
    // success rows leave that code 0 because only "above 32" is checked.
    const Row rows[] = {
        {u"FakeProgram.exe", TRUE, ERROR_SUCCESS, 0},
        {u"\\windows\\iexplore.exe", TRUE, ERROR_SUCCESS, 0},  // scripted
        {u"\\Windows\\peghelp.exe", FALSE, ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED},
        {u"\\Windows\\Missing.exe", FALSE, ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
        {u"\\No Folder\\Missing.exe", FALSE, ERROR_PATH_NOT_FOUND, SE_ERR_PNF},
        {u"\\notes.txt", FALSE, ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC},
        {u"FakeDriver.dll", FALSE, ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC},  // a library, not a program
        {u"http://example.com/", FALSE, ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.file, row.file + std::char_traits<char16_t>::length(row.file)));
        SHELLEXECUTEINFO info = Info(row.file, u"arg");
        // Clears what the previous row left, so a stale error cannot pass for this row's.
        SetLastError(0);
        EXPECT_EQ(row.result, ShellExecuteEx(&info));
        if (!row.result) {
            EXPECT_EQ(row.error, GetLastError());
            EXPECT_EQ(row.inst_app, InstApp(info));
        } else {
            EXPECT_GT(InstApp(info), 32);
        }
        // Holds for the started programs as well, because the mask is 0.
        EXPECT_EQ(nullptr, info.hProcess) << "kept only when asked for";
    }
    const auto history = host_testing::ShellHistory();
    // Failed launches are recorded along with their error, so the history lines up with the rows
    // one to one.
    ASSERT_EQ(std::size(rows), history.launches.size());
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(std::u16string(rows[i].file), history.launches[i].file);
        EXPECT_EQ(rows[i].error, history.launches[i].error);
        EXPECT_EQ(u"arg", history.launches[i].parameters);
    }
}

TEST_F(HostShellExecute, RefusesBadRecords) {
    SetLastError(0);
    EXPECT_FALSE(ShellExecuteEx(nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    SHELLEXECUTEINFO info = Info(u"FakeProgram.exe");
    // Too small to be a full record, so the call must refuse it before using the fields.
    info.cbSize = 12;
    EXPECT_FALSE(ShellExecuteEx(&info));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    info = Info(nullptr);
    EXPECT_FALSE(ShellExecuteEx(&info));
    // Unlike a launch that fails, a malformed request leaves no entry in the history.
    EXPECT_TRUE(host_testing::ShellHistory().launches.empty());
}

TEST_F(HostShellExecute, SpecialFolders) {
    struct Row {
        int csidl;
        const char16_t* path;
    };
    const Row rows[] = {
        {CSIDL_PERSONAL, u"\\My Documents"},
        {CSIDL_WINDOWS, u"\\Windows"},
        {CSIDL_PROGRAMS, u"\\Windows\\Start Menu\\Programs"},
        {CSIDL_STARTUP, u"\\Windows\\StartUp"},
        {CSIDL_PROGRAM_FILES, u"\\Program Files"},
    };
    for (const auto& row : rows) {
        WCHAR path[MAX_PATH] = {};
        // With fCreate FALSE the call only names the folder; it need not exist.
        ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, row.csidl, FALSE));
        EXPECT_EQ(std::u16string(row.path), path);
    }
    WCHAR path[MAX_PATH] = {};
    // This folder lies two levels down, so creating it exercises the making of "\Windows" and
    // "\Windows\Start Menu" first.
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PROGRAMS, TRUE));
    const DWORD attributes = GetFileAttributesW(path);
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes) << "created with the folders above it";
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PROGRAMS, TRUE)) << "an existing folder is fine";
    SetLastError(0);
    // An id outside the table is an invalid parameter, not an empty path.
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x7E, FALSE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

}  // namespace
