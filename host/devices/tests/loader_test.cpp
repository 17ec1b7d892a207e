// Modules and programs.
#include <gtest/gtest.h>
#include <windows.h>

#include "fake_driver.h"

namespace {

// Checks how modules are found, counted and released, and how programs run as processes, with
// small fake modules as probes. The tests load a module, fetch its exported counters or variables
// by name and compare them with what the loader should have done. They share one process, so a
// load left unbalanced by FreeLibrary would change what later checks of reference counts and
// released modules see. A program's results are read only after waiting for its process to end.
TEST(HostModules, LoadByDeviceNameCountsReferencesAndCallsDllMainOnce) {
    HMODULE a = LoadLibraryW(u"\\Windows\\FakeDriver.dll");
    ASSERT_NE(a, nullptr);
    auto* state = reinterpret_cast<FakeDriverStateFn>(GetProcAddressW(a, u"FakeDriver_State"))();
    // Taken as a baseline instead of expecting 1, since other tests in the same run load this
    // module too.
    int attaches = state->attach_count;
    HMODULE b = LoadLibraryW(u"fakedriver.DLL");
    EXPECT_EQ(a, b) << "names are case-insensitive and folders are ignored";
    EXPECT_EQ(state->attach_count, attaches);
    EXPECT_EQ(GetProcAddressA(a, "FKD_Init"), GetProcAddressW(a, u"FKD_Init"));
    WCHAR path[MAX_PATH];
    // The length leaves out the terminator: 9 characters for the folder with its backslashes and
    // 14 for the file name.
    EXPECT_EQ(GetModuleFileNameW(a, path, MAX_PATH), 23u);
    EXPECT_EQ(std::u16string(path), u"\\Windows\\FakeDriver.dll");
    EXPECT_EQ(GetModuleHandleW(u"FakeDriver.dll"), a);
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_TRUE(FreeLibrary(a));
    SetLastError(0);
    // Two loads were matched by two releases, so a third finds the handle no longer valid.
    EXPECT_FALSE(FreeLibrary(a));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A program's directly linked device modules are loaded before it runs (their
// DllMain sees their own instance) and released when it ends.
TEST(HostModules, ProgramsLinkedModulesAttachFirstAndDetachAtItsEnd) {
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessW(u"FakeLinkingProgram.exe", u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    // The timeout turns a program that hangs into a failed test instead of a stuck run.
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 1u) << "2: FakeLinked had no instance, or the wrong one, when WinMain ran";
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    SetLastError(0);
    // Has to be checked before the load below, which brings the module back.
    EXPECT_EQ(GetModuleHandleW(u"FakeLinked.dll"), nullptr) << "released with the program";

    HMODULE linked = LoadLibraryW(u"FakeLinked.dll");
    ASSERT_NE(linked, nullptr);
    auto* attaches = reinterpret_cast<LONG*>(GetProcAddressA(linked, "g_fake_linked_attaches"));
    auto* detaches = reinterpret_cast<LONG*>(GetProcAddressA(linked, "g_fake_linked_detaches"));
    ASSERT_NE(attaches, nullptr);
    ASSERT_NE(detaches, nullptr);
    // The counters outlive the release between the two loads, so they add up: the program's start
    // and end give one attach and one detach, this load the second attach, and FreeLibrary the
    // second detach, read through the same pointer afterwards.
    EXPECT_EQ(*attaches, 2) << "once for the program, once for this load";
    EXPECT_EQ(*detaches, 1);
    EXPECT_TRUE(FreeLibrary(linked));
    EXPECT_EQ(*detaches, 2);
}

TEST(HostModules, MissingModuleAndExport) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"NoSuchModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    HMODULE m = LoadLibraryW(u"FakeDriver.dll");
    SetLastError(0);
    EXPECT_EQ(GetProcAddressW(m, u"NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddressW(m, u"FakeDriver_Internal_Hidden"), nullptr);
    for (UINT_PTR ordinal : {UINT_PTR{1}, UINT_PTR{0xFFFF}}) {  // names only: an ordinal finds nothing
        SCOPED_TRACE(ordinal);
        SetLastError(0);
        // An ordinal travels in the pointer argument itself, as a value that fits in 16 bits. The
        // lookup has to recognise it before reading the pointer as a string; 1 and 0xFFFF are the
        // ends of the non-zero range.
        EXPECT_EQ(GetProcAddressA(m, reinterpret_cast<LPCSTR>(ordinal)), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        SetLastError(0);
        EXPECT_EQ(GetProcAddressW(m, reinterpret_cast<LPCWSTR>(ordinal)), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
    FreeLibrary(m);
}

// Covers both ways a program ends, returning from WinMain and leaving through ExitThread, and then
// a module that cannot be started as a program.
TEST(HostModules, ProgramRunsInItsOwnProcessAndExitsWithWinMainsResult) {
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(u"\\Windows\\FakeProgram.exe", u"-f:abc", nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, &pi));
    EXPECT_NE(pi.dwProcessId, GetCurrentProcessId());
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    // The program returns the length of its command line, and "-f:abc" has 6 characters.
    EXPECT_EQ(code, 6u);
    // Loading the ended program's module again gives access to the variables it wrote while
    // running; the test relies on their values surviving the end of the process.
    HMODULE program = LoadLibraryW(u"FakeProgram.exe");
    auto* pid = reinterpret_cast<DWORD*>(GetProcAddressA(program, "g_fake_program_pid"));
    auto* module = reinterpret_cast<WCHAR*>(GetProcAddressA(program, "g_fake_program_module"));
    EXPECT_EQ(*pid, pi.dwProcessId);
    EXPECT_EQ(std::u16string(module), u"\\Windows\\FakeProgram.exe");
    FreeLibrary(program);
    SetLastError(0);
    // The process handle is still open here, so it is the end of the process, not the closing of
    // its handle, that must release the module.
    EXPECT_EQ(GetModuleHandleW(u"FakeProgram.exe"), nullptr) << "the ended process no longer holds its module";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // A primary thread that leaves through ExitThread ends its process with that code.
    ASSERT_TRUE(CreateProcessW(u"FakeProgram.exe", u"!x", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 0x42u);
    // The thread has its own handle and exit code, which must agree with those of the process.
    ASSERT_EQ(WaitForSingleObject(pi.hThread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(pi.hThread, &code));
    EXPECT_EQ(code, 0x42u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    SetLastError(0);
    EXPECT_FALSE(CreateProcessW(u"FakeDriver.dll", u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
}

}  // namespace
