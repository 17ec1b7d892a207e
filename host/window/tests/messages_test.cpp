// Posting, retrieving and dispatching window messages; painting; input.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "host_testing/device.h"
#include "host_testing/window_driver.h"
#include "test_window.h"
#include "window/window_hooks.h"

namespace {

using host_testing::MessageLog;
using host_window_test::DrainQueue;
using host_window_test::Handler;
using host_window_test::MakeWindow;
using host_window_test::ScopedWindow;

// Checks how messages travel: posted ones wait in the owning thread's queue until GetMessageW or
// PeekMessageW takes them and DispatchMessageW calls the procedure, while a send on that thread
// calls it directly. Further tests cover filters, posts from other threads, destruction, quitting,
// painting and input. Many begin with DrainQueue, since they share one queue and a leftover
// message would be retrieved first. The painting and input tests pump with PumpUntilIdle and
// compare the order a MessageLog saw.
TEST(HostWindowMessages, PostedMessagesAreDispatchedToTheProcedureWithItsResult) {
    DrainQueue();
    Handler h = [](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_USER + 1) return static_cast<LRESULT>(w + static_cast<WPARAM>(l));
        return std::nullopt;
    };
    ScopedWindow w(MakeWindow(&h));
    ASSERT_TRUE(PostMessageW(w, WM_USER + 1, 40, 2));
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.hwnd, w.get());
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_EQ(DispatchMessageW(&msg), 42);
    EXPECT_EQ(SendMessageW(w, WM_USER + 1, 1, 1), 2) << "a send on the window's thread calls it directly";
    EXPECT_TRUE(PostMessageW(nullptr, WM_USER + 2, 0, 0)) << "no window: a thread message";
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(DispatchMessageW(&msg), 0);
}

TEST(HostWindowMessages, FilteringByWindowIncludesItsChildren) {
    DrainQueue();
    ScopedWindow a(MakeWindow());
    HWND a_child = MakeWindow(nullptr, WS_CHILD, a, 1);
    ScopedWindow b(MakeWindow());
    // The wParam numbers the posts in order. Filtering takes them out as 2 and 4 for the window
    // and its child, then 3 for the thread, and leaves 1 for the unfiltered call.
    PostMessageW(b, WM_USER, 1, 0);
    PostMessageW(a_child, WM_USER, 2, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 3, 0);
    PostMessageW(a, WM_USER, 4, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    ASSERT_TRUE(PeekMessageW(&msg, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 4u);
    // Two messages are still queued here, but neither belongs to this window or its child.
    EXPECT_FALSE(PeekMessageW(&msg, a, 0, 0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u) << "(HWND)-1 asks for thread messages only";
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
}

TEST(HostWindowMessages, MessagesFromOtherThreadsWakeGetMessage) {
    DrainQueue();
    ScopedWindow w(MakeWindow());
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            PostMessageW(static_cast<HWND>(p), WM_USER + 9, 0, 0);
            return 0;
        },
        w.get(), 0, nullptr);
    MSG msg;
    // Works in either order: the call returns at once if the post has already happened and
    // otherwise blocks until it arrives.
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
}

TEST(HostWindowMessages, DispatchingAnotherThreadsWindowMessageFails) {
    host_testing::UiThread other;
    HWND theirs = other.Call([] { return MakeWindow(); });
    // Built by hand, because this thread could never retrieve a message for a window that another
    // thread owns.
    MSG msg{};
    msg.hwnd = theirs;
    msg.message = WM_USER;
    SetLastError(0);
    EXPECT_EQ(DispatchMessageW(&msg), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    other.Run([&] { DestroyWindow(theirs); });
}

TEST(HostWindowMessages, DestroyingAWindowFlushesWhatWasPostedToIt) {
    DrainQueue();
    ScopedWindow kept(MakeWindow());
    HWND gone = MakeWindow();
    // The posts to the doomed window surround the one to the kept window, so the flush has to pick
    // by window and not simply cut the queue at one end.
    ASSERT_TRUE(PostMessageW(gone, WM_USER, 1, 0));
    ASSERT_TRUE(PostMessageW(kept, WM_USER, 2, 0));
    ASSERT_TRUE(PostMessageW(gone, WM_USER, 3, 0));
    ASSERT_TRUE(DestroyWindow(gone));
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(gone, WM_USER, 4, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, kept.get());
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "wParam " << msg.wParam;
}

TEST(HostWindowMessages, QuitEndsTheLoopAfterPostedMessages) {
    DrainQueue();
    ScopedWindow w(MakeWindow());
    // Quitting is held as a state of the queue rather than as a queued message, so the WM_USER
    // posted after it is still delivered first.
    PostQuitMessage(3);
    PostMessageW(w, WM_USER, 0, 0);
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    // GetMessageW returns FALSE for WM_QUIT, which is what ends a normal loop; the exit code
    // arrives in wParam.
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 3u);
}

TEST(HostWindowPaint, AnInvalidVisibleWindowIsPaintedWhenNothingElseWaits) {
    DrainQueue();
    MessageLog log;
    ScopedWindow w(MakeWindow(nullptr, WS_VISIBLE));
    ScopedWindow hidden(MakeWindow());
    PostMessageW(w, WM_USER, 0, 0);
    InvalidateRect(hidden, nullptr, TRUE);
    log.Clear();
    // WM_PAINT is produced only when no posted message is left, so WM_USER comes first although
    // the window was invalid before the post.
    host_testing::PumpUntilIdle();
    // The default WM_PAINT paints through BeginPaint, which erases what was invalidated with erasing.
    EXPECT_EQ(log.Messages(w), (std::vector<UINT>{WM_USER, WM_PAINT, WM_ERASEBKGND})) << "shown windows start invalid";
    EXPECT_TRUE(log.Messages(hidden).empty()) << "a hidden window is not painted";
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(w, &update, FALSE)) << "the default procedure validated it";

    RECT part{1, 2, 3, 4};
    // Invalidated without erasing, so the paint below comes without WM_ERASEBKGND.
    InvalidateRect(w, &part, FALSE);
    EXPECT_TRUE(GetUpdateRect(w, &update, FALSE));
    EXPECT_TRUE(EqualRect(&update, &part));
    log.Clear();
    UpdateWindow(w);
    EXPECT_EQ(log.Messages(w), (std::vector<UINT>{WM_PAINT})) << "sent at once";
    // UpdateWindow called the procedure directly and the area is valid again, so nothing is left
    // to pump.
    EXPECT_EQ(host_testing::PumpUntilIdle(), 0);

    InvalidateRect(w, nullptr, FALSE);
    RECT taken{};
    // Starts as true so that the later check proves the call wrote false.
    bool erase = true;
    EXPECT_TRUE(host::TakeUpdateRect(w, &taken, &erase));
    EXPECT_FALSE(erase);
    EXPECT_EQ(host_testing::PumpUntilIdle(), 0) << "taking the update area validates it";
}

TEST(HostWindowInput, KeysBecomeCharactersAndTapsArrive) {
    DrainQueue();
    MessageLog log;
    ScopedWindow w(MakeWindow(nullptr, WS_VISIBLE));
    host_testing::PumpUntilIdle();
    log.Clear();
    // No window is named, yet the log shows the key arriving at this one, which was created
    // visible.
    host_testing::PressKey(nullptr, 'Q');
    host_testing::PumpUntilIdle();
    {
        // The pump stays inside this block so that the key is translated while Shift is held: the
        // same key gives q before and Q here.
        host_testing::KeyHeld shift(VK_SHIFT);
        // A held key sets the high bit of the returned short, which makes it negative.
        EXPECT_LT(GetKeyState(VK_SHIFT), 0);
        host_testing::PressKey(w, 'Q');
        host_testing::PumpUntilIdle();
    }
    host_testing::Tap(w, 3, 4);
    host_testing::TypeText(w, u"ok");
    host_testing::PumpUntilIdle();
    std::vector<WPARAM> chars;
    for (const auto& e : log.entries()) {
        if (e.message == WM_CHAR) chars.push_back(e.wParam);
    }
    EXPECT_EQ(chars, (std::vector<WPARAM>{u'q', u'Q', u'o', u'k'}));
    // WM_CHAR follows WM_KEYUP because both key messages were already queued when translating the
    // first one posted the character. TypeText adds only characters, with no key messages.
    EXPECT_EQ(log.Messages(w), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_KEYDOWN, WM_KEYUP, WM_CHAR,
                                                  WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CHAR, WM_CHAR}));
}

TEST(HostWindowDriver, PumpUntilWaitsForAConditionSetByAnotherThread) {
    ScopedWindow w(MakeWindow());
    // A plain bool is enough: the handler that sets it and the condition that reads it both run on
    // this thread.
    bool done = false;
    Handler h = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 5) done = true;
        return std::nullopt;
    };
    SetWindowLongW(w, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&h));
    // The message is posted only once the pump has found the condition false.
    struct Poster {
        HWND window;
        // Counts how often the condition was evaluated. It is atomic because the pumping thread
        // raises it while the poster thread reads it.
        std::atomic<int> checks{0};
    } poster{w.get()};
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* poster = static_cast<Poster*>(p);
            // Holding the post back until the first evaluation means that PumpUntil can succeed
            // only by testing its condition again after a message.
            host_testing::WaitUntil([&] { return poster->checks.load() > 0; });
            PostMessageW(poster->window, WM_USER + 5, 0, 0);
            return 0;
        },
        &poster, 0, nullptr);
    EXPECT_TRUE(host_testing::PumpUntil([&] {
        ++poster.checks;
        return done;
    }));
    // The thread uses a pointer to the local poster, so it must end before that goes out of scope.
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    // The window was declared before the handler and so outlives it; clearing the pointer keeps
    // messages sent during destruction from reaching a dead handler.
    SetWindowLongW(w, GWL_USERDATA, 0);
}

}  // namespace
