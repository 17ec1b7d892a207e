/*
 * Runs a PIM add-in command in a hosted process and lets a test wait for it and read its error and
 * answer. Both results are final only once Wait has returned true; until then they can still read
 * as success and 0.
 */
#include "host_testing/pim_host.h"

#include <atomic>

#include "modules/program_hosts.h"

namespace host_testing {

struct PimCommandRun::Outcome {
    std::atomic<DWORD> error{ERROR_SUCCESS};
    std::atomic<int> answer{0};
};

PimCommandRun::PimCommandRun(std::u16string addin, std::vector<DWORD> items, PIMTYPE type)
    : outcome_(std::make_shared<Outcome>()) {
    host::PimCommandRun run;
    run.addin = std::move(addin);
    run.type = type;
    run.items = std::move(items);
    host::StartedProgram started;
    // The body owns a copy of the request and a share of the outcome, so both stay valid if the
    // thread outlives this object.
    auto body = [run, outcome = outcome_]() -> DWORD {
        int answer = 0;
        outcome->error = host::RunPimCommand(run, &answer);
        outcome->answer = answer;
        return 0;
    };
    // After a failed start the thread handle stays null, which makes Wait return false and the
    // destructor close nothing.
    if (!host::StartHostedProcess(u"poutlook.exe", body, &started)) return;
    process_ = started.process;
    thread_ = started.thread;
    process_id_ = started.process_id;
}

PimCommandRun::~PimCommandRun() {
    if (thread_ == nullptr) return;
    Wait();
    CloseHandle(thread_);
    CloseHandle(process_);
}

bool PimCommandRun::Wait(std::chrono::milliseconds timeout) {
    if (thread_ == nullptr) return false;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (WaitForSingleObject(thread_, 20) == WAIT_TIMEOUT)
        if (std::chrono::steady_clock::now() > end) return false;
    return true;
}

DWORD PimCommandRun::error() const { return outcome_->error; }
int PimCommandRun::answer() const { return outcome_->answer; }

}  // namespace host_testing
