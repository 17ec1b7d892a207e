/*
 * Opens ttys in raw mode, manages the symbolic link that names one, and reads or changes line
 * settings, queues and modem lines. Settings changes read the current termios, edit it and write
 * it back, so fields not edited keep their values. Both open functions hold the descriptor in a
 * UniqueFd from the start and hand it over on success.
 */
#include "posix/tty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/termios_map.h"

namespace host::posix {
namespace {

bool SetRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    MakeRawKeepingLine(&t);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Reads errno, so it must run before another call overwrites it.
std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

bool OpenPseudoTerminal(PseudoTerminal* pty, std::string* error) {
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal, and O_CLOEXEC
    // keeps the descriptor out of programs started later.
    UniqueFd master(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!master.Valid()) {
        *error = Errno("posix_openpt");
        return false;
    }
    char name[256];
    // The slave cannot be opened before unlockpt, so this comes ahead of the open below.
    if (grantpt(master.Get()) != 0 || unlockpt(master.Get()) != 0 || ptsname_r(master.Get(), name, sizeof name) != 0) {
        *error = Errno("pseudo-terminal");
        return false;
    }
    UniqueFd slave(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!slave.Valid() || !SetRaw(slave.Get())) {
        *error = Errno(std::string("open ") + name);
        return false;
    }
    // Filled in only once every step has worked; a failure leaves `pty` unchanged.
    pty->master = std::move(master);
    pty->slave = std::move(slave);
    pty->name = name;
    return true;
}

UniqueFd OpenRawTty(const std::string& path, std::string* error) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        *error = Errno("open " + path);
        return fd;
    }
    if (!isatty(fd.Get()) || !SetRaw(fd.Get())) {
        *error = path + " is not a tty";
        fd.Reset();
    }
    return fd;
}

bool PlaceSymlink(const std::string& link, const std::string& target, std::string* error) {
    struct stat st {};
    // lstat looks at the link itself. stat would follow it and report a dangling link as missing,
    // and symlink would then fail because the name exists.
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            *error = link + " exists and is not a symbolic link";
            return false;
        }
        ::unlink(link.c_str());
    }
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        *error = Errno("symlink " + link);
        return false;
    }
    return true;
}

void RemoveSymlinkTo(const std::string& link, const std::string& target) {
    char points_to[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = ::readlink(link.c_str(), points_to, sizeof points_to - 1);
    if (n > 0 && std::string(points_to, static_cast<size_t>(n)) == target) ::unlink(link.c_str());
}

bool ApplyLineSettings(int fd, const LineSettings& settings, bool eightBitsOnly) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    // Settings that a tty cannot carry are refused even when eightBitsOnly would override their
    // size and parity.
    if (!ApplyToTermios(settings, &t)) return false;
    MakeRawKeepingLine(&t);
    if (eightBitsOnly) {
        // Asking a pseudo-terminal for more only makes tcsetattr report that
        // nothing changed.
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR);
        // Rate, stop bits and flow control stay as requested: 7 bits with even parity becomes 8
        // bits without parity, at the same rate.
        t.c_cflag |= CS8;
    }
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

LineSettings ReadLineSettings(int fd) {
    termios t{};
    tcgetattr(fd, &t);
    return SettingsFromTermios(t);
}

void FlushTty(int fd, TtyQueue queue) { tcflush(fd, queue == TtyQueue::kInput ? TCIFLUSH : TCOFLUSH); }

bool ReadModemLines(int fd, ModemLines* lines) {
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) != 0) return false;
    lines->cts = bits & TIOCM_CTS;
    lines->dsr = bits & TIOCM_DSR;
    lines->ring = bits & TIOCM_RNG;
    lines->carrier = bits & TIOCM_CAR;
    return true;
}

}  // namespace host::posix
