/*
 * Starts a program in the constructor and ties it to this object's lifetime, since the destructor
 * stops it. Wait returns the program's result, as AirPeers uses it for short commands.
 */
#include "host_testing/child_process.h"

#include "posix/child_program.h"

namespace host_testing {

std::filesystem::path ExecutableFolder() { return host::posix::ThisProgram().parent_path(); }

ChildProcess::ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                           const std::filesystem::path& output, const std::string& input)
    : program_(std::make_unique<host::posix::ChildProgram>()) {
    // The error text goes no further than this constructor; a caller learns of a failed start from
    // started().
    std::string error;
    program_->Start(program, args, output, input, &error);
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::started() const { return program_->Running(); }

int ChildProcess::Stop() { return program_->Stop(); }

int ChildProcess::Wait() { return program_->Wait(); }

}  // namespace host_testing
