/*
 * Starts and stops the air thread and carries requests to it from other threads. Callers change
 * the state guarded by mutex_, republish the rendezvous entry when something it announces has
 * changed, and hand work for the air thread to Post as a Command. LinkEnd takes the same path with
 * a link id and a weak reference, so once the engine is gone its calls do nothing. Start fills in
 * the ports and listeners before the thread runs, and Stop joins the thread before it clears what
 * the thread used.
 */
#include "air/engine.h"

#include "air/address_text.h"
#include "air/engine_parts.h"
#include "posix/process.h"

namespace host::air {

using namespace engine_parts;

// The port fills the low 16 bits below a fixed 0x7F, so clients on different ports get different
// addresses: port 50000 (0xC350) gives 0x7FC350.
CBdAddress TcpClientAddress(uint16_t peerPort) { return CBdAddress(0x7F0000u | peerPort, 0x00, 0x0000); }

// ---- Conn ------------------------------------------------------------------------

void Conn::Queue(const Bytes& bytes) {
    if (outAt > 0 && outAt == out.size()) {
        out.clear();
        outAt = 0;
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
}

bool Conn::Flush() {
    while (Pending()) {
        long n = SendNow(fd.Get(), out.data() + outAt, out.size() - outAt);
        if (n > 0) {
            outAt += static_cast<size_t>(n);
            continue;
        }
        if (n == kWouldBlock) break;
        return false;
    }
    if (outAt == out.size()) {
        out.clear();
        outAt = 0;
    } else if (outAt > 64 * 1024) {
        // Sent bytes are cut from the front only once they exceed 64 KiB, so that small writes do
        // not each shift the buffer. With 200000 bytes queued and 70000 sent, 130000 stay and
        // outAt returns to 0.
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(outAt));
        outAt = 0;
    }
    return true;
}

// ---- LinkEnd ---------------------------------------------------------------------

void LinkEnd::Send(std::unique_ptr<CRfcCommand> primitive) {
    auto engine = engine_.lock();
    if (!engine || !primitive) return;
    Command command;
    command.kind = Command::Kind::kSend;
    command.link = id_;
    command.primitive = std::move(primitive);
    engine->Post(std::move(command));
}

void LinkEnd::Drop() {
    auto engine = engine_.lock();
    if (!engine) return;
    Command command;
    command.kind = Command::Kind::kDrop;
    command.link = id_;
    engine->Post(std::move(command));
}

// ---- Life ------------------------------------------------------------------------

Engine::Engine(corvex::AirHost* host, AirSettings settings, std::shared_ptr<KeyStore> keys)
    : host_(host),
      settings_(std::move(settings)),
      keys_(std::move(keys)),
      rendezvous_(settings_.rendezvous.empty() ? Rendezvous::DefaultFolder() : settings_.rendezvous) {}

Engine::~Engine() { Stop(); }

bool Engine::Start(std::string* error) {
    if (!rendezvous_.Prepare(error)) return false;
    // An entry published by this same process does not count as a clash.
    if (auto present = rendezvous_.Find(settings_.local.address); present && present->pid != posix::ProcessId()) {
        if (error)
            *error = FormatAddress(settings_.local.address) + " is on the air already (process " +
                     std::to_string(present->pid) + ")";
        return false;
    }
    airListener_ = ListenLoopback(0, error);
    if (!airListener_.Valid()) return false;
    airPort_ = LocalPort(airListener_.Get());
    wake_ = Wakeup();
    if (!wake_.Valid()) {
        if (error) *error = "no eventfd";
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto [channel, port] : settings_.exposed) {
            std::string ignored;
            Fd listener = ListenLoopback(port, &ignored);  // port 0: the system picks a free one
            if (!listener.Valid()) continue;               // the port is taken: the channel is not exposed
            const uint16_t bound = LocalPort(listener.Get());
            exposedPorts_[channel] = bound;
            // Keyed by the port actually bound, which differs from the setting when that was 0.
            // The air thread does not run yet, so its listeners can be filled in from here.
            exposedListeners_[bound] = {channel, std::move(listener)};
        }
        Publish();
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

void Engine::Stop() {
    // A second call, or one after a failed Start, finds no thread and does nothing.
    if (!thread_.joinable()) return;
    // Set before the entry is withdrawn, so that a Publish starting later returns early instead of
    // announcing the handheld again.
    stop_ = true;
    wake_.Signal();
    thread_.join();
    // Prompts are started by the air thread, so that thread has to end first; otherwise a new
    // prompt could begin after this join.
    if (prompt_.joinable()) prompt_.join();
    rendezvous_.Withdraw(settings_.local.address);
    links_.clear();
    sessions_.clear();
    unclaimed_.clear();
}

void Engine::Publish() {
    if (stop_) return;  // it has left the air
    PeerEntry entry;
    entry.address = settings_.local.address;
    entry.pid = posix::ProcessId();
    entry.airPort = airPort_;
    entry.classOfDevice = settings_.local.classOfDevice;
    entry.name = settings_.local.name;
    entry.channels = channelPorts_;
    entry.scan = scan_;
    rendezvous_.Publish(entry);
}

void Engine::SetScanEnable(BYTE scan) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (scan_ == (scan & kScanBoth)) return;
    scan_ = scan & kScanBoth;
    Publish();
}

void Engine::Post(Command command) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(std::move(command));
    }
    wake_.Signal();
}

// Works out the difference from the channels already listening. With 1 and 3 listening and 3 and 5
// wanted, 1 is removed, 5 gets a new listener and 3 keeps its port.
void Engine::SetServerChannels(const std::set<BYTE>& channels) {
    Command command;
    command.kind = Command::Kind::kChannels;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = channelPorts_.begin(); it != channelPorts_.end();) {
            if (channels.count(it->first) == 0) {
                command.removeListeners.push_back(it->first);
                it = channelPorts_.erase(it);
            } else {
                ++it;
            }
        }
        for (BYTE channel : channels) {
            if (!ValidChannel(channel) || channelPorts_.count(channel)) continue;
            std::string ignored;
            Fd listener = ListenLoopback(0, &ignored);
            // The channel gets no entry in channelPorts_, so a later call that names it tries
            // again.
            if (!listener.Valid()) continue;
            channelPorts_[channel] = LocalPort(listener.Get());
            command.addListeners.emplace_back(channel, std::move(listener));
        }
        if (command.addListeners.empty() && command.removeListeners.empty()) return;
        Publish();
    }
    // Post locks mutex_ itself, so the lock above must be released before this call.
    Post(std::move(command));
}

std::map<BYTE, uint16_t> Engine::ChannelPorts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return channelPorts_;
}

std::map<BYTE, uint16_t> Engine::ExposedPorts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return exposedPorts_;
}

// Counts for pairings that start later, since OnPairStart copies the PIN into its session.
void Engine::SetPairingPin(std::optional<std::string> pin) {
    std::lock_guard<std::mutex> lock(mutex_);
    pin_ = std::move(pin);
}

void Engine::SetPinAsker(PinAsker asker) {
    std::lock_guard<std::mutex> lock(mutex_);
    asker_ = std::move(asker);
}

}  // namespace host::air
