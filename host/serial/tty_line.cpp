// Serial lines over Linux ttys: a pseudo-terminal that the host makes for a
// port (a separate program sits on its slave side), a tty device that a port
// opens, and a tty opened as the far end of a line.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/clock.h"
#include "posix/io.h"
#include "posix/poll_set.h"
#include "posix/tty.h"
#include "posix/wakeup.h"
#include "serial/byte_queue.h"
#include "serial/far_end.h"
#include "serial/line_pacer.h"
#include "serial/port_line.h"

namespace host::serial {

using posix::kPollHangUp;
using posix::kPollIn;
using posix::kPollOut;
using posix::kWouldBlock;
using posix::PollFd;
using posix::UniqueFd;
using posix::Wakeup;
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

// Writes to a non-blocking fd, paced, until done, the deadline or a cancel.
long WriteFd(int fd, LinePacer& pacer, const uint8_t* data, size_t size, uint64_t deadline_ms,
             const std::shared_ptr<Waitable>& cancel) {
    size_t done = 0;
    while (done < size) {
        size_t n = pacer.Reserve(size - done, deadline_ms, cancel);
        if (n == 0) break;
        long w = posix::WriteNow(fd, data + done, n);
        if (w > 0) {
            pacer.Commit(static_cast<size_t>(w));
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && w != kWouldBlock) return done ? static_cast<long>(done) : -1;
        if (Clock::NowMs() >= deadline_ms || Signalled(cancel)) break;
        PollFd p{fd, kPollOut, 0};
        posix::Poll(&p, 1, PollSlice(deadline_ms));
    }
    return static_cast<long>(done);
}

// A port's line on a tty fd: the master of a pseudo-terminal the port made
// (its settings on the slave, `control`), or a tty device it opened.
class FdPortLine : public PortLine {
public:
    FdPortLine(UniqueFd io, UniqueFd control, std::string name, std::string link, bool pace)
        : io_(std::move(io)),
          control_(std::move(control)),
          io_fd_(io_.Get()),
          control_fd_(control_.Valid() ? control_.Get() : io_fd_),
          name_(std::move(name)),
          link_(std::move(link)),
          pace_(pace) {}
    ~FdPortLine() override {
        Stop();
        if (!link_.empty()) posix::RemoveSymlinkTo(link_, name_);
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
        stop_.Drain();
    }
    long Transmit(const uint8_t* data, size_t size, uint64_t deadline_ms,
                  const std::shared_ptr<Waitable>& cancel) override {
        return WriteFd(io_fd_, pacer_, data, size, deadline_ms, cancel);
    }
    bool Apply(const DCB& dcb) override {
        LineSettings settings = SettingsFromDcb(dcb);
        // A pseudo-terminal always carries 8 bits without parity.
        if (!posix::ApplyLineSettings(control_fd_, settings, control_fd_ != io_fd_)) return false;
        pacer_.Configure(pace_, settings);
        return true;
    }
    void PurgeTx() override {
        // Bytes written to a pty master wait in the slave's input queue.
        posix::FlushTty(control_fd_, control_fd_ == io_fd_ ? posix::TtyQueue::kOutput : posix::TtyQueue::kInput);
    }
    DWORD ModemStatus() const override {
        posix::ModemLines lines;
        if (control_fd_ == io_fd_ && posix::ReadModemLines(io_fd_, &lines)) {
            DWORD s = 0;
            if (lines.cts) s |= MS_CTS_ON;
            if (lines.dsr) s |= MS_DSR_ON;
            if (lines.ring) s |= MS_RING_ON;
            if (lines.carrier) s |= MS_RLSD_ON;
            return s;
        }
        return MS_CTS_ON | MS_DSR_ON;  // a pseudo-terminal has no modem lines
    }
    std::string Describe() const override { return name_; }

private:
    void ReaderLoop() {
        uint8_t buffer[kChunk];
        while (!stopping_) {
            PollFd p[2] = {{io_fd_, kPollIn, 0}, {stop_.Fd(), kPollIn, 0}};
            if (posix::Poll(p, 2, -1) < 0) break;
            if (stopping_) break;
            long n = posix::ReadNow(io_fd_, buffer, sizeof buffer);
            if (n <= 0) {
                // Nobody on the other side (EIO, hang-up): wait for a change.
                if (n == kWouldBlock) continue;
                PollFd s{stop_.Fd(), kPollIn, 0};
                posix::Poll(&s, 1, 50);
                continue;
            }
            size_t done = 0;
            while (done < static_cast<size_t>(n) && !stopping_)
                done += inbox_.deliver(buffer + done, static_cast<size_t>(n) - done, Clock::NowMs() + 100);
        }
    }

    const UniqueFd io_;
    const UniqueFd control_;  // invalid when the settings go to io_
    const int io_fd_;
    const int control_fd_;
    const std::string name_;
    const std::string link_;
    const bool pace_;
    LinePacer pacer_;
    PortInbox inbox_;
    Wakeup stop_;
    std::atomic<bool> stopping_{false};
    std::thread reader_;
};

class TtyFarEnd : public FarEnd {
public:
    explicit TtyFarEnd(UniqueFd fd) : tty_(std::move(fd)), fd_(tty_.Get()) {}
    long Read(uint8_t* buffer, size_t size, uint64_t deadline_ms) override {
        for (;;) {
            long n = posix::ReadNow(fd_, buffer, size);
            if (n > 0) return n;
            if (n != kWouldBlock) return -1;  // an error, or the end of the stream
            if (Clock::NowMs() >= deadline_ms) return 0;
            PollFd p[2] = {{fd_, kPollIn, 0}, {interrupt_.Fd(), kPollIn, 0}};
            posix::Poll(p, 2, PollSlice(deadline_ms));
            if (p[1].revents & kPollIn) {
                interrupt_.Drain();
                return 0;
            }
            if ((p[0].revents & kPollHangUp) && !(p[0].revents & kPollIn)) return -1;
        }
    }
    bool Write(const uint8_t* data, size_t size) override {
        if (paced_) pacer_.Configure(true, Settings());
        return WriteFd(fd_, pacer_, data, size, Clock::NowMs() + 1000, nullptr) >= 0;
    }
    void Interrupt() override { interrupt_.Signal(); }
    LineSettings Settings() const override { return posix::ReadLineSettings(fd_); }
    void SetPaced(bool paced) override {
        paced_ = paced;
        pacer_.Configure(paced, Settings());
    }

private:
    const UniqueFd tty_;
    const int fd_;
    bool paced_ = false;
    LinePacer pacer_;
    Wakeup interrupt_;
};

}  // namespace

std::unique_ptr<PortLine> MakePtyPortLine(const std::string& link, bool pace, std::string* error) {
    posix::PseudoTerminal pty;
    if (!posix::OpenPseudoTerminal(&pty, error)) return nullptr;
    if (!link.empty() && !posix::PlaceSymlink(link, pty.name, error)) return nullptr;
    return std::make_unique<FdPortLine>(std::move(pty.master), std::move(pty.slave), pty.name, link, pace);
}

std::unique_ptr<PortLine> MakeTtyPortLine(const std::string& path, bool pace, std::string* error) {
    UniqueFd fd = posix::OpenRawTty(path, error);
    if (!fd.Valid()) return nullptr;
    return std::make_unique<FdPortLine>(std::move(fd), UniqueFd(), path, "", pace);
}

std::unique_ptr<FarEnd> OpenTtyFarEnd(const std::string& path, std::string* error) {
    UniqueFd fd = posix::OpenRawTty(path, error);
    if (!fd.Valid()) return nullptr;
    posix::FlushTty(fd.Get(), posix::TtyQueue::kInput);  // bytes that waited for nobody are stale
    return std::make_unique<TtyFarEnd>(std::move(fd));
}

}  // namespace host::serial
