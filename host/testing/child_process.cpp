#include "host_testing/child_process.h"

#include "posix/spawn.h"

namespace host_testing {

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
}

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const std::filesystem::path& output)
    : pid_(host::posix::SpawnWithOutput(program, args, output)) {}

ChildProcess::~ChildProcess() { Stop(); }

int ChildProcess::Stop() {
    if (pid_ <= 0) return -1;
    host::posix::AskToEnd(pid_);
    return Wait();
}

int ChildProcess::Wait() {
    if (pid_ <= 0) return -1;
    int code = host::posix::WaitForExit(pid_);
    pid_ = -1;
    return code;
}

}  // namespace host_testing
