/*
 * Starts a child with posix_spawn, its streams redirected by file actions, and hands back a bare
 * process id. AskToEnd only sends the signal; WaitForExit must still follow to collect the exit
 * status.
 */
#include "posix/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace host::posix {

int SpawnWithOutput(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::filesystem::path& output) {
    std::vector<std::string> all = {program.string()};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of `all`, which must stay unchanged until posix_spawn
    // returns.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Duplicating the opened descriptor makes both streams share one file offset, so neither
    // overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? static_cast<int>(pid) : -1;
}

void AskToEnd(int pid) { ::kill(pid, SIGTERM); }

int WaitForExit(int pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace host::posix
