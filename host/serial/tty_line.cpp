// Serial lines over Linux ttys: a pseudo-terminal that the host makes for a
// port (a separate program sits on its slave side), a tty device that a port
// opens, and a tty opened as the far end of a line.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/clock.h"
#include "serial/byte_queue.h"
#include "serial/far_end.h"
#include "serial/line_pacer.h"
#include "serial/port_line.h"
#include "posix/termios_map.h"

namespace host::serial {

using posix::ApplyToTermios;
using posix::MakeRawKeepingLine;
using posix::SettingsFromTermios;
namespace {

constexpr int kMaxPollSliceMs = 20;
constexpr size_t kChunk = 4096;

// A poll time-out (real ms) that ends no later than device time `deadline_ms`
// and never waits long, so that clock changes and cancels are seen.
int PollSlice(uint64_t deadline_ms) {
    if (deadline_ms == Dispatcher::kNoDeadline) return kMaxPollSliceMs;
    auto real = Clock::RealDeadlineFor(deadline_ms);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(real - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, kMaxPollSliceMs));
}

bool Signalled(const std::shared_ptr<Waitable>& object) {
    return object && Dispatcher::WaitUntil({object}, 0, true) == WAIT_OBJECT_0;
}

class EventFd {
public:
    EventFd() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~EventFd() {
        if (fd_ >= 0) close(fd_);
    }
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;
    int fd() const { return fd_; }
    void Signal() {
        uint64_t one = 1;
        [[maybe_unused]] auto r = write(fd_, &one, sizeof one);
    }
    bool Consume() {
        uint64_t value;
        return read(fd_, &value, sizeof value) == sizeof value;
    }

private:
    int fd_;
};

// Writes to a non-blocking fd, paced, until done, the deadline or a cancel.
long WriteFd(int fd, LinePacer& pacer, const uint8_t* data, size_t size, uint64_t deadline_ms,
             const std::shared_ptr<Waitable>& cancel) {
    size_t done = 0;
    while (done < size) {
        size_t n = pacer.Reserve(size - done, deadline_ms, cancel);
        if (n == 0) break;
        ssize_t w = write(fd, data + done, n);
        if (w > 0) {
            pacer.Commit(static_cast<size_t>(w));
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EINTR) return done ? static_cast<long>(done) : -1;
        if (Clock::NowMs() >= deadline_ms || Signalled(cancel)) break;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, PollSlice(deadline_ms));
    }
    return static_cast<long>(done);
}

// A port's line on a tty fd: the master of a pseudo-terminal the port made,
// or a tty device it opened.
class FdPortLine : public PortLine {
public:
    FdPortLine(int io_fd, int control_fd, std::string name, std::string link, bool pace)
        : io_fd_(io_fd), control_fd_(control_fd), name_(std::move(name)), link_(std::move(link)), pace_(pace) {}
    ~FdPortLine() override {
        Stop();
        if (!link_.empty()) {
            char target[4096];
            ssize_t n = readlink(link_.c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, static_cast<size_t>(n)) == name_) unlink(link_.c_str());
        }
        if (control_fd_ != io_fd_ && control_fd_ >= 0) close(control_fd_);
        close(io_fd_);
    }

    bool Start(PortInbox inbox) override {
        if (reader_.joinable()) return true;
        inbox_ = std::move(inbox);
        stopping_ = false;
        reader_ = std::thread([this] { ReaderLoop(); });
        return true;
    }
    void Stop() override {
        if (!reader_.joinable()) return;
        stopping_ = true;
        stop_.Signal();
        reader_.join();
        stop_.Consume();
    }
    long Transmit(const uint8_t* data, size_t size, uint64_t deadline_ms,
                  const std::shared_ptr<Waitable>& cancel) override {
        return WriteFd(io_fd_, pacer_, data, size, deadline_ms, cancel);
    }
    bool Apply(const DCB& dcb) override {
        termios t{};
        if (tcgetattr(control_fd_, &t) != 0) return false;
        LineSettings settings = SettingsFromDcb(dcb);
        if (!ApplyToTermios(settings, &t)) return false;
        MakeRawKeepingLine(&t);
        if (control_fd_ != io_fd_) {
            // A pseudo-terminal always carries 8 bits without parity; asking
            // for more only makes tcsetattr report that nothing changed.
            t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR);
            t.c_cflag |= CS8;
        }
        if (tcsetattr(control_fd_, TCSANOW, &t) != 0) return false;
        pacer_.Configure(pace_, settings);
        return true;
    }
    void PurgeTx() override {
        // Bytes written to a pty master wait in the slave's input queue.
        tcflush(control_fd_, control_fd_ == io_fd_ ? TCOFLUSH : TCIFLUSH);
    }
    DWORD ModemStatus() const override {
        int lines = 0;
        if (control_fd_ == io_fd_ && ioctl(io_fd_, TIOCMGET, &lines) == 0) {
            DWORD s = 0;
            if (lines & TIOCM_CTS) s |= MS_CTS_ON;
            if (lines & TIOCM_DSR) s |= MS_DSR_ON;
            if (lines & TIOCM_RNG) s |= MS_RING_ON;
            if (lines & TIOCM_CAR) s |= MS_RLSD_ON;
            return s;
        }
        return MS_CTS_ON | MS_DSR_ON;  // a pseudo-terminal has no modem lines
    }
    std::string Describe() const override { return name_; }

private:
    void ReaderLoop() {
        uint8_t buffer[kChunk];
        while (!stopping_) {
            pollfd p[2] = {{io_fd_, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
            if (poll(p, 2, -1) < 0 && errno != EINTR) break;
            if (stopping_) break;
            ssize_t n = read(io_fd_, buffer, sizeof buffer);
            if (n <= 0) {
                // Nobody on the other side (EIO, hang-up): wait for a change.
                if (n < 0 && errno == EAGAIN) continue;
                pollfd s{stop_.fd(), POLLIN, 0};
                poll(&s, 1, 50);
                continue;
            }
            size_t done = 0;
            while (done < static_cast<size_t>(n) && !stopping_)
                done += inbox_.deliver(buffer + done, static_cast<size_t>(n) - done, Clock::NowMs() + 100);
        }
    }

    const int io_fd_;
    const int control_fd_;
    const std::string name_;
    const std::string link_;
    const bool pace_;
    LinePacer pacer_;
    PortInbox inbox_;
    EventFd stop_;
    std::atomic<bool> stopping_{false};
    std::thread reader_;
};

bool SetRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    MakeRawKeepingLine(&t);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

class TtyFarEnd : public FarEnd {
public:
    explicit TtyFarEnd(int fd) : fd_(fd) {}
    ~TtyFarEnd() override { close(fd_); }
    long Read(uint8_t* buffer, size_t size, uint64_t deadline_ms) override {
        for (;;) {
            ssize_t n = read(fd_, buffer, size);
            if (n > 0) return n;
            if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
            if (n == 0) return -1;
            if (Clock::NowMs() >= deadline_ms) return 0;
            pollfd p[2] = {{fd_, POLLIN, 0}, {interrupt_.fd(), POLLIN, 0}};
            poll(p, 2, PollSlice(deadline_ms));
            if (p[1].revents & POLLIN) {
                interrupt_.Consume();
                return 0;
            }
            if ((p[0].revents & POLLHUP) && !(p[0].revents & POLLIN)) return -1;
        }
    }
    bool Write(const uint8_t* data, size_t size) override {
        if (paced_) pacer_.Configure(true, Settings());
        return WriteFd(fd_, pacer_, data, size, Clock::NowMs() + 1000, nullptr) >= 0;
    }
    void Interrupt() override { interrupt_.Signal(); }
    LineSettings Settings() const override {
        termios t{};
        tcgetattr(fd_, &t);
        return SettingsFromTermios(t);
    }
    void SetPaced(bool paced) override {
        paced_ = paced;
        pacer_.Configure(paced, Settings());
    }

private:
    const int fd_;
    bool paced_ = false;
    LinePacer pacer_;
    EventFd interrupt_;
};

}  // namespace

std::unique_ptr<PortLine> MakePtyPortLine(const std::string& link, bool pace, std::string* error) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0) {
        *error = Errno("posix_openpt");
        return nullptr;
    }
    char name[256];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        *error = Errno("pseudo-terminal");
        close(master);
        return nullptr;
    }
    // The port keeps the slave open itself, so the master never sees a
    // hang-up while no program sits on the far end.
    int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0 || !SetRaw(slave)) {
        *error = Errno(std::string("open ") + name);
        if (slave >= 0) close(slave);
        close(master);
        return nullptr;
    }
    if (!link.empty()) {
        // Only a symbolic link is ever replaced: the configured path must not
        // clobber a file.
        struct stat st {};
        if (lstat(link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                *error = link + " exists and is not a symbolic link";
                close(slave);
                close(master);
                return nullptr;
            }
            unlink(link.c_str());
        }
        if (symlink(name, link.c_str()) != 0) {
            *error = Errno("symlink " + link);
            close(slave);
            close(master);
            return nullptr;
        }
    }
    return std::make_unique<FdPortLine>(master, slave, name, link, pace);
}

std::unique_ptr<PortLine> MakeTtyPortLine(const std::string& path, bool pace, std::string* error) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = Errno("open " + path);
        return nullptr;
    }
    if (!isatty(fd) || !SetRaw(fd)) {
        *error = path + " is not a tty";
        close(fd);
        return nullptr;
    }
    return std::make_unique<FdPortLine>(fd, fd, path, "", pace);
}

std::unique_ptr<FarEnd> OpenTtyFarEnd(const std::string& path, std::string* error) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = Errno("open " + path);
        return nullptr;
    }
    if (!isatty(fd) || !SetRaw(fd)) {
        *error = path + " is not a tty";
        close(fd);
        return nullptr;
    }
    tcflush(fd, TCIFLUSH);  // bytes that waited for nobody are stale
    return std::make_unique<TtyFarEnd>(fd);
}

}  // namespace host::serial
