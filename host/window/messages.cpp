// Window messages: calling window procedures, sending across threads and
// processes, posting, dispatching, and timers.
#include <atomic>
#include <cstring>
#include <shared_mutex>

#include "core/clock.h"
#include "core/threads.h"
#include "core/win_result.h"
#include "window/window_hooks.h"
#include "window/window_state.h"

namespace host::window {
namespace {

struct Observers {
    std::shared_mutex lock;
    WindowCallObserver observer;
};

Observers& TheObservers() {
    static Observers* observers = new Observers;
    return *observers;
}

// Depth of sends from other threads being served on this thread.
thread_local int t_serving_sends = 0;

std::atomic<UINT_PTR> g_next_thread_timer{1};

struct Target {
    DWORD thread_id = 0;
    DWORD process_id = 0;
    std::shared_ptr<MessageQueue> queue;
};

bool FindTarget(HWND hwnd, Target* target) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hwnd);
    if (w == nullptr) return false;
    target->thread_id = w->thread_id;
    target->process_id = w->process_id;
    target->queue = w->queue.lock();
    return true;
}

// A copy of a WM_COPYDATA payload for a receiver in another process; it
// lives until the receiver's procedure returns.
struct CopyData {
    COPYDATASTRUCT cds{};
    std::vector<BYTE> bytes;
};

// Builds the work that runs a sent message on the receiving thread.
std::function<LRESULT()> SentWork(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                  std::shared_ptr<CopyData> copy) {
    return [=]() -> LRESULT {
        ++t_serving_sends;
        LRESULT result = CallProcedure(hwnd, message, wParam, copy ? reinterpret_cast<LPARAM>(&copy->cds) : lParam);
        --t_serving_sends;
        return result;
    };
}

// Hands a message for `hwnd` to the window's thread and waits for it. A
// window destroyed meanwhile fails the sends waiting for it; one destroyed
// between the look-up and the hand-over missed this send, so it is
// withdrawn here (else a receiver that never pumps again, waiting for the
// sender's end, would hold both threads forever).
bool SendToWindow(HWND hwnd, MessageQueue& queue, const std::shared_ptr<SentMessage>& message) {
    if (!queue.Send(message)) return false;
    if (!IsWindow(hwnd)) queue.Withdraw(message);
    return AwaitSent(message);
}

// Copies a WM_COPYDATA payload when it crosses into another process.
// Returns false for a malformed one.
bool MarshalCopyData(UINT message, LPARAM lParam, const Target& target, std::shared_ptr<CopyData>* copy) {
    if (message != WM_COPYDATA || lParam == 0 || target.process_id == GetCurrentProcessId()) return true;
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (cds->cbData > 0 && cds->lpData == nullptr) return false;
    auto data = std::make_shared<CopyData>();
    data->cds.dwData = cds->dwData;
    data->cds.cbData = cds->cbData;
    if (cds->cbData > 0) {
        data->bytes.assign(static_cast<const BYTE*>(cds->lpData), static_cast<const BYTE*>(cds->lpData) + cds->cbData);
        data->cds.lpData = data->bytes.data();
    }
    *copy = std::move(data);
    return true;
}

// The queue a message or timer for `hwnd` goes to: the window's thread's, or
// the calling thread's for no window. False when the window does not exist.
bool QueueFor(HWND hwnd, std::shared_ptr<MessageQueue>* queue) {
    if (hwnd == nullptr) {
        *queue = CurrentThread()->queue;
        return true;
    }
    Target target;
    if (!FindTarget(hwnd, &target)) return false;
    *queue = target.queue;
    return true;
}

LRESULT DispatchToWindow(const MSG& msg) {
    Target target;
    if (!FindTarget(msg.hwnd, &target) && msg.hwnd != nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT{0});
    if (msg.hwnd != nullptr && target.thread_id != GetCurrentThreadId()) return Fail(ERROR_ACCESS_DENIED, LRESULT{0});
    if (msg.message == WM_TIMER && msg.lParam != 0) {
        // Only a timer procedure this thread's timer names is called, never a
        // pointer from an arbitrary posted message.
        if (!CurrentQueue().HasTimer(msg.hwnd, msg.wParam, msg.lParam)) return 0;
        reinterpret_cast<TIMERPROC>(msg.lParam)(msg.hwnd, WM_TIMER, msg.wParam, GetTickCount());
        return 0;
    }
    return CallProcedure(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

std::vector<HWND> WindowFamily(HWND hwnd) {
    std::vector<HWND> family;
    Manager& m = Windows();
    Guard guard(m.lock);
    if (Window* w = m.Find(hwnd)) m.CollectFamily(*w, &family);
    return family;
}

// Installs the window system into the thread message queues at load.
struct QueueHooks {
    QueueHooks() {
        SetWindowDispatchHook(DispatchToWindow);
        SetWindowFamilyHook(WindowFamily);
        SetThreadEndHook(RemoveThreadWindows);
    }
} g_queue_hooks;

}  // namespace

LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hwnd);
        if (w == nullptr) return Fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT{0});
        proc = w->proc;
    }
    WindowCallObserver observer;
    {
        Observers& o = TheObservers();
        std::shared_lock<std::shared_mutex> guard(o.lock);
        observer = o.observer;
    }
    if (observer) observer(hwnd, message, wParam, lParam);
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

}  // namespace host::window

namespace host {

void SetWindowCallObserver(WindowCallObserver observer) {
    window::Observers& o = window::TheObservers();
    std::unique_lock<std::shared_mutex> guard(o.lock);
    o.observer = std::move(observer);
}

bool RunOnWindowThread(HWND hwnd, const std::function<void()>& work) {
    window::Target target;
    if (!window::FindTarget(hwnd, &target)) return false;
    if (target.thread_id == GetCurrentThreadId()) {
        work();
        return true;
    }
    if (!target.queue) return false;
    auto message = std::make_shared<SentMessage>(
        [&work]() -> LRESULT {
            work();
            return 0;
        },
        hwnd);
    return window::SendToWindow(hwnd, *target.queue, message);
}

}  // namespace host

using namespace host::window;

LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (lpPrevWndFunc == nullptr) return 0;
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Target target;
    if (!FindTarget(hWnd, &target)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT{0});
    if (target.thread_id == GetCurrentThreadId()) return CallProcedure(hWnd, Msg, wParam, lParam);
    std::shared_ptr<CopyData> copy;
    if (!MarshalCopyData(Msg, lParam, target, &copy)) return host::Fail(ERROR_INVALID_PARAMETER, LRESULT{0});
    if (!target.queue) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT{0});
    auto message = std::make_shared<host::SentMessage>(SentWork(hWnd, Msg, wParam, lParam, copy), hWnd);
    if (!SendToWindow(hWnd, *target.queue, message)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT{0});
    return message->result();
}

BOOL SendNotifyMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Target target;
    if (!FindTarget(hWnd, &target)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (target.thread_id == GetCurrentThreadId()) {
        CallProcedure(hWnd, Msg, wParam, lParam);
        return TRUE;
    }
    // The sender does not wait, so data behind lParam could be gone before
    // the receiver reads it.
    if (Msg == WM_COPYDATA) return host::Fail(ERROR_MESSAGE_SYNC_ONLY);
    if (!target.queue ||
        !target.queue->Send(std::make_shared<host::SentMessage>(SentWork(hWnd, Msg, wParam, lParam, nullptr), hWnd)))
        return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    return TRUE;
}

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (Msg == WM_COPYDATA) return host::Fail(ERROR_MESSAGE_SYNC_ONLY);
    std::shared_ptr<host::MessageQueue> queue;
    if (!QueueFor(hWnd, &queue)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    MSG msg{};
    msg.hwnd = hWnd;
    msg.message = Msg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    if (!queue || !queue->Post(msg)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    return TRUE;
}

BOOL InSendMessage() { return t_serving_sends > 0; }

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    std::shared_ptr<host::MessageQueue> queue;
    if (!QueueFor(hWnd, &queue)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, UINT_PTR{0});
    // A thread timer keeps its id when it names one of the thread's timers;
    // otherwise it gets a new one.
    if (hWnd == nullptr && (nIDEvent == 0 || !queue->HasTimer(nullptr, nIDEvent)))
        nIDEvent = g_next_thread_timer.fetch_add(1);
    host::QueueTimer timer;
    timer.hwnd = hWnd;
    timer.id = nIDEvent;
    timer.elapse = uElapse;
    timer.proc = reinterpret_cast<LPARAM>(lpTimerFunc);
    timer.due = host::Clock::NowMs() + uElapse;
    if (!queue || !queue->SetTimer(timer)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, UINT_PTR{0});
    // A window timer answers non-zero; a thread timer answers its new id.
    return hWnd == nullptr ? nIDEvent : (nIDEvent != 0 ? nIDEvent : 1);
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    std::shared_ptr<host::MessageQueue> queue;
    if (!QueueFor(hWnd, &queue)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (!queue || !queue->KillTimer(hWnd, uIDEvent)) return host::Fail(ERROR_INVALID_PARAMETER);
    return TRUE;
}
