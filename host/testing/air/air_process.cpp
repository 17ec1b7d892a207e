/*
 * Runs a program with its output on a pipe and lets a caller wait for text or for its end.
 * ReadSome is the one place that takes bytes from the pipe, and it adds them to output_.
 * WaitForLine searches that text from scanned_ onward, while Wait keeps reading until the program
 * has ended and then stores its status. The destructor kills a program that is still running.
 * RunObexftp builds on this for a single command run.
 */
#include "host_testing/air_process.h"

#include <algorithm>

#include "posix/child_program.h"
#include "posix/io.h"
#include "posix/poll_set.h"
#include "posix/unique_fd.h"

namespace host_testing {

struct AirProcess::Child {
    host::posix::ChildProgram program;
    host::posix::UniqueFd output;
};

AirProcess::AirProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                       const std::string& input)
    : child_(std::make_unique<Child>()) {
    std::string error;
    child_->program.StartPiped(argv, env, input, &child_->output, &error);
}

AirProcess::~AirProcess() { Kill(); }

bool AirProcess::Started() const { return child_->program.Running(); }

// False means the pipe is absent, at its end or failing, so callers stop reading. True does not
// promise new bytes, because a poll that finds nothing also returns true.
bool AirProcess::ReadSome(int timeoutMs) {
    const int out = child_->output.Get();
    if (out < 0) return false;
    host::posix::PollFd p{out, host::posix::kPollIn, 0};
    if (host::posix::Poll(&p, 1, timeoutMs) <= 0) return true;  // nothing yet
    char buffer[4096];
    const long n = host::posix::ReadNow(out, buffer, sizeof(buffer));
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

// Each match uses up its line, so a second wait for the same text needs a later line. With output
// "ready\nport 5\n", waiting for "ready" sets scanned_ to 6, and the next search begins at "port".
bool AirProcess::WaitForLine(const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        size_t found = output_.find(text, scanned_);
        if (found != std::string::npos) {
            size_t end = output_.find('\n', found);
            // If the newline has not arrived yet, the search resumes after what was read so far,
            // and the rest of that line is still searched later.
            scanned_ = end == std::string::npos ? output_.size() : end + 1;
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadSome(static_cast<int>(std::min<long>(left.count(), 100)))) {
            return output_.find(text, scanned_) != std::string::npos;
        }
    }
}

// Returns -1 on timeout and leaves the program running, so the caller may wait again or kill it.
// For a program that is no longer running it returns the stored status at once.
int AirProcess::Wait(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (child_->program.Running()) {
        int status = 0;
        if (child_->program.Ended(&status)) {
            // Collects what the program wrote just before it ended. The extra poll with no wait
            // ends the loop once the pipe is empty, since ReadSome alone would keep returning true
            // if another process still held the write end open.
            while (ReadSome(50)) {
                host::posix::PollFd p{child_->output.Get(), host::posix::kPollIn, 0};
                if (host::posix::Poll(&p, 1, 0) <= 0) break;
            }
            status_ = status;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) return -1;
        // Reading while waiting keeps the pipe from filling up, which would block the child in its
        // write and stop it from ending.
        ReadSome(50);
    }
    return status_;
}

void AirProcess::Kill() {
    // The check keeps the status of a program that has already ended from being overwritten.
    if (child_->program.Running()) status_ = child_->program.Kill();
}

void AirProcess::Pause() {
    int status = 0;
    if (child_->program.Running() && !child_->program.Pause(&status)) status_ = status;  // it ended first
}

void AirProcess::Resume() { child_->program.Resume(); }

bool HaveObexftp() { return host::posix::IsExecutable(kObexftp); }

std::string RunObexftp(uint16_t port, const std::vector<std::string>& commands, bool* finished,
                       std::chrono::milliseconds timeout) {
    std::vector<std::string> argv = {kObexftp, "-n", "127.0.0.1", "-B", std::to_string(port)};
    argv.insert(argv.end(), commands.begin(), commands.end());
    AirProcess run(argv, {});
    // On timeout the text read so far is still returned, and the destructor of `run` kills the
    // program.
    const bool ended = run.Wait(timeout) != -1;
    if (finished != nullptr) *finished = ended;
    return run.Output();
}

}  // namespace host_testing
