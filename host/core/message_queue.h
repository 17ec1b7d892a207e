// A thread's message queue. Posted messages wait in arrival order; WM_QUIT
// is a flag returned once the queue holds nothing else for the caller. The
// queue is itself waitable: it wakes its thread when input arrives that the
// thread has not yet looked at (the rule MsgWaitForMultipleObjects follows).
// The window system adds sent messages, timers and window dispatch on top.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>

#include "core/dispatcher.h"

namespace host {

class MessageQueue : public Waitable {
public:
    explicit MessageQueue(DWORD thread_id) : thread_id_(thread_id) {}
    const char* TypeName() const override { return "queue"; }
    bool CanAcquire(const ThreadState*) const override { return new_input_; }
    DWORD Acquire(ThreadState*) override { return WAIT_OBJECT_0; }

    DWORD thread_id() const { return thread_id_; }

    // Adds a posted message; false when the thread has ended.
    bool Post(const MSG& msg);
    void PostQuit(int code);

    // Takes (or copies) the first message matching the filter, or WM_QUIT
    // when quit was posted and nothing else matches. Marks all input seen.
    bool Peek(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove);

    // True when any posted message or quit waits.
    bool HasInput() const;

    // Drops everything and refuses further posts (the thread ended).
    void Close();

    // Wakes the owner as if input had arrived (used by the window system
    // for sent messages and timers).
    void Wake();

private:
    const DWORD thread_id_;
    // All guarded by the dispatcher lock.
    std::deque<MSG> posted_;
    bool quit_ = false;
    int quit_code_ = 0;
    bool new_input_ = false;
    bool closed_ = false;
};

// The calling thread's queue.
MessageQueue& CurrentQueue();

// Delivers a message to a window procedure. The window system installs it;
// until then DispatchMessage of a window message returns 0.
using WindowDispatchHook = std::function<LRESULT(const MSG&)>;
void SetWindowDispatchHook(WindowDispatchHook hook);

// Called by GetMessage/PeekMessage before they look at the queue, so the
// window system can deliver sent messages and due timers first.
using QueuePumpHook = std::function<void()>;
void SetQueuePumpHook(QueuePumpHook hook);

// Called for a message whose hwnd is a window when filtering by hwnd:
// whether `msg_hwnd` is `filter` or one of its children.
using WindowFilterHook = std::function<bool(HWND msg_hwnd, HWND filter)>;
void SetWindowFilterHook(WindowFilterHook hook);

}  // namespace host
