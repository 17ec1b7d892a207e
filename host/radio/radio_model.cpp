/*
 * Runs a BCSP peer and an HCI controller on one thread at the end of a serial line. Each turn of
 * Run polls the peer, writes its output, reads the line and feeds the bytes back; completed
 * packets collect in arrived_ and then go to Handle, which offers each to a hook and otherwise
 * answers it or loops it back. Replies are queued in the peer, and Wake interrupts the line so
 * that Run picks them up. lock_ guards the peer, controller, counters and hooks, and is released
 * before a hook or the logger is called, since these may call back into the model.
 */
#include "radio/radio_model.h"

#include <chrono>
#include <cstdio>

#include "core/clock.h"

namespace radio {
namespace {

constexpr uint64_t kIdlePollMs = 100;
constexpr size_t kReadChunk = 4096;

std::string Hex16(uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", v);
    return text;
}

}  // namespace

RadioModel::RadioModel(std::unique_ptr<host::serial::FarEnd> line, RadioSettings settings)
    : settings_(settings), line_(std::move(line)), peer_(settings.bcsp), controller_(settings.identity) {
    line_->SetPaced(settings_.pace);
    // This runs inside peer_.OnBytes with lock_ held, so it only queues the packet. Handle takes
    // lock_ itself, and calling it from here would deadlock.
    peer_.on_packet = [this](uint8_t channel, Bytes payload) { arrived_.emplace_back(channel, std::move(payload)); };
    peer_.lose_incoming = [this] { return Lose(&loss_in_); };
    peer_.lose_outgoing = [this] { return Lose(&loss_out_); };
    // The thread starts last because Run uses the line, the peer and its callbacks at once.
    thread_ = std::thread([this] { Run(); });
}

std::unique_ptr<RadioModel> RadioModel::OnPipe(const std::string& name, RadioSettings settings) {
    auto line = host::serial::AttachPipe(name);
    if (!line) return nullptr;
    return std::make_unique<RadioModel>(std::move(line), settings);
}

std::unique_ptr<RadioModel> RadioModel::OnTty(const std::string& path, RadioSettings settings, std::string* error) {
    auto line = host::serial::OpenTtyFarEnd(path, error);
    if (!line) return nullptr;
    return std::make_unique<RadioModel>(std::move(line), settings);
}

RadioModel::~RadioModel() { GoAway(); }

void RadioModel::GoAway() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Makes a second call harmless, such as the destructor's after an explicit GoAway.
        if (stopping_) return;
        stopping_ = true;
    }
    Wake();
    // The join happens without lock_, because Run needs it to see stopping_. The line is released
    // only afterwards, as Run reads and writes it without the lock.
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> guard(lock_);
    line_.reset();
    link_was_up_ = false;
    link_changed_.notify_all();
}

void RadioModel::Wake() {
    std::lock_guard<std::mutex> guard(lock_);
    // After GoAway there is no line, so the Send methods then only queue in the peer.
    if (line_) line_->Interrupt();
}

void RadioModel::Run() {
    uint8_t buffer[kReadChunk];
    for (;;) {
        Bytes out;
        uint64_t next;
        {
            std::unique_lock<std::mutex> guard(lock_);
            if (stopping_) return;
            uint64_t now = host::Clock::NowMs();
            // While silent the peer is not polled, and whatever output it already has is taken and
            // thrown away below, so it is not sent later when the radio speaks again.
            next = silent_ ? now + kIdlePollMs : peer_.Poll(now);
            out = peer_.TakeOutput();
            if (silent_) out.clear();
            if (peer_.LinkUp() != link_was_up_) {
                link_was_up_ = peer_.LinkUp();
                link_changed_.notify_all();
                // Log takes lock_ itself, so the guard must be released first. `out` is a local by
                // now and is still written below.
                guard.unlock();
                Log(link_was_up_ ? "BCSP link up" : "BCSP link restarting");
            }
        }
        if (!out.empty()) line_->Write(out.data(), out.size());
        uint64_t now = host::Clock::NowMs();
        // The deadline is the peer's next due time, but at most 100 ms away: with the peer due in
        // 250 ms the read is still given only 100, so the loop soon looks at stopping_ and silent_
        // again.
        long n = line_->Read(buffer, sizeof buffer, std::min(next, now + kIdlePollMs));
        if (n < 0) {
            // The port's side is gone for now; look again in a while.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        std::vector<std::pair<uint8_t, Bytes>> arrived;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (n > 0 && !silent_) peer_.OnBytes(buffer, static_cast<size_t>(n), host::Clock::NowMs());
            arrived.swap(arrived_);
        }
        for (const auto& [channel, payload] : arrived) Handle(channel, payload);
    }
}

void RadioModel::Handle(uint8_t channel, const Bytes& payload) {
    // The hook is copied under the lock and called without it, so it may itself send packets or
    // replace hooks. Counting comes before the call, so Stats and CommandLog include packets that
    // a hook takes. Packets on other channels are dropped uncounted.
    PacketHook hook;
    {
        std::lock_guard<std::mutex> guard(lock_);
        switch (channel) {
            case kChannelHci:
                ++stats_.commands;
                // The opcode comes low byte first: 03 0C is logged as 0x0C03. A shorter packet is
                // counted but leaves no log entry.
                if (payload.size() >= 2) command_log_.push_back(static_cast<uint16_t>(payload[0] | (payload[1] << 8)));
                hook = command_hook_;
                break;
            case kChannelAcl:
                ++stats_.acl_in;
                stats_.acl_in_bytes += payload.size();
                hook = acl_hook_;
                break;
            case kChannelSco:
                ++stats_.sco_in;
                hook = sco_hook_;
                break;
            case kChannelVendor:
                ++stats_.vendor_in;
                hook = vendor_hook_;
                break;
            default:
                return;
        }
    }
    if (hook && hook(payload)) return;
    switch (channel) {
        case kChannelHci: {
            if (payload.size() >= 2) Log("HCI command " + Hex16(static_cast<uint16_t>(payload[0] | (payload[1] << 8))));
            std::vector<Bytes> events;
            {
                // The controller has no lock of its own, and ScanEnable may read it from another
                // thread. The block ends before SendEvent, which takes lock_ again.
                std::lock_guard<std::mutex> guard(lock_);
                events = controller_.OnCommand(payload);
            }
            for (Bytes& e : events) SendEvent(std::move(e));
            break;
        }
        case kChannelAcl:
            SendAcl(payload);
            break;
        case kChannelSco:
            SendSco(payload);
            break;
        case kChannelVendor: {
            Bytes reply;
            {
                std::lock_guard<std::mutex> guard(lock_);
                reply = controller_.OnVendor(payload);
            }
            SendVendor(std::move(reply));
            break;
        }
        default:
            break;
    }
}

void RadioModel::Log(const std::string& line) {
    std::function<void(const std::string&)> logger;
    {
        std::lock_guard<std::mutex> guard(lock_);
        logger = logger_;
    }
    if (logger) logger(line);
}

bool RadioModel::LinkUp() const {
    std::lock_guard<std::mutex> guard(lock_);
    return link_was_up_;
}

bool RadioModel::WaitLinkUp(int timeout_ms) {
    std::unique_lock<std::mutex> guard(lock_);
    // The predicate covers a link that is already up and wake-ups without a change; on a timeout
    // the result is false.
    return link_changed_.wait_for(guard, std::chrono::milliseconds(timeout_ms), [this] { return link_was_up_; });
}

void RadioModel::SetSilent(bool silent) {
    std::lock_guard<std::mutex> guard(lock_);
    silent_ = silent;
}

void RadioModel::SetLossEvery(unsigned n) {
    std::lock_guard<std::mutex> guard(lock_);
    loss_every_ = n;
}

// Called by the peer with lock_ already held, so it must not lock. Each direction has its own
// state, so traffic one way does not shift the losses of the other. Both seeds are non-zero, as
// xorshift would stay at zero for ever.
bool RadioModel::Lose(uint32_t* state) {
    if (loss_every_ == 0) return false;
    // xorshift32: the same losses on every run, without a period that could
    // line up with the sender's window and lose one packet for ever.
    *state ^= *state << 13;
    *state ^= *state >> 17;
    *state ^= *state << 5;
    // With n = 4 a frame is lost when the new state is a multiple of 4; with n = 1 every frame is
    // lost.
    return *state % loss_every_ == 0;
}

void RadioModel::SetCommandHook(PacketHook hook) {
    std::lock_guard<std::mutex> guard(lock_);
    command_hook_ = std::move(hook);
}
void RadioModel::SetAclHook(PacketHook hook) {
    std::lock_guard<std::mutex> guard(lock_);
    acl_hook_ = std::move(hook);
}
void RadioModel::SetScoHook(PacketHook hook) {
    std::lock_guard<std::mutex> guard(lock_);
    sco_hook_ = std::move(hook);
}
void RadioModel::SetVendorHook(PacketHook hook) {
    std::lock_guard<std::mutex> guard(lock_);
    vendor_hook_ = std::move(hook);
}
void RadioModel::SetLogger(std::function<void(const std::string&)> logger) {
    std::lock_guard<std::mutex> guard(lock_);
    logger_ = std::move(logger);
}

void RadioModel::SendEvent(Bytes event) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++stats_.events_sent;
        peer_.SendReliable(kChannelHci, std::move(event));
    }
    // Wake locks for itself, hence the inner block above. Without it the event could wait until
    // the current read ends.
    Wake();
}

void RadioModel::SendAcl(Bytes packet) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++stats_.acl_out;
        peer_.SendReliable(kChannelAcl, std::move(packet));
    }
    Wake();
}

void RadioModel::SendSco(Bytes packet) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++stats_.sco_out;
        // SCO goes out unreliably: a lost frame is not sent again, unlike events, ACL and vendor
        // replies.
        peer_.SendUnreliable(kChannelSco, std::move(packet));
    }
    Wake();
}

void RadioModel::SendVendor(Bytes reply) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        peer_.SendReliable(kChannelVendor, std::move(reply));
    }
    Wake();
}

RadioStats RadioModel::Stats() const {
    std::lock_guard<std::mutex> guard(lock_);
    RadioStats s = stats_;
    // The model does not keep stats_.bcsp up to date; the peer's own counters are copied in here,
    // under the same lock, so both halves belong to one moment.
    s.bcsp = peer_.stats();
    return s;
}

std::vector<uint16_t> RadioModel::CommandLog() const {
    std::lock_guard<std::mutex> guard(lock_);
    return command_log_;
}

uint8_t RadioModel::ScanEnable() const {
    std::lock_guard<std::mutex> guard(lock_);
    return controller_.scan_enable();
}

}  // namespace radio
