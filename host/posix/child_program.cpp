#include "posix/child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/unique_fd.h"

extern char** environ;

namespace host::posix {

std::filesystem::path ThisProgram() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

ChildProgram::~ChildProgram() { Stop(); }

bool ChildProgram::Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& output, const std::string& input, std::string* error) {
    // The input goes through a pipe written whole before the start: a PIN
    // given this way never shows in the process list.
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    UniqueFd read_end(pipe_ends[0]), write_end(pipe_ends[1]);
    if (!input.empty() && ::write(write_end.Get(), input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        *error = "cannot pass its input";
        return false;
    }
    write_end.Reset();
    std::vector<std::string> all = {program.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, read_end.Get(), STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        *error = std::strerror(spawned);
        return false;
    }
    pid_ = pid;
    return true;
}

int ChildProgram::Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ChildProgram::Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    return Wait();
}

}  // namespace host::posix
