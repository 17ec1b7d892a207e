/*
 * Reads one line from standard input, with echo switched off when that is a terminal.
 * ReadSecretLine shows the prompt and holds a QuietTerminal while ReadLine runs; its destructor
 * then puts the old settings back.
 */
#include "posix/secret_line.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace host::posix {
namespace {

constexpr size_t kMaxLine = 256;

// Echo off on the terminal while alive.
class QuietTerminal {
public:
    explicit QuietTerminal(int fd) : fd_(fd) {
        if (::tcgetattr(fd_, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still shows the newline while ECHO is off, so later output starts on a fresh
        // line.
        quiet.c_lflag |= ECHONL;
        quiet_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~QuietTerminal() {
        if (quiet_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

private:
    int fd_;
    termios saved_{};
    bool quiet_ = false;
};

// Byte by byte, so nothing after the line is taken from a pipe.
bool ReadLine(std::string* line) {
    line->clear();
    bool any = false;
    for (;;) {
        char c = 0;
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        // A last line without a newline still counts once a byte has been read.
        if (n <= 0) return any;
        any = true;
        if (c == '\n') break;
        // Bytes beyond the limit are read and dropped, so the tail of a long line does not stay
        // behind for the next reader.
        if (line->size() < kMaxLine) line->push_back(c);
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return true;
}

}  // namespace

bool ReadSecretLine(const char* prompt, std::string* line) {
    if (!::isatty(STDIN_FILENO)) return ReadLine(line);
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    QuietTerminal quiet(STDIN_FILENO);
    return ReadLine(line);
}

}  // namespace host::posix
