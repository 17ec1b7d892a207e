// SendMessage across threads and processes, WM_COPYDATA, and finding windows
// of other processes.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>

#include "host_testing/device.h"
#include "host_testing/window_driver.h"
#include "test_window.h"

namespace {

using host_window_test::Handler;
using host_window_test::MakeWindow;
using host_window_test::ScopedWindow;

// Creates a window with `handler` on `thread` (the handler must outlive it).
HWND MakeWindowOn(host_testing::UiThread& thread, Handler* handler, const WCHAR* title = u"test") {
    // The window belongs to the thread that creates it, so its handler runs on `thread` and not on
    // the caller. The lambda can capture by reference because Call returns its result and so has
    // to wait for it.
    return thread.Call([&] { return MakeWindow(handler, WS_OVERLAPPED, nullptr, 0, title); });
}

// DestroyWindow is refused on any thread but the window's own, so the call is carried over to
// `thread`.
void DestroyOn(host_testing::UiThread& thread, HWND hwnd) {
    thread.Run([&] { DestroyWindow(hwnd); });
}

// A WM_USER sent to `hwnd` from a thread of its own; `result` is valid once
// the thread has ended.
struct PendingSend {
    // Has to be set before StartSend, because the new thread reads it at once.
    HWND hwnd = nullptr;
    // Starts at -1 so that a send which ended with 0 can be told from one that never returned.
    LRESULT result = -1;
};

// The caller owns the returned thread handle and must keep `send` alive until that thread ends.
// The lambda captures nothing, since only then does it convert to a thread procedure; the request
// travels in the thread's parameter instead.
HANDLE StartSend(PendingSend* send) {
    return CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<PendingSend*>(p);
            s->result = SendMessageW(s->hwnd, WM_USER, 0, 0);
            return 0;
        },
        send, 0, nullptr);
}

TEST(HostWindowSend, ASendToAnotherThreadRunsThereAndReturnsItsResult) {
    // Plain variables are enough here: the handler writes them while SendMessageW blocks this
    // thread, and they are read after it returns.
    DWORD ran_on = 0;
    DWORD process_seen = 0;
    BOOL in_send = FALSE;
    Handler h = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_USER) return std::nullopt;
        ran_on = GetCurrentThreadId();
        process_seen = GetCurrentProcessId();
        in_send = InSendMessage();
        // Doubling shows that both directions work: 21 goes over as wParam and 42 comes back as
        // the result.
        return static_cast<LRESULT>(w * 2);
    };
    host_testing::UiThread other(u"receiver.exe");
    HWND w = MakeWindowOn(other, &h);
    EXPECT_EQ(SendMessageW(w, WM_USER, 21, 0), 42);
    EXPECT_EQ(ran_on, other.thread_id());
    EXPECT_EQ(process_seen, other.process_id());
    EXPECT_TRUE(in_send);
    // InSendMessage tells about the calling thread. It is true inside the receiver's procedure,
    // while this thread only sent and is not handling anything.
    EXPECT_FALSE(InSendMessage());
    DestroyOn(other, w);
}

TEST(HostWindowSend, ASenderServesSendsAddressedToItWhileItWaits) {
    // Thread B's procedure sends back to a window of the sending thread A
    // before it answers; A must serve that send while it waits for B.
    Handler mine_handler = [](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 1) return static_cast<LRESULT>(w + 1);
        return std::nullopt;
    };
    ScopedWindow mine(MakeWindow(&mine_handler));
    Handler theirs_handler = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        // With w = 4 the inner send returns 4 + 1 = 5, and this procedure answers 5 * 10 = 50. If
        // the sending thread did not serve the inner send, both threads would wait forever.
        if (m == WM_USER) return SendMessageW(mine, WM_USER + 1, w, 0) * 10;
        return std::nullopt;
    };
    host_testing::UiThread other;
    HWND theirs = MakeWindowOn(other, &theirs_handler);
    EXPECT_EQ(SendMessageW(theirs, WM_USER, 4, 0), 50);
    DestroyOn(other, theirs);
}

TEST(HostWindowSend, AThreadWaitingInASendServesASendToIt) {
    // B sends to C, whose procedure is held; meanwhile A sends to B. B
    // serves A's message from inside its own send.
    HANDLE release_c = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE c_entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Handler c_handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_USER) return std::nullopt;
        SetEvent(c_entered);
        // Keeps C inside its procedure, and so B inside its send, until the test has made its
        // checks.
        WaitForSingleObject(release_c, INFINITE);
        return 7;
    };
    std::atomic<bool> b_served_a{false};
    // Answers only the message that A sends. The 99 differs from C's 7, so a result given to the
    // wrong sender would show.
    Handler b_handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 2) {
            b_served_a = true;
            return 99;
        }
        return std::nullopt;
    };
    host_testing::UiThread b(u"b.exe");
    host_testing::UiThread c(u"c.exe");
    HWND b_window = MakeWindowOn(b, &b_handler);
    HWND c_window = MakeWindowOn(c, &c_handler);
    // B starts its send to C from a posted message, so b.Run does not block.
    std::atomic<LRESULT> b_result{0};
    HANDLE b_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Wraps b_handler rather than replacing it: the posted message starts the send to C, and
    // everything else, A's message among it, still gets b_handler's answer.
    Handler b_start = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 3) {
            b_result = SendMessageW(c_window, WM_USER, 0, 0);
            SetEvent(b_done);
            return 0;
        }
        return b_handler(nullptr, m, 0, 0);
    };
    // HandlerProc looks up its handler in GWL_USERDATA for each message, so storing another
    // pointer changes the behaviour from the next message on. It is done on B's thread, so it
    // cannot fall in the middle of a message there.
    b.Run([&] { SetWindowLongW(b_window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&b_start)); });
    ASSERT_TRUE(PostMessageW(b_window, WM_USER + 3, 0, 0));
    // Once C's procedure has been entered, B is certain to be waiting in its send. Sending to B
    // earlier could be served by its ordinary message loop and prove nothing.
    ASSERT_EQ(WaitForSingleObject(c_entered, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(SendMessageW(b_window, WM_USER + 2, 0, 0), 99);
    EXPECT_TRUE(b_served_a);
    // A zero timeout only looks at the event. A has its answer already while B has none from C, so
    // A's message was served from inside B's wait.
    EXPECT_EQ(WaitForSingleObject(b_done, 0), WAIT_TIMEOUT) << "B still waits for C";
    // Lets C return 7, which ends B's send and then sets b_done.
    SetEvent(release_c);
    ASSERT_EQ(WaitForSingleObject(b_done, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(b_result.load(), 7);
    DestroyOn(b, b_window);
    DestroyOn(c, c_window);
    for (HANDLE e : {release_c, c_entered, b_done}) CloseHandle(e);
}

TEST(HostWindowSend, SendNotifyDoesNotWaitAndASendToAnEndedThreadFails) {
    std::atomic<int> notified{0};
    Handler h = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) ++notified;
        return std::nullopt;
    };
    // Declared outside the block so that the handle can still be used after its thread has ended.
    HWND w = nullptr;
    {
        host_testing::UiThread other;
        w = MakeWindowOn(other, &h);
        EXPECT_TRUE(SendNotifyMessageW(w, WM_USER, 0, 0));
        // The notification returns before the handler has run, so the count may be read only after
        // the receiver has caught up.
        other.WaitIdle();
        EXPECT_EQ(notified.load(), 1);
    }
    // A result of 0 is also a valid answer from a procedure. Clearing the error first lets the
    // check below tell a failed send from such an answer.
    SetLastError(0);
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(HostWindowSend, ASendPendingWhenTheWindowIsDestroyedReturnsZero) {
    // The receiver is busy with a posted message while another thread's send
    // waits for it; the handler destroys the window before the send is served.
    std::atomic<int> sent_calls{0};
    HANDLE busy = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Handler h = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 1) {
            SetEvent(busy);
            // GetQueueStatus reports the waiting send without serving it, so the send is still
            // pending when the window is destroyed.
            host_testing::WaitUntil([] { return (GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) != 0; });
            DestroyWindow(hwnd);
            return 0;
        }
        if (m == WM_USER) ++sent_calls;
        return std::nullopt;
    };
    host_testing::UiThread receiver;
    HWND w = MakeWindowOn(receiver, &h);
    ASSERT_TRUE(PostMessageW(w, WM_USER + 1, 0, 0));
    // The sender may start only once the handler is running. Started earlier, its message could be
    // served first, and sent_calls would be 1.
    ASSERT_EQ(WaitForSingleObject(busy, 10000), WAIT_OBJECT_0);
    CloseHandle(busy);
    // Only hwnd is given, so result keeps its -1 and the 0 expected below must come from the ended
    // send.
    PendingSend send{w};
    HANDLE sender = StartSend(&send);
    ASSERT_EQ(WaitForSingleObject(sender, 10000), WAIT_OBJECT_0);
    CloseHandle(sender);
    EXPECT_EQ(send.result, 0);
    EXPECT_EQ(sent_calls.load(), 0);
    EXPECT_FALSE(IsWindow(w));
}

TEST(HostWindowSend, ASendPendingWhenTheWindowIsDestroyedEndsThoughTheReceiverNeverPumpsAgain) {
    // The receiver destroys its window while another thread's send to it
    // waits, then waits for that thread to end without looking at its queue
    // (as a program joins its worker threads on the way out). The send must
    // fail at the window's end, or each thread would wait for the other.
    PendingSend send;
    std::atomic<int> sent_calls{0};
    DWORD join = 0;
    HANDLE joined = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Everything happens inside the posted message: the sender starts, its send is seen waiting,
    // the window goes and the sender is joined. The receiver's message loop gets no turn between
    // these steps.
    Handler h = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) ++sent_calls;
        if (m != WM_USER + 1) return std::nullopt;
        HANDLE sender = StartSend(&send);
        host_testing::WaitUntil([] { return (GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) != 0; });
        DestroyWindow(hwnd);
        // This wait serves no messages, so the sender can end only if DestroyWindow has already
        // failed its send. The limit turns a deadlock into a wrong `join` value.
        join = WaitForSingleObject(sender, 10000);
        CloseHandle(sender);
        SetEvent(joined);
        return 0;
    };
    host_testing::UiThread receiver;
    // Filled in only now, since creating the window needs the handler, and the handler refers to
    // `send`. It must be set before the message below is posted.
    send.hwnd = MakeWindowOn(receiver, &h);
    ASSERT_TRUE(PostMessageW(send.hwnd, WM_USER + 1, 0, 0));
    // Longer than the 10 seconds inside the handler, so when that wait times out the test still
    // gets to check `join`.
    ASSERT_EQ(WaitForSingleObject(joined, 30000), WAIT_OBJECT_0);
    CloseHandle(joined);
    EXPECT_EQ(join, WAIT_OBJECT_0) << "the sender ended while the receiver waited for it";
    EXPECT_EQ(send.result, 0);
    EXPECT_EQ(sent_calls.load(), 0);
    EXPECT_FALSE(IsWindow(send.hwnd));
}

TEST(HostWindowSend, SendsFromManyThreadsAllComplete) {
    std::atomic<int> count{0};
    Handler h = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The count after the increment is at least 1, so the senders can take a result of 0 as a
        // failed send.
        if (m == WM_USER) return ++count;
        return std::nullopt;
    };
    host_testing::UiThread receiver;
    HWND w = MakeWindowOn(receiver, &h);
    constexpr int kThreads = 8;
    constexpr int kSends = 50;
    HANDLE threads[kThreads];
    for (HANDLE& t : threads) {
        t = CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD {
                for (int i = 0; i < kSends; ++i) {
                    // The first failed send ends the thread with code 1, which the joining loop
                    // below reports.
                    if (SendMessageW(static_cast<HWND>(p), WM_USER, 0, 0) == 0) return 1;
                }
                return 0;
            },
            w, 0, nullptr);
    }
    for (HANDLE t : threads) {
        EXPECT_EQ(WaitForSingleObject(t, 30000), WAIT_OBJECT_0);
        // Starts as a failure, so the check cannot pass when no exit code was read.
        DWORD code = 1;
        GetExitCodeThread(t, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(t);
    }
    // No send may be lost or served twice: 8 * 50 = 400.
    EXPECT_EQ(count.load(), kThreads * kSends);
    DestroyOn(receiver, w);
}

TEST(HostWindowCopyData, AnotherProcessReceivesACopyThatLivesUntilItReturns) {
    // What the handler saw, kept for the checks after the send. `pointer` is only compared and not
    // read through, because the data behind it ends with the message.
    struct Seen {
        ULONG_PTR dwData = 0;
        std::vector<BYTE> bytes;
        const void* pointer = nullptr;
        HWND sender = nullptr;
    } seen;
    Handler h = [&](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        if (m != WM_COPYDATA) return std::nullopt;
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
        seen.dwData = cds->dwData;
        seen.pointer = cds->lpData;
        // The bytes have to be copied out before the handler returns. Without data both ends of
        // the range are null, which gives an empty vector.
        seen.bytes.assign(static_cast<const BYTE*>(cds->lpData), static_cast<const BYTE*>(cds->lpData) + cds->cbData);
        seen.sender = reinterpret_cast<HWND>(w);
        return 1;
    };
    host_testing::UiThread device_window(u"peerview.exe");
    HWND target = MakeWindowOn(device_window, &h, u"Bluetooth Devices");
    ScopedWindow sender(MakeWindow());
    BYTE payload[44];
    // The values run from 0 to 43 * 3 = 129, so each fits a byte and no two are equal; a shifted
    // or shortened copy would not match.
    for (size_t i = 0; i < sizeof payload; ++i) payload[i] = static_cast<BYTE>(i * 3);
    COPYDATASTRUCT cds{0, sizeof payload, payload};
    EXPECT_EQ(SendMessageW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(sender.get()), reinterpret_cast<LPARAM>(&cds)),
              1);
    EXPECT_EQ(seen.dwData, 0u);
    EXPECT_EQ(seen.bytes, std::vector<BYTE>(payload, payload + sizeof payload));
    EXPECT_NE(seen.pointer, static_cast<const void*>(payload)) << "the receiver works on its own copy";
    EXPECT_EQ(seen.sender, sender.get());

    // No data is a valid message: a null pointer goes through when the size is 0, and dwData still
    // arrives.
    COPYDATASTRUCT empty{5, 0, nullptr};
    EXPECT_EQ(SendMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty)), 1);
    EXPECT_EQ(seen.dwData, 5u);
    EXPECT_TRUE(seen.bytes.empty());

    // Eight bytes are announced but there is no pointer to them. The send fails with an error and
    // the handler's 1 does not come back.
    COPYDATASTRUCT broken{1, 8, nullptr};
    SetLastError(0);
    EXPECT_EQ(SendMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&broken)), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)))
        << "the data would be gone before the receiver reads it";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
    DestroyOn(device_window, target);
}

TEST(HostWindowFind, FindWindowSeesTopLevelWindowsOfEveryProcess) {
    Handler none;
    host_testing::UiThread nodeward(u"nodeward.exe");
    HWND manager = nodeward.Call([] {
        // The class is registered inside the call, so it belongs to nodeward.exe and not to the
        // test's process, while the searches below run in the test's process.
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"Device Manager";
        RegisterClassW(&wc);
        HWND top = CreateWindowExW(0, u"Device Manager", u"Device Manager", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                   nullptr, nullptr);
        // Has the same class as its parent, so only being a child keeps the search for "Inner"
        // from finding it.
        CreateWindowExW(0, u"Device Manager", u"Inner", WS_CHILD, 0, 0, 0, 0, top, nullptr, nullptr, nullptr);
        return top;
    });
    ASSERT_NE(manager, nullptr);
    struct Case {
        const WCHAR* cls;
        const WCHAR* title;
        bool found;
    };
    // Class and title must both match, without regard to case. A null leaves that part open, while
    // an empty title is compared like any other and so does not match "Device Manager".
    constexpr Case kCases[] = {
        {u"Device Manager", u"Device Manager", true},
        {u"device manager", u"DEVICE MANAGER", true},
        {u"Device Manager", nullptr, true},
        {nullptr, u"Device Manager", true},
        {u"Device Manager", u"Inner", false},
        {u"Device Manager", u"", false},
        {u"ListviewWClass", u"Device Manager", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << (c.cls ? "class" : "no class") << "/" << (c.title ? "title" : "no title"));
        EXPECT_EQ(FindWindowW(c.cls, c.title), c.found ? manager : nullptr);
    }
    EXPECT_EQ(host_testing::TopLevelWindowsOf(nodeward.process_id()), std::vector<HWND>{manager});
    // Unlike FindWindowW this looks below the top level, which also proves that the inner window
    // was created.
    EXPECT_NE(host_testing::FindDescendant(manager, u"device manager", u"inner"), nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(manager, &pid);
    EXPECT_EQ(pid, nodeward.process_id());
    DestroyOn(nodeward, manager);
    EXPECT_EQ(FindWindowW(u"Device Manager", nullptr), nullptr);
}

}  // namespace

TEST(HostWindowThreadEnd, WindowsOfOtherThreadsLoseTheTimersAndOwnersOfTheEndedThreadsWindows) {
    // The ending thread's window takes this thread's child of it along, and
    // nothing of either may stay behind here: no WM_TIMER for a dead child,
    // no owner naming a dead window.
    host_window_test::DrainQueue();
    // Both handles outlive the block so that the windows can be examined after the other thread
    // has ended.
    HWND child = nullptr;
    HWND owned = nullptr;
    {
        host_testing::UiThread other;
        HWND parent = MakeWindowOn(other, nullptr);
        ASSERT_NE(parent, nullptr);
        // Created by this thread under a parent of the other one, so its messages and timer belong
        // to this thread's queue.
        child = MakeWindow(nullptr, WS_CHILD, parent, 7);
        ASSERT_NE(child, nullptr);
        // With a period of 0 the timer is due at once, so it would show up in the peek below if it
        // outlived its window.
        ASSERT_NE(SetTimer(child, 1, 0, nullptr), 0u);
        // Without WS_CHILD the given parent becomes the owner. This window belongs to this thread,
        // and it has to survive the owner's end with the link cleared.
        owned = MakeWindow(nullptr, WS_OVERLAPPED, parent);
        ASSERT_EQ(GetWindow(owned, GW_OWNER), parent);
    }
    ScopedWindow owned_scope(owned);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetWindow(owned, GW_OWNER), nullptr);
    // The queue was emptied at the start, so a message found here was left behind by the windows
    // of this test.
    MSG msg{};
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "message " << msg.message;
}
