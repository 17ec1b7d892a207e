// A thread's message queue. It holds what the thread retrieves with
// GetMessage/PeekMessage, in the platform's order: messages sent from other
// threads (delivered before anything is returned), posted messages in arrival
// order, WM_QUIT once nothing posted matches, WM_PAINT for windows that need
// painting, and WM_TIMER for due timers. The queue is itself waitable: it
// wakes its thread when input arrives that the thread has not yet looked at
// (the rule MsgWaitForMultipleObjects follows).
//
// The queue knows windows only as HWND values: the window system fills in
// which windows a filter covers, delivers window messages through the
// dispatch hook and turns a cross-thread SendMessage into a SentMessage whose
// work runs on the receiving thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/dispatcher.h"

namespace host {

// Work handed to another thread's queue (a sent message): it runs on that
// thread while the thread pumps messages or waits in a send of its own. The
// object is signaled once the work has run or can no longer run. Work
// addressed to a window is dropped when that window is destroyed first.
class SentMessage : public Waitable {
public:
    explicit SentMessage(std::function<LRESULT()> work, HWND hwnd = nullptr) : work_(std::move(work)), hwnd_(hwnd) {}
    const char* TypeName() const override { return "sent message"; }
    bool CanAcquire(const ThreadState*) const override { return done_; }
    DWORD Acquire(ThreadState*) override { return WAIT_OBJECT_0; }

    // Valid once the object is signaled: whether the work ran (false when the
    // receiving thread ended first), and its result.
    bool delivered() const;
    LRESULT result() const;

private:
    friend class MessageQueue;
    friend int ServiceSentMessages();
    void Complete(bool delivered, LRESULT result);

    std::function<LRESULT()> work_;
    const HWND hwnd_;
    bool done_ = false;  // guarded by the dispatcher lock
    bool delivered_ = false;
    LRESULT result_ = 0;
};

// Which messages a GetMessage/PeekMessage call asks for.
struct MessageFilter {
    HWND hwnd = nullptr;        // null: any; (HWND)-1: thread messages only
    std::vector<HWND> windows;  // `hwnd` and its descendants
    UINT min = 0;
    UINT max = 0;  // min == max == 0: every message
    bool Matches(HWND msg_hwnd, UINT message) const;
};

// A timer of the queue's thread. `proc` is the TIMERPROC passed to SetTimer
// (0 for none); it travels in the WM_TIMER message's lParam.
struct QueueTimer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    LPARAM proc = 0;
    uint64_t due = 0;  // device time of the next WM_TIMER
};

class SentInbox;

class MessageQueue : public Waitable {
public:
    explicit MessageQueue(DWORD thread_id);
    const char* TypeName() const override { return "queue"; }
    // Signaled by input not yet looked at, and while sent messages wait
    // (they are served before any look, so one arriving just before a look
    // must still wake the thread).
    bool CanAcquire(const ThreadState*) const override;
    DWORD Acquire(ThreadState*) override { return WAIT_OBJECT_0; }

    DWORD thread_id() const { return thread_id_; }

    // Adds a posted message; false when the thread has ended.
    bool Post(const MSG& msg);
    void PostQuit(int code);

    // Hands work to the queue's thread; false when the thread has ended.
    bool Send(std::shared_ptr<SentMessage> message);
    // The oldest sent message waiting, or null.
    std::shared_ptr<SentMessage> TakeSent();
    // Fails a sent message that still waits here (its window went before
    // it arrived); one already taken runs its course.
    void Withdraw(const std::shared_ptr<SentMessage>& message);
    // Signaled while sent messages wait (a sender waits on its own inbox so
    // that it serves sends addressed to it, and nothing else, meanwhile).
    std::shared_ptr<Waitable> sent_signal() const;

    // Timers: one per (hwnd, id); setting an existing one restarts it.
    bool SetTimer(const QueueTimer& timer);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    bool HasTimer(HWND hwnd, UINT_PTR id) const;
    bool HasTimer(HWND hwnd, UINT_PTR id, LPARAM proc) const;
    // Device time of the earliest timer, if any.
    std::optional<uint64_t> NextTimerDue() const;

    // Marks a window as needing (or no longer needing) WM_PAINT.
    void SetNeedsPaint(HWND hwnd, bool needs);
    // Drops the posted messages, timers and paint state of a window being
    // destroyed, and fails the sends still waiting for it: their senders
    // return at once, as on the platform, rather than wait for a thread
    // that may never look at its queue again (one waiting for the sender).
    void ForgetWindow(HWND hwnd);

    // Takes (or copies) the first message matching the filter: a posted
    // message, else WM_QUIT, else WM_PAINT, else a due WM_TIMER (restarted
    // when removed). WM_PAINT stays until the window is validated. Marks all
    // input seen.
    bool Peek(MSG* msg, const MessageFilter& filter, bool remove);

    // QS_* bits of what waits now.
    DWORD Status() const;
    // True when any posted message or quit waits.
    bool HasInput() const;

    // Drops everything, fails waiting senders and refuses further input (the
    // thread ended).
    void Close();

    // Wakes the owner as if input had arrived.
    void Wake();

private:
    void WakeLocked();

    const DWORD thread_id_;
    const std::shared_ptr<SentInbox> inbox_;
    // All guarded by the dispatcher lock.
    std::deque<MSG> posted_;
    std::vector<QueueTimer> timers_;
    std::vector<HWND> needs_paint_;
    bool quit_ = false;
    int quit_code_ = 0;
    bool new_input_ = false;
    bool closed_ = false;
};

// The calling thread's queue.
MessageQueue& CurrentQueue();

// Runs every sent message waiting for the calling thread, oldest first.
// Returns how many ran.
int ServiceSentMessages();

// Hands `message` to `target` and waits until it has run, serving messages
// sent to the calling thread meanwhile. Returns whether it ran.
bool SendAndWait(MessageQueue& target, const std::shared_ptr<SentMessage>& message);
// The waiting half of SendAndWait, for a message already handed over.
bool AwaitSent(const std::shared_ptr<SentMessage>& message);

// The filter GetMessage/PeekMessage use for (hwnd, min, max).
MessageFilter MakeMessageFilter(HWND hwnd, UINT min, UINT max);

// Delivers a message to a window procedure (DispatchMessage of a window
// message, or of a WM_TIMER carrying a timer procedure). The window system
// installs it; until then DispatchMessage of a window message returns 0.
using WindowDispatchHook = std::function<LRESULT(const MSG&)>;
void SetWindowDispatchHook(WindowDispatchHook hook);

// Lists a window and its descendants (for GetMessage/PeekMessage filtering
// by window).
using WindowFamilyHook = std::function<std::vector<HWND>(HWND window)>;
void SetWindowFamilyHook(WindowFamilyHook hook);

// Called on a thread that is ending, after its queue closed, so the window
// system can remove the thread's windows.
using ThreadEndHook = std::function<void(DWORD thread_id)>;
void SetThreadEndHook(ThreadEndHook hook);

}  // namespace host
