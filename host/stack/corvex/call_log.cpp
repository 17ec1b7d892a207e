/*
 * Keeps a mutex-guarded list of finished stack calls and a table of scripted results keyed by
 * operation name. A Call consults the table when it is constructed and joins the list only in
 * Return, so a call still in progress is not yet counted by WaitFor. Whether it records is fixed
 * at construction, so switching recording midway leaves no half-filled record.
 */
#include "call_log.h"

#include <algorithm>
#include <chrono>

#include "stack.h"

namespace corvex {

void CallLog::Add(stack_control::CallRecord record) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(record));
    added_.notify_all();
}

std::vector<stack_control::CallRecord> CallLog::Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

void CallLog::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

bool CallLog::WaitFor(const std::string& op, size_t count, DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return added_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(),
                                                 [&](const auto& call) { return call.op == op; })) >= count;
    });
}

void CallLog::Fail(const std::string& op, DWORD result, DWORD times) {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_[op] = Failure{result, times};
    anyFailures_ = true;
}

void CallLog::ClearFailures() {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.clear();
    anyFailures_ = false;
}

DWORD CallLog::TakeFailure(const char* op) {
    if (!anyFailures_) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = failures_.find(op);
    if (it == failures_.end()) return 0;
    DWORD result = it->second.result;
    // A stored count of 0 skips the decrement and stays until cleared. With a count of 2, the
    // first call leaves 1, the second reaches 0 and erases the entry, and the third finds nothing
    // and gets 0.
    if (it->second.remaining != 0 && --it->second.remaining == 0) failures_.erase(it);
    anyFailures_ = !failures_.empty();
    return result;
}

Call::Call(const char* op, std::initializer_list<ULONG_PTR> args) : recording_(Stack::Get().Log().Recording()) {
    if (recording_) {
        record_.op = op;
        record_.args.assign(args.begin(), args.end());
    }
    failure_ = Stack::Get().Log().TakeFailure(op);
}

DWORD Call::Return(DWORD result) {
    if (!recording_) return result;
    record_.result = result;
    Stack::Get().Log().Add(std::move(record_));
    return result;
}

}  // namespace corvex
