// Another program run beside this handheld (the tool's tour starts a second
// handheld this way, the air tests their peers): its output to a file or a
// pipe, its standard input given whole, asked to end with SIGTERM (or killed)
// and always reaped; it can be paused where it is and let go on again.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "posix/unique_fd.h"

namespace host::posix {

// The running program's own file (the tool's, to start another handheld).
std::filesystem::path ThisProgram();
// Whether this user may run the file at `path`.
bool IsExecutable(const std::filesystem::path& path);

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
    // Starts `argv` (argv[0] the program's file) with this process's
    // environment plus (or overriding) `env`; its standard output and error
    // both go to the pipe whose read end lands in `output`, and `input` is
    // written to its standard input after the start (then the end of file).
    bool StartPiped(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                    const std::string& input, UniqueFd* output, std::string* error);
    bool Running() const { return pid_ > 0; }
    // Waits for it to end by itself: its exit code, or -1 when a signal ended it.
    int Wait();
    // Asks it to end (SIGTERM) and waits: its exit code, or -1.
    int Stop();

    // The calls below report how it ended as its exit code, or 128 plus the
    // number of the signal that ended it (as a shell does).
    // Without waiting: whether it has ended (then reaped, with `status`).
    bool Ended(int* status);
    // Kills it (SIGKILL) and reaps it: its status.
    int Kill();
    // Stops it where it is (SIGSTOP) and returns only once it is stopped:
    // until every thread has reached the stop it still answers. False (with
    // `status`, reaped) when it ended first.
    bool Pause(int* status);
    // Lets a paused program go on (SIGCONT).
    void Resume();

private:
    int pid_ = -1;
};

}  // namespace host::posix
