// The record of the calls into the stack, and the scripted failures that
// calls consult before they act. Calls are recorded, with copies of their
// messages and data, only while a test's control asks for it: a handheld
// that runs for long keeps nothing per call.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "stack_control.h"

namespace corvex {

class CallLog {
public:
    // Whether calls are recorded (off in a fresh stack; a reset keeps it).
    void SetRecording(bool record) { recording_ = record; }
    bool Recording() const { return recording_; }
    void Add(stack_control::CallRecord record);
    std::vector<stack_control::CallRecord> Calls();
    void Clear();
    bool WaitFor(const std::string& op, size_t count, DWORD timeoutMs);

    // times 0: every call until cleared.
    void Fail(const std::string& op, DWORD result, DWORD times);
    void ClearFailures();
    // The scripted result for this call of op (used up), or 0.
    DWORD TakeFailure(const char* op);

private:
    struct Failure {
        DWORD result;
        DWORD remaining;  // 0: always
    };
    std::atomic<bool> recording_{false};
    // Whether any failure is scripted, so that an unscripted call takes no lock.
    std::atomic<bool> anyFailures_{false};
    std::mutex mutex_;
    std::condition_variable added_;
    std::vector<stack_control::CallRecord> calls_;
    std::map<std::string, Failure> failures_;
};

// One call being made: consults the failure script and, while the log
// records, collects its arguments and copies and records itself with its
// result.
class Call {
public:
    Call(const char* op, std::initializer_list<ULONG_PTR> args);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // The scripted result that replaces this call, 0 when it runs.
    DWORD Failure() const { return failure_; }
    void Arg(ULONG_PTR value) {
        if (recording_) record_.args.push_back(value);
    }
    // A copy of the message passed in or handed out.
    template <typename Message>
    void Copy(const Message& message) {
        if (recording_) record_.object = std::shared_ptr<SObject>(message.Clone());
    }
    void Bytes(const BYTE* pb, size_t cb) {
        if (recording_) record_.bytes.assign(pb, pb + cb);
    }
    // A Btv message's six line bytes and its DCB.
    void LinesAndSettings(const BYTE* pbLines, const BYTE* pbSettings) {
        if (!recording_) return;
        memcpy(record_.lines.data(), pbLines, record_.lines.size());
        memcpy(&record_.settings, pbSettings, sizeof(record_.settings));
    }
    // Records the call and gives its result back.
    DWORD Return(DWORD result);

private:
    stack_control::CallRecord record_;
    DWORD failure_;
    bool recording_;
};

}  // namespace corvex
