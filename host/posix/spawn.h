// Programs started from this process (the test library's child processes).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host::posix {

// Starts `program` with `args` (after its own name) and this process's
// environment, its output and errors going to the file `output` (created or
// truncated): its process id, or -1 when it could not start.
int SpawnWithOutput(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const std::filesystem::path& output);
// Asks the process to end (SIGTERM).
void AskToEnd(int pid);
// Waits for the process to end and reaps it: its exit code, or -1 when a
// signal ended it.
int WaitForExit(int pid);

}  // namespace host::posix
