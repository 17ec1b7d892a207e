// The in-process pipe: a serial cable between a host COM port and a far end
// in the same process.
#include <map>
#include <mutex>

#include "core/clock.h"
#include "serial/byte_queue.h"
#include "serial/far_end.h"
#include "serial/line_pacer.h"
#include "serial/port_line.h"

namespace host::serial {
namespace {

constexpr size_t kPipeCapacity = 64 * 1024;
constexpr uint64_t kFarWriteLimitMs = 1000;

// The state both ends share. Bytes from the port wait in to_far_ until the far end reads them;
// bytes the other way have no queue here and go straight to the port's deliver callback. lock_
// guards the binding, the flags and the settings, while the queue and the pacers have their own
// locks. It is released before any wait or callback.
class Pipe {
public:
    // Port side.
    void BindPort(PortInbox inbox) {
        std::lock_guard<std::mutex> guard(lock_);
        inbox_ = std::move(inbox);
    }
    void UnbindPort() {
        std::lock_guard<std::mutex> guard(lock_);
        inbox_ = {};
    }
    void Configure(const LineSettings& settings, bool pace) {
        std::lock_guard<std::mutex> guard(lock_);
        settings_ = settings;
        pace_ = pace;
        port_pacer_.Configure(pace, settings);
        // The far transmitter is paced only when both the port's configuration and the far end ask
        // for it; SetFarPaced applies the same rule, so the order of the two calls does not
        // matter.
        far_pacer_.Configure(pace && far_paced_, settings);
    }
    // Each round reserves line time, queues the piece and commits what was taken. With no far end
    // attached the bytes count as sent and are dropped, yet still use line time, so a paced port
    // runs at the same speed with or without a listener.
    long PortTransmit(const uint8_t* data, size_t size, uint64_t deadline_ms, const std::shared_ptr<Waitable>& cancel) {
        size_t done = 0;
        while (done < size) {
            size_t n = port_pacer_.Reserve(size - done, deadline_ms, cancel);
            if (n == 0) break;
            size_t taken = FarAttached() ? to_far_.Push(data + done, n, deadline_ms, cancel) : n;
            port_pacer_.Commit(taken);
            done += taken;
            // A short push means the deadline passed or cancel was signalled, so another round
            // would gain nothing.
            if (taken < n) break;
        }
        return static_cast<long>(done);
    }
    void PurgeTx() { to_far_.Clear(); }
    bool FarAttached() const {
        std::lock_guard<std::mutex> guard(lock_);
        return far_attached_;
    }

    // Far side.
    bool AttachFar() {
        PortInbox inbox;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (far_attached_) return false;
            far_attached_ = true;
            far_paced_ = false;
            to_far_.Clear();
            inbox = inbox_;
        }
        // Called on a copy after the lock is released, because a callback that asks for
        // ModemStatus comes back to FarAttached, which takes the same non-recursive mutex.
        if (inbox.modem_changed) inbox.modem_changed();
        return true;
    }
    void DetachFar() {
        PortInbox inbox;
        {
            std::lock_guard<std::mutex> guard(lock_);
            far_attached_ = false;
            inbox = inbox_;
        }
        to_far_.Clear();
        if (inbox.modem_changed) inbox.modem_changed();
    }
    // Queued bytes are returned without looking at the interrupt, which matters only when the read
    // has to wait. A result of 0 covers both the deadline and the interrupt.
    long FarRead(uint8_t* buffer, size_t size, uint64_t deadline_ms, const std::shared_ptr<Waitable>& interrupt) {
        if (to_far_.Size() == 0 && !to_far_.WaitData(deadline_ms, interrupt)) return 0;
        return static_cast<long>(to_far_.Pop(buffer, size));
    }
    void FarWrite(const uint8_t* data, size_t size) {
        // One deadline covers the whole write, not each piece: a write begun at 5000 ms gives up
        // at 6000 ms however many pieces it needs.
        uint64_t deadline = Clock::NowMs() + kFarWriteLimitMs;
        size_t done = 0;
        while (done < size) {
            size_t n = far_pacer_.Reserve(size - done, deadline);
            if (n == 0) return;
            PortInbox inbox;
            {
                std::lock_guard<std::mutex> guard(lock_);
                // Copied afresh for each piece, so a port that is bound or unbound during a long
                // write is noticed. The lock must not be held during deliver, which may wait for
                // the port to make room.
                inbox = inbox_;
            }
            // With no port on the line the bytes go nowhere, as on a cable.
            size_t taken = inbox.deliver ? inbox.deliver(data + done, n, deadline) : n;
            far_pacer_.Commit(taken);
            done += taken;
            if (taken < n) return;
        }
    }
    void SetFarPaced(bool paced) {
        std::lock_guard<std::mutex> guard(lock_);
        far_paced_ = paced;
        far_pacer_.Configure(pace_ && paced, settings_);
    }
    LineSettings Settings() const {
        std::lock_guard<std::mutex> guard(lock_);
        return settings_;
    }

private:
    mutable std::mutex lock_;
    PortInbox inbox_;
    bool far_attached_ = false;
    bool far_paced_ = false;
    bool pace_ = false;
    LineSettings settings_;
    ByteQueue to_far_{kPipeCapacity};
    LinePacer port_pacer_;
    LinePacer far_pacer_;
};

// Whichever end comes first makes the pipe, and the map lock ensures that two ends arriving
// together get the same one. The map holds weak pointers, so a pipe lives only while an end holds
// it; after both are gone the name gives a new pipe with an empty queue and default settings. The
// lock and the map are never destroyed, so they stay usable during process exit.
std::shared_ptr<Pipe> PipeNamed(const std::string& name) {
    static std::mutex* lock = new std::mutex;
    static auto* pipes = new std::map<std::string, std::weak_ptr<Pipe>>;
    std::lock_guard<std::mutex> guard(*lock);
    auto& slot = (*pipes)[name];
    auto pipe = slot.lock();
    if (!pipe) {
        pipe = std::make_shared<Pipe>();
        slot = pipe;
    }
    return pipe;
}

class PipePortLine : public PortLine {
public:
    // pipe_ is looked up through name_ because the parameter has been moved from; name_ must
    // therefore stay declared before pipe_.
    PipePortLine(std::string name, bool pace) : name_(std::move(name)), pace_(pace), pipe_(PipeNamed(name_)) {}
    ~PipePortLine() override { Stop(); }
    bool Start(PortInbox inbox) override {
        pipe_->BindPort(std::move(inbox));
        return true;
    }
    void Stop() override { pipe_->UnbindPort(); }
    long Transmit(const uint8_t* data, size_t size, uint64_t deadline_ms,
                  const std::shared_ptr<Waitable>& cancel) override {
        return pipe_->PortTransmit(data, size, deadline_ms, cancel);
    }
    // A pipe can carry any settings, so this never refuses; they matter for pacing and for what
    // the far end reads back.
    bool Apply(const DCB& dcb) override {
        pipe_->Configure(SettingsFromDcb(dcb), pace_);
        return true;
    }
    void PurgeTx() override { pipe_->PurgeTx(); }
    DWORD ModemStatus() const override { return pipe_->FarAttached() ? (MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON) : 0; }
    std::string Describe() const override { return "pipe " + name_; }

private:
    const std::string name_;
    const bool pace_;
    std::shared_ptr<Pipe> pipe_;
};

// Made only after AttachFar succeeded, as its destructor detaches without checking and so frees
// the pipe for the next far end.
class PipeFarEnd : public FarEnd {
public:
    explicit PipeFarEnd(std::shared_ptr<Pipe> pipe) : pipe_(std::move(pipe)) {}
    ~PipeFarEnd() override { pipe_->DetachFar(); }
    long Read(uint8_t* buffer, size_t size, uint64_t deadline_ms) override {
        return pipe_->FarRead(buffer, size, deadline_ms, interrupt_);
    }
    bool Write(const uint8_t* data, size_t size) override {
        pipe_->FarWrite(data, size);
        return true;
    }
    void Interrupt() override { interrupt_->Set(); }
    LineSettings Settings() const override { return pipe_->Settings(); }
    void SetPaced(bool paced) override { pipe_->SetFarPaced(paced); }

private:
    std::shared_ptr<Pipe> pipe_;
    // Auto-reset: an Interrupt that arrives between reads stays set until a waiting Read takes it,
    // and then ends only that one.
    std::shared_ptr<EventObject> interrupt_ = std::make_shared<EventObject>(false, false);
};

}  // namespace

std::unique_ptr<PortLine> MakePipePortLine(const std::string& name, bool pace) {
    return std::make_unique<PipePortLine>(name, pace);
}

std::unique_ptr<FarEnd> AttachPipe(const std::string& name) {
    auto pipe = PipeNamed(name);
    if (!pipe->AttachFar()) return nullptr;
    return std::make_unique<PipeFarEnd>(std::move(pipe));
}

}  // namespace host::serial
