// The record of every call into the stack, and the scripted failures that
// calls consult before they act.
#pragma once

#include <windows.h>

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
    void Add(stack_control::CallRecord record);
    std::vector<stack_control::CallRecord> Calls();
    void Clear();
    bool WaitFor(const std::string& op, size_t count, DWORD timeoutMs);

    // times 0: every call until cleared.
    void Fail(const std::string& op, DWORD result, DWORD times);
    void ClearFailures();
    // The scripted result for this call of op (used up), or 0.
    DWORD TakeFailure(const std::string& op);

private:
    struct Failure {
        DWORD result;
        DWORD remaining;  // 0: always
    };
    std::mutex mutex_;
    std::condition_variable added_;
    std::vector<stack_control::CallRecord> calls_;
    std::map<std::string, Failure> failures_;
};

// One call being made: collects its arguments, consults the failure script
// and records itself with its result.
class Call {
public:
    Call(const char* op, std::initializer_list<ULONG_PTR> args);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // The scripted result that replaces this call, 0 when it runs.
    DWORD Failure() const { return failure_; }
    void Arg(ULONG_PTR value) { record_.args.push_back(value); }
    void Object(std::shared_ptr<SObject> object) { record_.object = std::move(object); }
    void Bytes(const BYTE* pb, size_t cb) { record_.bytes.assign(pb, pb + cb); }
    // A Btv message's six line bytes and its DCB.
    void LinesAndSettings(const BYTE* pbLines, const BYTE* pbSettings) {
        memcpy(record_.lines.data(), pbLines, record_.lines.size());
        memcpy(&record_.settings, pbSettings, sizeof(record_.settings));
    }
    // Records the call and gives its result back.
    DWORD Return(DWORD result);

private:
    stack_control::CallRecord record_;
    DWORD failure_;
};

}  // namespace corvex
