// Another program run beside this handheld (the tool's tour starts a second
// handheld this way): its output to a file, a line for its standard input,
// asked to end with SIGTERM and always reaped.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host::posix {

// The running program's own file (the tool's, to start another handheld).
std::filesystem::path ThisProgram();

class ChildProgram {
public:
    ChildProgram() = default;
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Starts `program` with `args`, its standard output and error to
    // `output` (a new file) and `input` as its whole standard input. False
    // (with the reason in `error`) when it cannot start.
    bool Start(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::filesystem::path& output, const std::string& input, std::string* error);
    bool Running() const { return pid_ > 0; }
    // Waits for it to end by itself: its exit code, or -1 when a signal ended it.
    int Wait();
    // Asks it to end (SIGTERM) and waits: its exit code, or -1.
    int Stop();

private:
    int pid_ = -1;
};

}  // namespace host::posix
