// The shapes in which the system's libraries use the window core: a hidden
// window that hands work from worker threads to the thread that created it,
// and window messages delivered to another program's window found by class
// and title.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <vector>

#include "host_testing/window_driver.h"
#include "test_window.h"

namespace {

// Exercises two ways in which work crosses threads through windows. In the first, workers post
// heap blocks to a hidden window, whose procedure logs and frees them on the creating thread once
// that thread pumps. In the second, two UiThreads act as separate programs: one finds the other's
// window, sends it WM_COPYDATA and posts a further message. Results of posted messages are checked
// only after PumpUntil or WaitIdle has let the receiving queue run.
constexpr UINT kDataReceived = 0x468;
constexpr UINT kDataSent = 0x469;

// Allocated by a worker and owned by the window once the post succeeds: the procedure then deletes
// it. After a failed post nobody will receive it, so the worker deletes it itself.
struct Received {
    std::vector<BYTE> bytes;
};

// Needs no lock, because the procedure and the test body both run on the window's thread.
std::vector<std::pair<UINT, DWORD>> g_hidden_log;  // (message, thread), window thread only

LRESULT CALLBACK HiddenProc(HWND, UINT message, WPARAM, LPARAM lParam) {
    if (message == kDataReceived || message == kDataSent) {
        g_hidden_log.emplace_back(message, GetCurrentThreadId());
        // Only this message carries a block in lParam; kDataSent passes 0.
        if (message == kDataReceived) delete reinterpret_cast<Received*>(lParam);
    }
    return 0;  // answers 0 to everything
}

TEST(HostWindowClients, AHiddenWindowCarriesWorkFromWorkerThreadsToItsThread) {
    g_hidden_log.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = HiddenProc;
    wc.cbWndExtra = 4;
    wc.lpszClassName = u"OBEX Norvane BT Class";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND hidden = CreateWindowW(u"OBEX Norvane BT Class", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hidden, nullptr);

    constexpr int kWorkers = 4;
    constexpr int kPerWorker = 25;
    HANDLE workers[kWorkers];
    for (HANDLE& t : workers) {
        t = CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD {
                for (int i = 0; i < kPerWorker; ++i) {
                    auto* data = new Received{{static_cast<BYTE>(i)}};
                    if (!PostMessageW(static_cast<HWND>(p), kDataReceived, 0, reinterpret_cast<LPARAM>(data))) {
                        delete data;
                    }
                    PostMessageW(static_cast<HWND>(p), kDataSent, 1, 0);
                }
                return 0;
            },
            hidden, 0, nullptr);
    }
    // Waiting without pumping cannot deadlock here: the workers only post, and a post does not
    // wait for the window's thread as a send would.
    for (HANDLE t : workers) {
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
    }
    // 4 workers x 25 rounds x 2 messages makes 200 entries, none of them logged before this pump
    // runs the procedure.
    EXPECT_TRUE(host_testing::PumpUntil([] { return g_hidden_log.size() == 2 * kWorkers * kPerWorker; }));
    for (const auto& [message, thread] : g_hidden_log) EXPECT_EQ(thread, GetCurrentThreadId());

    EXPECT_TRUE(DestroyWindow(hidden));
    EXPECT_TRUE(UnregisterClassW(u"OBEX Norvane BT Class", nullptr));
    EXPECT_FALSE(PostMessageW(hidden, kDataSent, 0, 0)) << "a late worker's post fails harmlessly";
}

TEST(HostWindowClients, AWizardDeliversMessagesToTheDeviceWindowOfAnotherProgram) {
    // The device window program, in its own process, with its main window.
    std::vector<UINT> received;
    std::vector<BYTE> payload;
    host_window_test::Handler device = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_COPYDATA) {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
            // The bytes are copied because the sender's structure and data are valid only while
            // the send lasts.
            payload.assign(static_cast<const BYTE*>(cds->lpData), static_cast<const BYTE*>(cds->lpData) + cds->cbData);
        }
        // WM_COPYDATA lies below WM_USER and so has to be named separately. Everything else,
        // WM_CLOSE included, is left unhandled.
        if (m >= WM_USER || m == WM_COPYDATA) {
            received.push_back(m);
            return 1;
        }
        return std::nullopt;
    };
    host_testing::UiThread peerview(u"peerview.exe");
    HWND main_window = peerview.Call([&] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = host_window_test::HandlerProc;
        wc.lpszClassName = u"ListviewWClass";
        RegisterClassW(&wc);
        return CreateWindowW(u"ListviewWClass", u"Bluetooth Devices", WS_VISIBLE, 0, 0, 240, 294, nullptr, nullptr,
                             nullptr, &device);
    });
    ASSERT_NE(main_window, nullptr);

    // The wizard, in yet another process, finds it and sends and posts.
    host_testing::UiThread wizard(u"pairguide.exe");
    LRESULT sent = wizard.Call([] {
        HWND target = FindWindowW(u"ListviewWClass", u"Bluetooth Devices");
        // Keeps a window that was not found apart from the handler's answer of 1.
        if (target == nullptr) return LRESULT{-1};
        // The buffer may live on the stack because SendMessageW returns only after the receiver
        // has handled it; the message posted afterwards carries no pointer.
        BYTE data[12] = {1, 2, 3};
        COPYDATASTRUCT cds{0, sizeof data, data};
        LRESULT r = SendMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        PostMessageW(target, WM_USER + 22, 0, 0);
        return r;
    });
    EXPECT_EQ(sent, 1);
    // The send is complete by now, but the posted message may still be queued. The wait also comes
    // before this thread reads what the handler wrote.
    peerview.WaitIdle();
    EXPECT_EQ(received, (std::vector<UINT>{WM_COPYDATA, WM_USER + 22}));
    EXPECT_EQ(payload.size(), 12u);
    EXPECT_EQ(payload[2], 3);

    // The installer closes the program: WM_CLOSE destroys the window.
    EXPECT_TRUE(wizard.Call([] { return PostMessageW(FindWindowW(u"ListviewWClass", nullptr), WM_CLOSE, 0, 0); }));
    // The post returns before WM_CLOSE is handled, so the window may exist until the queue is
    // empty.
    peerview.WaitIdle();
    EXPECT_FALSE(IsWindow(main_window));
    EXPECT_EQ(wizard.Call([] { return FindWindowW(u"ListviewWClass", u"Bluetooth Devices"); }), nullptr);
}

}  // namespace
