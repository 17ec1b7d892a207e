// Looking up a module's exports: only its own, and a miss leaves nothing
// behind on the thread that asked (no error text for the thread's end to
// free, which a leak check at the process's exit could find still held).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "host_testing/device.h"
#include "modules/programs.h"

namespace {

class HostModulesExports : public ::testing::Test {
protected:
    host_testing::TempDeviceRoot root;
};

TEST_F(HostModulesExports, FindsTheModulesOwnEntriesOnly) {
    HMODULE addin = LoadLibraryW(u"HostTestAddin.dll");
    ASSERT_NE(addin, nullptr);
    EXPECT_NE(GetProcAddress(addin, "HostTestAddinLog"), nullptr);
    // The library links the host; the host's calls are not its exports.
    EXPECT_EQ(GetProcAddress(addin, "CreateEventW"), nullptr);
    EXPECT_EQ(GetProcAddress(addin, "NoSuchEntry"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    FreeLibrary(addin);
}

TEST_F(HostModulesExports, AMissLeavesNoErrorStateOnTheThread) {
    HMODULE addin = LoadLibraryW(u"HostTestAddin.dll");
    ASSERT_NE(addin, nullptr);
    // The module has no DllMain: loading and freeing it on a fresh thread
    // looks for one twice.
    bool error_left = true;
    std::thread([&] {
        HMODULE again = LoadLibraryW(u"HostTestBare.dll");
        EXPECT_EQ(GetProcAddress(again, "DllMain"), nullptr);
        FreeLibrary(again);
        error_left = dlerror() != nullptr;
    }).join();
    EXPECT_FALSE(error_left);
    FreeLibrary(addin);
}

// A program without DllMain, started and ended many times; each run is a
// process of its own so the leak check at exit runs every time (in the
// sanitizer build) while the program's thread may still be ending.
TEST_F(HostModulesExports, ProgramsWithoutDllMainLeaveNothingAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int run = 0; run < 12; ++run) {
        EXPECT_EXIT(
            {
                host::StartedProgram program;
                if (!host::StartProgram(u"HostTestProgram.exe", u"- 0", &program)) std::exit(2);
                if (WaitForSingleObject(program.process, 10000) != WAIT_OBJECT_0) std::exit(3);
                CloseHandle(program.process);
                CloseHandle(program.thread);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << "run " << run;
    }
}

}  // namespace
