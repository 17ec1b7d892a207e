#include "host_testing/air_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace host_testing {

AirProcess::AirProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                       const std::string& input) {
    int out[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    if (::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string var = *e;
        if (env.count(var.substr(0, var.find('='))) == 0) vars.push_back(var);
    }
    for (auto& [name, value] : env) vars.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = argv;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    if (::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    if (!input.empty()) {
        [[maybe_unused]] ssize_t n = ::write(in[1], input.data(), input.size());
    }
    ::close(in[1]);
    out_ = out[0];
}

AirProcess::~AirProcess() {
    Kill();
    if (out_ >= 0) ::close(out_);
}

bool AirProcess::ReadSome(int timeoutMs) {
    if (out_ < 0) return false;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return true;  // nothing yet
    char buffer[4096];
    ssize_t n = ::read(out_, buffer, sizeof(buffer));
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

bool AirProcess::WaitForLine(const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        size_t found = output_.find(text, scanned_);
        if (found != std::string::npos) {
            size_t end = output_.find('\n', found);
            scanned_ = end == std::string::npos ? output_.size() : end + 1;
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadSome(static_cast<int>(std::min<long>(left.count(), 100)))) {
            return output_.find(text, scanned_) != std::string::npos;
        }
    }
}

int AirProcess::Wait(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0) {
        int status = 0;
        pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            while (ReadSome(50)) {
                pollfd p{out_, POLLIN, 0};
                if (::poll(&p, 1, 0) <= 0) break;
            }
            pid_ = -1;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) return -1;
        ReadSome(50);
    }
    return status_;
}

void AirProcess::Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = 128 + SIGKILL;
}

void AirProcess::Pause() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGSTOP);
    // The stop takes effect a little later (every thread has to reach it),
    // and until then the process still answers: wait for its report.
    int status = 0;
    if (::waitpid(pid_, &status, WUNTRACED) == pid_ && !WIFSTOPPED(status)) {
        pid_ = -1;  // it ended first
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
}

void AirProcess::Resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

bool HaveObexftp() { return ::access(kObexftp, X_OK) == 0; }

std::string RunObexftp(uint16_t port, const std::vector<std::string>& commands, bool* finished,
                       std::chrono::milliseconds timeout) {
    std::vector<std::string> argv = {kObexftp, "-n", "127.0.0.1", "-B", std::to_string(port)};
    argv.insert(argv.end(), commands.begin(), commands.end());
    AirProcess run(argv, {});
    const bool ended = run.Wait(timeout) != -1;
    if (finished != nullptr) *finished = ended;
    return run.Output();
}

}  // namespace host_testing
