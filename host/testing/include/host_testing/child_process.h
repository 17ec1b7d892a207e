// A separate program run by a test (for instance the handheld tool on the
// far end of a pseudo-terminal), stopped and reaped when the test ends.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace host::posix {
class ChildProgram;
}

namespace host_testing {

// The folder of the running test's executable (the build's bin folder).
std::filesystem::path ExecutableFolder();

class ChildProcess {
public:
    // Starts `program` with `args`; its output goes to `output` (a file)
    // and `input` is its whole standard input.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::filesystem::path& output, const std::string& input = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const;
    // Asks it to end (SIGTERM) and waits; returns its exit code, or -1.
    int Stop();
    // Waits for it to end by itself; returns its exit code, or -1 when a
    // signal ended it.
    int Wait();

private:
    std::unique_ptr<host::posix::ChildProgram> program_;
};

}  // namespace host_testing
