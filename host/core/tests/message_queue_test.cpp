// Thread message queues without windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

namespace {

struct QueueThread {
    HANDLE handle = nullptr;
    DWORD id = 0;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

TEST(HostCoreQueue, PostThreadMessageReachesGetMessageInOrderAndQuitEndsTheLoop) {
    struct Context {
        HANDLE ready;
        std::vector<UINT> seen;
    } ctx{CreateEventW(nullptr, TRUE, FALSE, nullptr), {}};
    DWORD id = 0;
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* c = static_cast<Context*>(p);
            // Signalled before the first GetMessageW, so the messages may be posted before the
            // loop starts and must still arrive in order.
            SetEvent(c->ready);
            MSG msg;
            BOOL r;
            while ((r = GetMessageW(&msg, nullptr, 0, 0)) > 0) c->seen.push_back(msg.message);
            // GetMessageW returns 0 for WM_QUIT but still fills msg, so the posted wParam of 5
            // becomes the thread's exit code.
            return static_cast<DWORD>(msg.wParam);
        },
        &ctx, 0, &id);
    WaitForSingleObject(ctx.ready, INFINITE);
    EXPECT_TRUE(PostThreadMessageW(id, WM_USER + 1, 0, 0));
    EXPECT_TRUE(PostThreadMessageW(id, WM_USER + 2, 0, 0));
    EXPECT_TRUE(PostThreadMessageW(id, WM_QUIT, 5, 0)) << "a posted WM_QUIT is an ordinary message";
    // ctx lives on this stack and the thread writes to seen without a lock, so the thread must end
    // before seen is read.
    WaitForSingleObject(t, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(ctx.seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    CloseHandle(t);
    CloseHandle(ctx.ready);
    SetLastError(0);
    // The id outlives the thread as a number, but it no longer names a queue to post to.
    EXPECT_FALSE(PostThreadMessageW(id, WM_USER, 0, 0)) << "the thread has ended";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST(HostCoreQueue, PeekFiltersAndQuitComesLast) {
    MSG msg;
    // Empties the queue, since tests that ran earlier on this thread may have left messages in it.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    // Asked for first but delivered last: the quit request is held back until the posted messages
    // have been taken.
    PostQuitMessage(9);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 5, 1, 2);
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 3, 4);
    // The filter looks past the older WM_USER + 5. PM_NOREMOVE leaves WM_APP in its place, so the
    // unfiltered reads below still see both in posting order.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.lParam, 2);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 9u);
    // The quit request is used up by its one delivery.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(HostCoreQueue, MsgWaitWakesForObjectOrNewInput) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // A zero timeout makes each of these calls a poll. The event is unset and the queue was just
    // emptied, so nothing is ready.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &e, 0, QS_ALLINPUT, 0), WAIT_TIMEOUT);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
    // Input is reported as the index after the last handle, which is 1 with one handle.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &e, 0, QS_ALLINPUT, 0), WAIT_OBJECT_0 + 1);
    // Looked at but left in the queue: only MWMO_INPUTAVAILABLE still wakes.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &e, 0, QS_ALLINPUT, 0), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &e, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0 + 1);
    SetEvent(e);
    // The message still in the queue is no longer new input, so the event is what ends this wait.
    // It is an auto-reset event, and the wait consumes its signal.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &e, INFINITE, QS_ALLINPUT, 0), WAIT_OBJECT_0);
    // Takes out the WM_USER that the peek above left behind.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    CloseHandle(e);
    // The pseudo handles name the running thread and process, as in WaitForMultipleObjects.
    for (HANDLE self : {GetCurrentThread(), GetCurrentProcess()}) {
        // A thread or process becomes signaled when it ends, so one that is still running times
        // out. A handle that was not recognised would give WAIT_FAILED instead.
        EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &self, 0, QS_ALLINPUT, 0), WAIT_TIMEOUT);
        EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_TIMEOUT);
    }
}

}  // namespace
