// Who this process is, and for whom it runs.
#pragma once

namespace host::posix {

// This process's id (a child made by fork() has its own).
int ProcessId();
// The id of the user this process runs for.
unsigned UserId();

}  // namespace host::posix
