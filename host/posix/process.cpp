/*
 * Returns the process id and the real, not effective, user id.
 */
#include "posix/process.h"

#include <unistd.h>

namespace host::posix {

int ProcessId() { return static_cast<int>(::getpid()); }
unsigned UserId() { return static_cast<unsigned>(::getuid()); }

}  // namespace host::posix
