// Threads and simulated processes.
#include <gtest/gtest.h>
#include <pkfuncs.h>
#include <windows.h>

#include <atomic>

#include "core/threads.h"

namespace {

// Hands the parameter back as the exit code, cut to 32 bits; a null parameter gives 0.
DWORD WINAPI ReturnParameter(LPVOID p) { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(p)); }

TEST(HostCoreThread, ExitCodeIsStillActiveUntilTheThreadEnds) {
    // Holds the thread inside its body, so the checks for a running thread cannot race with its
    // end.
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
            return 42;
        },
        gate, 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
    SetEvent(gate);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(t);
    CloseHandle(gate);
}

TEST(HostCoreThread, ExitThreadEndsWithItsCode) {
    // The lambda needs no return statement: ExitThread throws, and the code in StartThread that
    // called the body takes 7 as the exit code.
    HANDLE t = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { ExitThread(7); }, nullptr, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 7u);
    CloseHandle(t);
}

TEST(HostCoreThread, CreateSuspendedRunsOnlyAfterResume) {
    // Static so that the lambda can reach it without a capture, which would stop it converting to
    // a thread function pointer.
    static std::atomic<bool> ran;
    ran = false;  // a static: the test may run more than once in a process
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            ran = true;
            return 0;
        },
        nullptr, CREATE_SUSPENDED, nullptr);
    // The short wait gives a thread that ignored the suspension time to run and set `ran`.
    EXPECT_EQ(WaitForSingleObject(t, 30), WAIT_TIMEOUT);
    EXPECT_FALSE(ran);
    // Returns the count before the call: 1 drops to 0, which lets the thread start.
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    CloseHandle(t);
}

TEST(HostCoreThread, PrioritiesAreRecorded) {
    // Suspended, so the thread cannot end while its priority is being changed.
    HANDLE t = CreateThread(nullptr, 0, ReturnParameter, nullptr, CREATE_SUSPENDED, nullptr);
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_HIGHEST);
    // The two scales differ by 248: THREAD_PRIORITY_HIGHEST is 1, so it reads as 249 here.
    EXPECT_EQ(CeGetThreadPriority(t), 249);
    EXPECT_TRUE(CeSetThreadPriority(t, 100));
    EXPECT_EQ(CeGetThreadPriority(t), 100);
    // The wide scale ends at 255 and the classic one at THREAD_PRIORITY_IDLE, so 256 and 8 are
    // both just out of range.
    EXPECT_FALSE(CeSetThreadPriority(t, 256));
    EXPECT_FALSE(SetThreadPriority(t, 8));
    ResumeThread(t);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
}

TEST(HostCoreProcess, ThreadsInheritTheirCreatorsProcess) {
    auto process = host::CreateProcessObject(u"test.exe");
    // Written by both threads without a lock. That works because each is waited for before its
    // value is read, which also keeps this local alive long enough.
    struct Seen {
        DWORD pid = 0;
        DWORD child_pid = 0;
    } seen;
    HANDLE t = host::StartThread(
        process,
        [&seen]() -> DWORD {
            seen.pid = GetCurrentProcessId();
            // CreateThread takes no process argument, so the child's process can only come from
            // the thread that calls it.
            HANDLE child = CreateThread(
                nullptr, 0,
                [](LPVOID p) -> DWORD {
                    static_cast<Seen*>(p)->child_pid = GetCurrentProcessId();
                    return 0;
                },
                &seen, 0, nullptr);
            WaitForSingleObject(child, INFINITE);
            CloseHandle(child);
            return 0;
        },
        0, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(seen.pid, process->id());
    EXPECT_EQ(seen.child_pid, process->id());
    // The test's own thread was adopted into the boot process, so its id differs.
    EXPECT_NE(GetCurrentProcessId(), process->id());
}

TEST(HostCoreProcess, DriverEntryRunsInsideAnotherProcessForItsCaller) {
    DWORD own = GetCurrentProcessId();
    auto device = host::CreateProcessObject(u"device.exe");
    {
        host::ScopedProcessEntry entry(device->id());
        EXPECT_EQ(GetCurrentProcessId(), device->id());
        // GetOwnerProcess returns the process id in the form of a handle, and
        // GetProcessIdFromHandle turns it back into the id.
        EXPECT_EQ(GetProcessIdFromHandle(GetOwnerProcess()), own);
    }
    EXPECT_EQ(GetCurrentProcessId(), own);
}

TEST(HostCoreProcess, ProcessHandleSignalsOnExit) {
    auto process = host::CreateProcessObject(u"ends.exe");
    HANDLE h = OpenProcess(PROCESS_ALL_ACCESS, FALSE, process->id());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    // No thread runs in this process: Exit alone records the code and signals the handle.
    process->Exit(3);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 3u);
    CloseHandle(h);
}

}  // namespace
