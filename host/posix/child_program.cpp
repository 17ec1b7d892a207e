/*
 * Starts another program with posix_spawn, feeds its standard input through a pipe and keeps its
 * process id in pid_ until it is reaped. Both start methods set pid_. The methods that reap the
 * child set it back to -1, and those that signal or wait first check that it is positive, so an id
 * the system may have reused is not signalled. Pipes are made close-on-exec, so the child keeps
 * just the ends that are duplicated onto its standard streams.
 */
#include "posix/child_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "posix/unique_fd.h"

extern char** environ;

namespace host::posix {

namespace {

// A child that exits with 3 gives 3; one ended by SIGKILL (9) gives 128 + 9 = 137. The status must
// be that of an ended child, not a stopped one.
int ShellStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// This process's environment with `extra` added, or replacing the variables it names.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string var = *e;
        // The name is what comes before the first '='; an entry without one counts as a name in
        // full. Variables named in `extra` are dropped here, so the loop below adds them without
        // leaving duplicates.
        if (extra.count(var.substr(0, var.find('='))) == 0) vars.push_back(var);
    }
    for (auto& [name, value] : extra) vars.push_back(name + "=" + value);
    return vars;
}

// The argv/envp form of a list of strings (pointing into it).
std::vector<char*> NullEnded(std::vector<std::string>& strings) {
    // The pointers stay good only while `strings` lives and is not changed, so callers finish
    // building the list first and keep it until the spawn is done.
    std::vector<char*> pointers;
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::filesystem::path ThisProgram() {
    std::error_code ec;
    // The error_code overload does not throw: if the link cannot be read, the result is an empty
    // path.
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

bool IsExecutable(const std::filesystem::path& path) { return ::access(path.c_str(), X_OK) == 0; }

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
    // Nothing reads the pipe yet, so the input has to fit in the pipe's buffer for this write to
    // return.
    if (!input.empty() && ::write(write_end.Get(), input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        *error = "cannot pass its input";
        return false;
    }
    // With the last write end closed before the spawn, the child meets the end of file right after
    // the input instead of waiting for more.
    write_end.Reset();
    std::vector<std::string> all = {program.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv = NullEnded(all);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, read_end.Get(), STDIN_FILENO);
    // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link. An existing
    // file is emptied, and a new one is readable by this user alone.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW,
                                     0600);
    // The actions run in the order they were added, so standard output is already the file here
    // and both streams share one file offset.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno, hence strerror(spawned).
    if (spawned != 0) {
        *error = std::strerror(spawned);
        return false;
    }
    pid_ = pid;
    return true;
}

bool ChildProgram::StartPiped(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                              const std::string& input, UniqueFd* output, std::string* error) {
    int out[2], in[2];
    if (argv.empty() || ::pipe2(out, O_CLOEXEC) != 0) {
        *error = argv.empty() ? "no program" : std::strerror(errno);
        return false;
    }
    UniqueFd out_read(out[0]), out_write(out[1]);
    if (::pipe2(in, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    UniqueFd in_read(in[0]), in_write(in[1]);
    std::vector<std::string> vars = EnvironmentWith(env);
    // NullEnded needs strings it may point into as writable, so the constant argv is copied.
    std::vector<std::string> args = argv;
    std::vector<char*> envp = NullEnded(vars), arg_pointers = NullEnded(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_read.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_write.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_write.Get(), STDERR_FILENO);
    pid_t pid = -1;
    // The program's file is used as given, without a search through PATH.
    int spawned = posix_spawn(&pid, arg_pointers[0], &actions, nullptr, arg_pointers.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        *error = std::strerror(spawned);
        return false;
    }
    pid_ = pid;
    // The parent's copy of the write end must go, or the reader of `output` would not see the end
    // of file when the child ends.
    out_write.Reset();
    in_read.Reset();
    if (!input.empty()) {
        [[maybe_unused]] ssize_t n = ::write(in_write.Get(), input.data(), input.size());
    }
    *output = std::move(out_read);
    return true;
}

bool ChildProgram::Ended(int* status) {
    if (pid_ <= 0) return false;
    int raw = 0;
    // With WNOHANG, waitpid answers 0 while the child still runs; then `status` is left untouched
    // and the child can be asked again.
    if (::waitpid(pid_, &raw, WNOHANG) != pid_) return false;
    pid_ = -1;
    *status = ShellStatus(raw);
    return true;
}

int ChildProgram::Kill() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGKILL);
    int raw = 0;
    // A signal handled by this process can interrupt the wait, so it is repeated; the killed child
    // would otherwise stay a zombie.
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return 128 + SIGKILL;
}

bool ChildProgram::Pause(int* status) {
    if (pid_ <= 0) return false;
    ::kill(pid_, SIGSTOP);
    // The stop takes effect a little later (every thread has to reach it),
    // and until then the program still answers: wait for its report.
    int raw = 0;
    pid_t reported = -1;
    // WUNTRACED makes waitpid report a stop as well as an end, so one call covers both outcomes.
    while ((reported = ::waitpid(pid_, &raw, WUNTRACED)) < 0 && errno == EINTR) {
    }
    if (reported == pid_ && !WIFSTOPPED(raw)) {
        pid_ = -1;  // it ended first
        *status = ShellStatus(raw);
        return false;
    }
    return true;
}

void ChildProgram::Resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

// Blocks without a time limit. -1 stands both for no child and for one ended by a signal, unlike
// the 128-plus-signal form Ended gives.
int ChildProgram::Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The wait has no limit, so a program that ignores SIGTERM holds the caller, the destructor
// included. Resume a paused program first: SIGTERM stays pending while it is stopped.
int ChildProgram::Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    return Wait();
}

}  // namespace host::posix
