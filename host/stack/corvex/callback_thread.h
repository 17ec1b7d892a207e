// A thread of the stack that runs one owner's callbacks in posting order.
// Started on the first post; Close stops it for good.
#pragma once

#include <functional>
#include <memory>

namespace corvex {

class CallbackThread {
public:
    CallbackThread();
    ~CallbackThread();
    CallbackThread(const CallbackThread&) = delete;
    CallbackThread& operator=(const CallbackThread&) = delete;

    // Queues a job; ignored once closed.
    void Post(std::function<void()> job);
    // Returns when every job posted before has finished; at once when called
    // from the thread itself (whose current job is then the caller).
    void Fence();
    // Drops queued jobs and ends the thread; when called from another
    // thread, waits for a running job to finish. No job runs afterwards.
    void Close();
    // Whether the calling thread is this one.
    bool IsCurrent() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace corvex
