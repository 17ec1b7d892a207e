// Linux ttys for serial lines: a pseudo-terminal the host makes (a program
// sits on its slave side), a tty device opened in raw mode, the symbolic
// link that names a pseudo-terminal, and the line's settings and modem lines.
#pragma once

#include <string>

#include "posix/line_settings.h"
#include "posix/unique_fd.h"

namespace host::posix {

struct PseudoTerminal {
    UniqueFd master;
    UniqueFd slave;  // kept open so the master never sees a hang-up while no program sits on it
    std::string name;
};

// A new pseudo-terminal in raw mode, non-blocking on both sides; false with
// `error` set when one cannot be made.
bool OpenPseudoTerminal(PseudoTerminal* pty, std::string* error);

// A tty device opened non-blocking in raw mode; invalid with `error` set
// when it cannot be opened or is no tty.
UniqueFd OpenRawTty(const std::string& path, std::string* error);

// Points the symbolic link `link` at `target`, replacing only a symbolic
// link (a configured path must never clobber a file).
bool PlaceSymlink(const std::string& link, const std::string& target, std::string* error);
// Removes `link` when it still points at `target`.
void RemoveSymlinkTo(const std::string& link, const std::string& target);

// Sets the line of a tty (raw mode kept). A pseudo-terminal always carries
// eight bits without parity: `eightBitsOnly` asks for that instead.
bool ApplyLineSettings(int fd, const LineSettings& settings, bool eightBitsOnly);
LineSettings ReadLineSettings(int fd);

enum class TtyQueue { kInput, kOutput };
// Drops what waits in one of the tty's queues.
void FlushTty(int fd, TtyQueue queue);

struct ModemLines {
    bool cts = false, dsr = false, ring = false, carrier = false;
};
// The modem lines of a tty device; false when it has none.
bool ReadModemLines(int fd, ModemLines* lines);

}  // namespace host::posix
