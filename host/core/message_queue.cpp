/*
 * Input for one thread gathers in its MessageQueue, and the Win32 calls at the end retrieve it on
 * that thread. A sender puts work in the target's SentInbox; the receiver takes it out, runs it
 * and completes it, which releases a sender blocked in AwaitSent. Retrieval serves sent work
 * first, then looks with Peek, and GetMessageW then sleeps until new input or the next timer.
 * Queue state, inbox items and completion share the dispatcher lock, while the hooks have a lock
 * of their own.
 */
#include "core/message_queue.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "core/clock.h"
#include "core/sync_objects.h"
#include "core/threads.h"
#include "core/win_result.h"

namespace host {

// Sent messages waiting for one thread; signaled while any wait.
class SentInbox : public Waitable {
public:
    const char* TypeName() const override { return "sent inbox"; }
    // Reads items without locking, so the dispatcher lock must already be held. Acquire takes
    // nothing out: the inbox stays signaled until its items are removed.
    bool CanAcquire(const ThreadState*) const override { return !items.empty(); }
    DWORD Acquire(ThreadState*) override { return WAIT_OBJECT_0; }
    void Changed() { WakeWaiters(); }

    std::deque<std::shared_ptr<SentMessage>> items;  // guarded by the dispatcher lock
};

namespace {

struct Hooks {
    std::shared_mutex lock;
    WindowDispatchHook dispatch;
    WindowFamilyHook family;
    ThreadEndHook thread_end;
};

// Allocated once and never deleted, so threads still running while statics are destroyed at exit
// can go on reading the hooks.
Hooks& TheHooks() {
    static Hooks* hooks = new Hooks;
    return *hooks;
}

// Returns a copy made under the shared lock. The hook then runs with no hook lock held, so it may
// itself install a hook, which needs the exclusive lock, without a deadlock.
template <typename Hook>
Hook ReadHook(Hook Hooks::*member) {
    Hooks& h = TheHooks();
    std::shared_lock<std::shared_mutex> guard(h.lock);
    return h.*member;
}

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

}  // namespace

// ---- SentMessage -------------------------------------------------------------

bool SentMessage::delivered() const {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    return delivered_;
}

LRESULT SentMessage::result() const {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    return result_;
}

// The three fields change under one lock before the wake, since CanAcquire tests done_ and the
// woken sender goes on to read the outcome. The dispatcher lock is a plain mutex taken here, so a
// caller must not already hold it.
void SentMessage::Complete(bool delivered, LRESULT result) {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    done_ = true;
    delivered_ = delivered;
    result_ = result;
    WakeWaiters();
}

// ---- MessageFilter -----------------------------------------------------------

bool MessageFilter::Matches(HWND msg_hwnd, UINT message) const {
    // The range is inclusive and is skipped only when both ends are 0. With min 5 and max 0 no
    // message passes, as every number is either below 5 or above 0.
    if ((min != 0 || max != 0) && (message < min || message > max)) return false;
    if (hwnd == nullptr) return true;
    if (hwnd == kThreadMessagesOnly) return msg_hwnd == nullptr;
    // A thread message has no window, so a filter for a particular window does not pick it up.
    return msg_hwnd != nullptr && std::find(windows.begin(), windows.end(), msg_hwnd) != windows.end();
}

MessageFilter MakeMessageFilter(HWND hwnd, UINT min, UINT max) {
    MessageFilter filter;
    filter.hwnd = hwnd;
    filter.min = min;
    filter.max = max;
    if (hwnd != nullptr && hwnd != kThreadMessagesOnly) {
        auto family = ReadHook(&Hooks::family);
        if (family) filter.windows = family(hwnd);
        // Without a hook, or when the hook lists nothing, the filter still covers the window
        // itself; an empty list would match no message.
        if (filter.windows.empty()) filter.windows.push_back(hwnd);
    }
    return filter;
}

// ---- MessageQueue ------------------------------------------------------------

MessageQueue::MessageQueue(DWORD thread_id) : thread_id_(thread_id), inbox_(std::make_shared<SentInbox>()) {}

bool MessageQueue::CanAcquire(const ThreadState*) const { return new_input_ || !inbox_->items.empty(); }

// The dispatcher lock must be held. The flag is set before the wake so that a waiter finds
// CanAcquire true, and it stays set until the next Peek, so input that arrives while nobody waits
// still ends the next wait.
void MessageQueue::WakeLocked() {
    new_input_ = true;
    WakeWaiters();
}

bool MessageQueue::Post(const MSG& msg) {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    if (closed_) return false;
    posted_.push_back(msg);
    WakeLocked();
    return true;
}

// Quit is a flag rather than an entry in posted_, so matching messages posted even after this call
// are retrieved before it. A second call before retrieval replaces the exit code.
void MessageQueue::PostQuit(int code) {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    quit_ = true;
    quit_code_ = code;
    WakeLocked();
}

bool MessageQueue::Send(std::shared_ptr<SentMessage> message) {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    if (closed_) return false;
    inbox_->items.push_back(std::move(message));
    // There are two places the receiver may be asleep: AwaitSent waits on the inbox, GetMessageW
    // on the queue itself. Both are woken, or one of them would sleep through the send.
    inbox_->Changed();
    WakeLocked();
    return true;
}

std::shared_ptr<SentMessage> MessageQueue::TakeSent() {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    if (inbox_->items.empty()) return nullptr;
    // Once out of the inbox the message can no longer be failed by Withdraw, ForgetWindow or
    // Close. Whoever took it must call Complete, or its sender keeps waiting.
    auto message = std::move(inbox_->items.front());
    inbox_->items.pop_front();
    return message;
}

void MessageQueue::Withdraw(const std::shared_ptr<SentMessage>& message) {
    bool waiting = false;
    {
        std::lock_guard<std::mutex> guard(Dispatcher::Lock());
        // The erase count tells who finishes the message. If TakeSent got it first the count is 0
        // and the receiver completes it; otherwise it is completed here, after the lock is
        // released.
        waiting = std::erase(inbox_->items, message) > 0;
    }
    if (waiting) message->Complete(false, 0);
}

std::shared_ptr<Waitable> MessageQueue::sent_signal() const { return inbox_; }

bool MessageQueue::SetTimer(const QueueTimer& timer) {
    // When the owner sets its own timer it is running, and its next wait works out a fresh
    // deadline from NextTimerDue. Only a call from another thread can find it asleep on an old
    // one.
    const bool from_other_thread = CurrentThread()->id != thread_id_;
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    if (closed_) return false;
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const QueueTimer& t) { return t.hwnd == timer.hwnd && t.id == timer.id; });
    if (it != timers_.end()) {
        *it = timer;
    } else {
        timers_.push_back(timer);
    }
    // The owner may be waiting with a later deadline: wake it to look again.
    if (from_other_thread) WakeLocked();
    return true;
}

bool MessageQueue::KillTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    auto it =
        std::find_if(timers_.begin(), timers_.end(), [&](const QueueTimer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers_.end()) return false;
    timers_.erase(it);
    return true;
}

bool MessageQueue::HasTimer(HWND hwnd, UINT_PTR id) const {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const QueueTimer& t) { return t.hwnd == hwnd && t.id == id; });
}

bool MessageQueue::HasTimer(HWND hwnd, UINT_PTR id, LPARAM proc) const {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const QueueTimer& t) { return t.hwnd == hwnd && t.id == id && t.proc == proc; });
}

std::optional<uint64_t> MessageQueue::NextTimerDue() const {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    std::optional<uint64_t> next;
    for (const QueueTimer& t : timers_) {
        if (!next || t.due < *next) next = t.due;
    }
    return next;
}

void MessageQueue::SetNeedsPaint(HWND hwnd, bool needs) {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    auto it = std::find(needs_paint_.begin(), needs_paint_.end(), hwnd);
    // A window is listed once however often it is marked, and only the marking that adds it wakes
    // the thread. A closed queue takes no new marks.
    if (needs && it == needs_paint_.end() && !closed_) {
        needs_paint_.push_back(hwnd);
        WakeLocked();
    } else if (!needs && it != needs_paint_.end()) {
        needs_paint_.erase(it);
    }
}

void MessageQueue::ForgetWindow(HWND hwnd) {
    // Sends for the window are collected here and completed after the block, because Complete
    // locks the dispatcher mutex again.
    std::vector<std::shared_ptr<SentMessage>> unsent;
    {
        std::lock_guard<std::mutex> guard(Dispatcher::Lock());
        std::erase_if(posted_, [&](const MSG& m) { return m.hwnd == hwnd; });
        std::erase_if(timers_, [&](const QueueTimer& t) { return t.hwnd == hwnd; });
        std::erase(needs_paint_, hwnd);
        std::erase_if(inbox_->items, [&](const std::shared_ptr<SentMessage>& message) {
            if (message->hwnd_ != hwnd) return false;
            unsent.push_back(message);
            return true;
        });
    }
    for (auto& message : unsent) message->Complete(false, 0);
}

bool MessageQueue::Peek(MSG* msg, const MessageFilter& filter, bool remove) {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    // Cleared even when nothing matches or the message is only copied. With three messages posted
    // and one taken, the other two no longer end a WaitMessage; it needs newer input or a timer.
    new_input_ = false;
    for (auto it = posted_.begin(); it != posted_.end(); ++it) {
        if (!filter.Matches(it->hwnd, it->message)) continue;
        *msg = *it;
        if (remove) posted_.erase(it);
        return true;
    }
    const uint64_t now = Clock::NowMs();
    // The filter is not applied to the quit: it is returned whatever window or range was asked
    // for, once no posted message matches. A look without remove leaves it pending.
    if (quit_) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(quit_code_);
        msg->time = static_cast<DWORD>(now);
        if (remove) quit_ = false;
        return true;
    }
    // The entry stays even when remove is true, so until the mark is withdrawn each look that gets
    // this far returns the first matching window again and does not reach the timers.
    for (HWND hwnd : needs_paint_) {
        if (!filter.Matches(hwnd, WM_PAINT)) continue;
        *msg = MSG{};
        msg->hwnd = hwnd;
        msg->message = WM_PAINT;
        msg->time = static_cast<DWORD>(now);
        return true;
    }
    // The first due timer in list order wins, not the one that has been due longest. With elapse
    // 100 and due 1000, a removing look at 1350 returns one message and moves due to 1450.
    for (QueueTimer& t : timers_) {
        if (t.due > now || !filter.Matches(t.hwnd, WM_TIMER)) continue;
        *msg = MSG{};
        msg->hwnd = t.hwnd;
        msg->message = WM_TIMER;
        msg->wParam = t.id;
        msg->lParam = t.proc;
        msg->time = static_cast<DWORD>(now);
        // Expirations missed while the thread was busy collapse into one.
        if (remove) t.due = now + t.elapse;
        return true;
    }
    return false;
}

DWORD MessageQueue::Status() const {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    DWORD status = 0;
    // A pending quit is reported as a posted message. Unlike Peek, reading the status leaves
    // new_input_ alone, so it does not use up a wake.
    if (!posted_.empty() || quit_) status |= QS_POSTMESSAGE;
    if (!inbox_->items.empty()) status |= QS_SENDMESSAGE;
    if (!needs_paint_.empty()) status |= QS_PAINT;
    const uint64_t now = Clock::NowMs();
    if (std::any_of(timers_.begin(), timers_.end(), [&](const QueueTimer& t) { return t.due <= now; }))
        status |= QS_TIMER;
    return status;
}

bool MessageQueue::HasInput() const {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    return !posted_.empty() || quit_;
}

// Setting closed_ in the same locked step that empties the lists means a later Post, Send or
// SetTimer is refused, so no sender can be stranded in the inbox. Blocked senders are released
// before the hook runs, and the hook runs without the dispatcher lock.
void MessageQueue::Close() {
    std::deque<std::shared_ptr<SentMessage>> unsent;
    {
        std::lock_guard<std::mutex> guard(Dispatcher::Lock());
        closed_ = true;
        posted_.clear();
        timers_.clear();
        needs_paint_.clear();
        unsent.swap(inbox_->items);
    }
    for (auto& message : unsent) message->Complete(false, 0);
    if (auto hook = ReadHook(&Hooks::thread_end)) hook(thread_id_);
}

void MessageQueue::Wake() {
    std::lock_guard<std::mutex> guard(Dispatcher::Lock());
    WakeLocked();
}

MessageQueue& CurrentQueue() { return *CurrentThread()->queue; }

int ServiceSentMessages() {
    MessageQueue& queue = CurrentQueue();
    int count = 0;
    // Messages are taken one at a time and run unlocked, since the work may itself send and wait.
    // With A and B queued, A's work may enter AwaitSent, which can run B in a nested call; this
    // loop then finds the inbox empty and returns 1.
    while (auto message = queue.TakeSent()) {
        LRESULT result = message->work_ ? message->work_() : 0;
        message->Complete(true, result);
        ++count;
    }
    return count;
}

bool SendAndWait(MessageQueue& target, const std::shared_ptr<SentMessage>& message) {
    // A refused message must not be waited for: it never entered an inbox, so nothing would
    // complete it.
    return target.Send(message) && AwaitSent(message);
}

bool AwaitSent(const std::shared_ptr<SentMessage>& message) {
    ThreadState* self = CurrentThread();
    const std::vector<std::shared_ptr<Waitable>> objects{message, self->queue->sent_signal()};
    for (;;) {
        // The message is first in the list, so WAIT_OBJECT_0 means it has completed, either run or
        // failed. The caller's own inbox comes second.
        if (Dispatcher::Wait(objects, INFINITE) == WAIT_OBJECT_0) break;
        // Another thread sent to us while we wait (perhaps the very thread we
        // are sending to): serve it, or both would wait forever.
        ServiceSentMessages();
    }
    return message->delivered();
}

void SetWindowDispatchHook(WindowDispatchHook hook) {
    Hooks& h = TheHooks();
    std::unique_lock<std::shared_mutex> guard(h.lock);
    h.dispatch = std::move(hook);
}

void SetWindowFamilyHook(WindowFamilyHook hook) {
    Hooks& h = TheHooks();
    std::unique_lock<std::shared_mutex> guard(h.lock);
    h.family = std::move(hook);
}

void SetThreadEndHook(ThreadEndHook hook) {
    Hooks& h = TheHooks();
    std::unique_lock<std::shared_mutex> guard(h.lock);
    h.thread_end = std::move(hook);
}

namespace {

// The device time at which the calling thread's next timer falls due, or
// `limit` when that comes first (kNoDeadline: no limit).
uint64_t NextWakeup(const MessageQueue& queue, uint64_t limit) {
    auto due = queue.NextTimerDue();
    // With a timer due at 1200 and a limit of 1500 the result is 1200; with no timer it is the
    // limit.
    return due && *due < limit ? *due : limit;
}

}  // namespace

}  // namespace host

// ---- Platform API ----------------------------------------------------------

BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam) {
    auto queue = host::FindThreadQueue(idThread);
    if (!queue) return host::Fail(ERROR_INVALID_THREAD_ID);
    // hwnd stays null, which makes this a thread message: only filters for any window or for
    // (HWND)-1 return it.
    MSG msg{};
    msg.message = Msg;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    // The thread may end between the lookup and the post, so a closed queue gives the same error
    // as an unknown id.
    if (!queue->Post(msg)) return host::Fail(ERROR_INVALID_THREAD_ID);
    return TRUE;
}

BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (lpMsg == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    // Sent work is served on each call with a valid lpMsg, even if no message is then found, so a
    // thread that only polls still answers its senders.
    host::ServiceSentMessages();
    host::MessageFilter filter = host::MakeMessageFilter(hWnd, wMsgFilterMin, wMsgFilterMax);
    return host::CurrentQueue().Peek(lpMsg, filter, (wRemoveMsg & PM_REMOVE) != 0);
}

BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (lpMsg == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, BOOL{-1});
    host::ThreadState* self = host::CurrentThread();
    host::MessageFilter filter = host::MakeMessageFilter(hWnd, wMsgFilterMin, wMsgFilterMax);
    const std::vector<std::shared_ptr<host::Waitable>> queue{self->queue};
    for (;;) {
        // Sent work that arrives after this call keeps the queue signaled even though Peek clears
        // new_input_, so the wait below ends and the loop comes back here to serve it.
        host::ServiceSentMessages();
        if (self->queue->Peek(lpMsg, filter, true)) return lpMsg->message != WM_QUIT;
        host::Dispatcher::WaitUntil(queue, host::NextWakeup(*self->queue, host::Dispatcher::kNoDeadline));
    }
}

BOOL WaitMessage() {
    host::ThreadState* self = host::CurrentThread();
    host::Dispatcher::WaitUntil({self->queue}, host::NextWakeup(*self->queue, host::Dispatcher::kNoDeadline));
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
    if (lpMsg == nullptr) return 0;
    // A thread message has no window procedure, except a thread timer's
    // WM_TIMER, which calls its timer procedure.
    if (lpMsg->hwnd == nullptr && !(lpMsg->message == WM_TIMER && lpMsg->lParam != 0)) return 0;
    auto dispatch = host::ReadHook(&host::Hooks::dispatch);
    return dispatch ? dispatch(*lpMsg) : 0;
}

void PostQuitMessage(int nExitCode) { host::CurrentQueue().PostQuit(nExitCode); }

DWORD GetQueueStatus(UINT flags) {
    // Both halves of the return value carry the same bits. With a paint (0x20) and a timer (0x10)
    // waiting and both asked for, the result is 0x00300030.
    DWORD status = host::CurrentQueue().Status() & flags;
    return (status << 16) | status;
}

DWORD MsgWaitForMultipleObjectsEx(DWORD nCount, const HANDLE* pHandles, DWORD dwMilliseconds, DWORD dwWakeMask,
                                  DWORD dwFlags) {
    // The queue takes one slot of the wait after the caller's handles, so the handle count must
    // stay below MAXIMUM_WAIT_OBJECTS.
    if (nCount >= MAXIMUM_WAIT_OBJECTS || (nCount > 0 && pHandles == nullptr) || (dwFlags & MWMO_WAITALL))
        return host::Fail(ERROR_INVALID_PARAMETER, DWORD{WAIT_FAILED});
    host::ThreadState* self = host::CurrentThread();
    // An earlier Peek may have marked waiting input as seen, which leaves the queue unsignaled.
    // This flag asks about input that is present, seen or not, so the status is tested instead.
    if ((dwFlags & MWMO_INPUTAVAILABLE) && (self->queue->Status() & (QS_POSTMESSAGE | QS_SENDMESSAGE)))
        return WAIT_OBJECT_0 + nCount;
    std::vector<std::shared_ptr<host::Waitable>> objects;
    for (DWORD i = 0; i < nCount; ++i) {
        auto object = host::WaitableFromHandle(pHandles[i]);
        if (!object) return host::Fail(ERROR_INVALID_HANDLE, DWORD{WAIT_FAILED});
        objects.push_back(std::move(object));
    }
    // Added last so that the caller's handles keep their own indexes and the queue reports as
    // WAIT_OBJECT_0 + nCount.
    objects.push_back(self->queue);
    // A timer falling due counts as input when the caller waits for timers.
    const bool timers = (dwWakeMask & QS_TIMER) != 0;
    const uint64_t limit =
        dwMilliseconds == INFINITE ? host::Dispatcher::kNoDeadline : host::Clock::NowMs() + dwMilliseconds;
    // At time 1000 with a timeout of 500 and a timer due at 1200, the wait ends at 1200. It comes
    // back as WAIT_TIMEOUT, and the status test below turns that into the queue's index because a
    // timer is due.
    const uint64_t deadline = timers ? host::NextWakeup(*self->queue, limit) : limit;
    DWORD result = host::Dispatcher::WaitUntil(objects, deadline, dwMilliseconds == 0);
    if (result == WAIT_TIMEOUT && timers && (self->queue->Status() & QS_TIMER)) return WAIT_OBJECT_0 + nCount;
    return result;
}

DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                DWORD dwWakeMask) {
    if (fWaitAll) return host::Fail(ERROR_INVALID_PARAMETER, DWORD{WAIT_FAILED});
    return MsgWaitForMultipleObjectsEx(nCount, pHandles, dwMilliseconds, dwWakeMask, 0);
}
