/*
 * Runs queued jobs one at a time on a worker thread that starts with the first Post. The queue,
 * flags and counters sit in a State that the worker co-owns, so they stay valid even if the owner
 * is destroyed from inside a job. Fence compares the posted and finished counters, and Close sets
 * a flag that the worker checks before it takes another job.
 */
#include "callback_thread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace corvex {

struct CallbackThread::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> jobs;
    bool closed = false;
    bool running = false;             // a job is running
    unsigned long long posted = 0;    // jobs posted so far
    unsigned long long finished = 0;  // jobs finished or dropped so far
    std::thread thread;
    std::thread::id id;
};

namespace {

void Run(const std::shared_ptr<CallbackThread::State>& state) {
    std::unique_lock<std::mutex> lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&] { return state->closed || !state->jobs.empty(); });
        if (state->closed) return;
        std::function<void()> job = std::move(state->jobs.front());
        state->jobs.pop_front();
        state->running = true;
        lock.unlock();
        job();
        job = nullptr;  // destroy what the job held outside the lock
        lock.lock();
        state->running = false;
        ++state->finished;
        state->changed.notify_all();
    }
}

}  // namespace

CallbackThread::CallbackThread() : state_(std::make_shared<State>()) {}

CallbackThread::~CallbackThread() { Close(); }

bool CallbackThread::IsCurrent() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->thread.joinable() && state_->id == std::this_thread::get_id();
}

void CallbackThread::Post(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->closed) return;
    if (!state_->thread.joinable()) {
        auto state = state_;
        state_->thread = std::thread([state] { Run(state); });
        // The new thread first blocks on the mutex held here, so id is set before any job can ask
        // IsCurrent.
        state_->id = state_->thread.get_id();
    }
    state_->jobs.push_back(std::move(job));
    ++state_->posted;
    state_->changed.notify_all();
}

void CallbackThread::Fence() {
    if (IsCurrent()) return;
    std::unique_lock<std::mutex> lock(state_->mutex);
    // Later posts do not extend the wait: with 5 posted and 3 finished it waits for 5, even if a
    // sixth arrives meanwhile.
    unsigned long long target = state_->posted;
    state_->changed.wait(lock, [&] { return state_->closed || state_->finished >= target; });
    // Close counts dropped jobs as finished while one may still be running, hence this second
    // wait.
    if (state_->closed) state_->changed.wait(lock, [&] { return !state_->running; });
}

void CallbackThread::Close() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->finished += state_->jobs.size();
        state_->jobs.clear();
        state_->closed = true;
        state_->changed.notify_all();
        // Moved out so that the join happens without the mutex, which the worker needs to finish
        // its job and see the flag.
        thread = std::move(state_->thread);
    }
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();  // the running job is the caller; the thread ends after it
    } else {
        thread.join();
    }
}

}  // namespace corvex
