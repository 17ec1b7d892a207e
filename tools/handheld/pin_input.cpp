/*
 * Reads a pairing PIN from standard input, where an empty one counts as none; each refusal is
 * reported before false comes back, so Inbox just returns kMisuse.
 */
#include "pin_input.h"

#include "arguments.h"
#include "posix/secret_line.h"

namespace handheld {

bool ReadPin(const std::string& given, const char* usage, std::string* pin) {
    if (given != "-") {
        Misuse("a PIN on the command line is seen by every user of this machine: give - and the PIN on standard input",
               usage);
        return false;
    }
    if (!host::posix::ReadSecretLine("PIN: ", pin) || pin->empty()) {
        Misuse("no PIN on standard input (the PIN may not be empty)", usage);
        return false;
    }
    return true;
}

}  // namespace handheld
