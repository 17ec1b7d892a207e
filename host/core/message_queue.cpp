#include "core/message_queue.h"

#include <mutex>
#include <shared_mutex>

#include "core/clock.h"
#include "core/threads.h"
#include "core/win_result.h"

namespace host {
namespace {

struct Hooks {
    std::shared_mutex lock;
    WindowDispatchHook dispatch;
    QueuePumpHook pump;
    WindowFilterHook filter;
};

Hooks& TheHooks() {
    static Hooks* hooks = new Hooks;
    return *hooks;
}

bool Matches(const MSG& msg, HWND hwnd, UINT min, UINT max) {
    if (min != 0 || max != 0) {
        if (msg.message < min || msg.message > max) return false;
    }
    if (hwnd == nullptr) return true;
    if (hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return msg.hwnd == nullptr;
    if (msg.hwnd == hwnd) return true;
    Hooks& h = TheHooks();
    std::shared_lock<std::shared_mutex> guard(h.lock);
    return h.filter && msg.hwnd != nullptr && h.filter(msg.hwnd, hwnd);
}

void RunPumpHook() {
    QueuePumpHook pump;
    {
        Hooks& h = TheHooks();
        std::shared_lock<std::shared_mutex> guard(h.lock);
        pump = h.pump;
    }
    if (pump) pump();
}

}  // namespace

bool MessageQueue::Post(const MSG& msg) {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    if (closed_) return false;
    posted_.push_back(msg);
    new_input_ = true;
    WakeWaiters();
    return true;
}

void MessageQueue::PostQuit(int code) {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    quit_ = true;
    quit_code_ = code;
    new_input_ = true;
    WakeWaiters();
}

void MessageQueue::Wake() {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    new_input_ = true;
    WakeWaiters();
}

bool MessageQueue::Peek(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove) {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    new_input_ = false;
    for (auto it = posted_.begin(); it != posted_.end(); ++it) {
        if (!Matches(*it, hwnd, min, max)) continue;
        *msg = *it;
        if (remove) posted_.erase(it);
        return true;
    }
    if (quit_) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(quit_code_);
        msg->time = static_cast<DWORD>(Clock::NowMs());
        if (remove) quit_ = false;
        return true;
    }
    return false;
}

bool MessageQueue::HasInput() const {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    return !posted_.empty() || quit_;
}

void MessageQueue::Close() {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    closed_ = true;
    posted_.clear();
}

MessageQueue& CurrentQueue() { return *CurrentThread()->queue; }

void SetWindowDispatchHook(WindowDispatchHook hook) {
    Hooks& h = TheHooks();
    std::unique_lock<std::shared_mutex> guard(h.lock);
    h.dispatch = std::move(hook);
}

void SetQueuePumpHook(QueuePumpHook hook) {
    Hooks& h = TheHooks();
    std::unique_lock<std::shared_mutex> guard(h.lock);
    h.pump = std::move(hook);
}

void SetWindowFilterHook(WindowFilterHook hook) {
    Hooks& h = TheHooks();
    std::unique_lock<std::shared_mutex> guard(h.lock);
    h.filter = std::move(hook);
}

}  // namespace host

// ---- Platform API ----------------------------------------------------------

BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    auto queue = host::FindThreadQueue(idThread);
    if (!queue) return host::Fail(ERROR_INVALID_THREAD_ID);
    MSG msg{};
    msg.message = Msg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    if (!queue->Post(msg)) return host::Fail(ERROR_INVALID_THREAD_ID);
    return TRUE;
}

BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (lpMsg == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    host::RunPumpHook();
    return host::CurrentQueue().Peek(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0);
}

BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (lpMsg == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, BOOL{-1});
    host::ThreadState* self = host::CurrentThread();
    std::vector<std::shared_ptr<host::Waitable>> queue{self->queue};
    for (;;) {
        if (PeekMessageW(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE)) return lpMsg->message != WM_QUIT;
        host::Dispatcher::Wait(queue, INFINITE);
    }
}

BOOL WaitMessage() {
    host::ThreadState* self = host::CurrentThread();
    host::Dispatcher::Wait({self->queue}, INFINITE);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
    if (lpMsg == nullptr || lpMsg->hwnd == nullptr) return 0;
    host::WindowDispatchHook dispatch;
    {
        host::Hooks& h = host::TheHooks();
        std::shared_lock<std::shared_mutex> guard(h.lock);
        dispatch = h.dispatch;
    }
    return dispatch ? dispatch(*lpMsg) : 0;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

void PostQuitMessage(int nExitCode) { host::CurrentQueue().PostQuit(nExitCode); }

DWORD GetQueueStatus(UINT flags) {
    DWORD status = host::CurrentQueue().HasInput() ? QS_POSTMESSAGE : 0;
    status &= flags;
    return (status << 16) | status;
}

DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds, DWORD, DWORD dwFlags) {
    if (nCount >= MAXIMUM_WAIT_OBJECTS || (nCount > 0 && pHandles == nullptr) || (dwFlags & MWMO_WAITALL))
        return host::Fail(ERROR_INVALID_PARAMETER, DWORD{WAIT_FAILED});
    host::ThreadState* self = host::CurrentThread();
    if ((dwFlags & MWMO_INPUTAVAILABLE) && self->queue->HasInput()) return WAIT_OBJECT_0 + nCount;
    std::vector<std::shared_ptr<host::Waitable>> objects;
    for (DWORD i = 0; i < nCount; ++i) {
        auto object = host::LookupHandleAs<host::Waitable>(pHandles[i]);
        if (!object) return host::Fail(ERROR_INVALID_HANDLE, DWORD{WAIT_FAILED});
        objects.push_back(std::move(object));
    }
    objects.push_back(self->queue);
    return host::Dispatcher::Wait(objects, dwMilliseconds);
}

DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask) {
    if (fWaitAll) return host::Fail(ERROR_INVALID_PARAMETER, DWORD{WAIT_FAILED});
    return MsgWaitForMultipleObjectsEx(nCount, pHandles, dwMilliseconds, dwWakeMask, 0);
}
