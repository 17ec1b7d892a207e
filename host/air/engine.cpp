#include "air/engine.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "air/address_text.h"

namespace host::air {

struct Watch {
    enum class Target { kWake, kAirListener, kChannelListener, kExposedListener, kSession, kControl, kData } target;
    uint32_t id = 0;
    BYTE channel = 0;
    uint16_t port = 0;
};

namespace {

constexpr size_t kMaxQueuedOut = 16 * 1024 * 1024;

std::unique_ptr<CRfcCommand> Response(DWORD service, const CRfcCommand& request, BOOL accept) {
    std::unique_ptr<CRfcCommand> response(CRfcCommand::Create(service, RFC_PRIMITIVE_RESPONSE));
    if (response) {
        response->CopyFieldsFrom(request);
        response->SetAccept(accept);
    }
    return response;
}

std::unique_ptr<CRfcCommand> EstablishmentAnswer(BYTE channel, BOOL accept) {
    return std::make_unique<CRfcEstablishmentResponse>(channel, accept);
}

// The modem status that an RFCOMM peer must send once a channel is up
// (TS 07.10 5.4.6.3.7), as a ready serving device sends it: ready to
// communicate (DSR), ready to receive (CTS), data valid (DCD).
std::unique_ptr<CRfcCommand> ReadyPeerSignals(BYTE channel) {
    return std::make_unique<CRfcControlParameterRequest>(channel, FALSE, TRUE, FALSE, TRUE, FALSE, TRUE);
}

// Requests that a plain TCP peer "answers" (the air accepts on its behalf).
constexpr DWORD kAnsweredLocally[] = {
    RFC_SERVICE_TEST, RFC_SERVICE_PARAMETER_NEGOTIATION, RFC_SERVICE_SERVICE_NEGOTIATION, RFC_SERVICE_PORT_EMULATION,
    RFC_SERVICE_FLOW, RFC_SERVICE_CONTROL_PARAMETER,     RFC_SERVICE_LINE_STATUS};

bool ValidChannel(BYTE channel) { return channel >= 1 && channel <= 30; }

}  // namespace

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
        ssize_t n = ::send(fd.Get(), out.data() + outAt, out.size() - outAt, MSG_NOSIGNAL);
        if (n > 0) {
            outAt += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return false;
    }
    if (outAt == out.size()) {
        out.clear();
        outAt = 0;
    } else if (outAt > 64 * 1024) {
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
    if (auto present = rendezvous_.Find(settings_.local.address);
        present && present->pid != static_cast<int>(::getpid())) {
        if (error)
            *error = FormatAddress(settings_.local.address) + " is on the air already (process " +
                     std::to_string(present->pid) + ")";
        return false;
    }
    airListener_ = ListenLoopback(0, error);
    if (!airListener_.Valid()) return false;
    airPort_ = LocalPort(airListener_.Get());
    wake_ = Fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wake_.Valid()) {
        if (error) *error = "no eventfd";
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto [channel, port] : settings_.exposed) {
            std::string ignored;
            Fd listener = ListenLoopback(port, &ignored);
            if (!listener.Valid()) continue;  // the port is taken: the channel is not exposed
            exposedPorts_[channel] = port;
            exposedListeners_[port] = {channel, std::move(listener)};
        }
        Publish();
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

void Engine::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_.Get(), &one, sizeof(one));
    thread_.join();
    rendezvous_.Withdraw(settings_.local.address);
    links_.clear();
    sessions_.clear();
    unclaimed_.clear();
}

void Engine::Publish() {
    if (stop_) return;  // it has left the air
    PeerEntry entry;
    entry.address = settings_.local.address;
    entry.pid = static_cast<int>(::getpid());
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
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_.Get(), &one, sizeof(one));
}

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
            if (!listener.Valid()) continue;
            channelPorts_[channel] = LocalPort(listener.Get());
            command.addListeners.emplace_back(channel, std::move(listener));
        }
        if (command.addListeners.empty() && command.removeListeners.empty()) return;
        Publish();
    }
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

void Engine::SetPairingPin(std::optional<std::string> pin) {
    std::lock_guard<std::mutex> lock(mutex_);
    pin_ = std::move(pin);
}

// ---- The loop --------------------------------------------------------------------

void Engine::Run() {
    std::vector<pollfd> fds;
    std::vector<Watch> watches;
    auto watch = [&](int fd, short events, Watch w) {
        fds.push_back(pollfd{fd, events, 0});
        watches.push_back(w);
    };
    using T = Watch::Target;
    std::optional<Clock::time_point> stopBy;
    for (;;) {
        // Stopping: what is queued and unsent still goes out, within a bound.
        if (stop_) {
            if (!stopBy) stopBy = Clock::now() + std::chrono::seconds(1);
            RunCommands();
            if (Quiet() || Clock::now() > *stopBy) break;
        }
        fds.clear();
        watches.clear();
        watch(wake_.Get(), POLLIN, {T::kWake});
        watch(airListener_.Get(), POLLIN, {T::kAirListener});
        for (auto& [channel, fd] : channelListeners_) watch(fd.Get(), POLLIN, {T::kChannelListener, 0, channel});
        for (auto& [port, listener] : exposedListeners_)
            watch(listener.second.Get(), POLLIN, {T::kExposedListener, 0, 0, port});
        for (auto& [id, session] : sessions_)
            watch(session.conn.fd.Get(), static_cast<short>(POLLIN | (session.conn.Pending() ? POLLOUT : 0)),
                  {T::kSession, id});
        for (auto& [id, link] : links_) {
            if (link->control.fd.Valid())
                watch(link->control.fd.Get(), static_cast<short>(POLLIN | (link->control.Pending() ? POLLOUT : 0)),
                      {T::kControl, id});
            for (auto& [number, channel] : link->channels) {
                short events = 0;
                if (channel.state == ChannelState::kOpen && !channel.eof && !channel.releasing) events |= POLLIN;
                if (channel.connecting || channel.data.Pending()) events |= POLLOUT;
                if (events != 0) watch(channel.data.fd.Get(), events, {T::kData, id, number});
            }
        }
        int ready = ::poll(fds.data(), fds.size(), stop_ ? 10 : 100);
        if (ready < 0 && errno != EINTR) break;
        RunCommands();
        for (size_t i = 0; ready > 0 && i < fds.size(); ++i)
            if (fds[i].revents != 0) Handle(watches[i], fds[i].revents);
        ExpireDeadlines();
    }
}

bool Engine::Quiet() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!commands_.empty()) return false;
    }
    for (auto& [id, link] : links_) {
        if (link->control.Pending() || link->closing) return false;
        for (auto& [number, channel] : link->channels)
            if (channel.data.Pending()) return false;
    }
    return true;
}

void Engine::RunCommands() {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(wake_.Get(), &count, sizeof(count));
    std::deque<Command> commands;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        commands.swap(commands_);
    }
    for (Command& command : commands) {
        switch (command.kind) {
            case Command::Kind::kAddLink:
                AddLink(std::move(command.newLink));
                break;
            case Command::Kind::kSend:
                if (Link* link = FindLink(command.link)) {
                    OnSend(*link, std::move(command.primitive));
                    Tidy(command.link);
                }
                break;
            case Command::Kind::kDrop:
                if (Link* link = FindLink(command.link)) {
                    link->listener.reset();  // nothing more reaches the stack
                    // A close already on its way finishes; anything else ends now,
                    // and the far side hears the link go.
                    if (!link->closing) EndLink(command.link);
                }
                break;
            case Command::Kind::kChannels:
                for (BYTE channel : command.removeListeners) {
                    channelListeners_.erase(channel);
                    for (auto it = unclaimed_.begin(); it != unclaimed_.end();)
                        it = it->second.channel == channel ? unclaimed_.erase(it) : std::next(it);
                }
                for (auto& [channel, fd] : command.addListeners) channelListeners_[channel] = std::move(fd);
                break;
        }
    }
}

void Engine::Handle(const Watch& watch, short revents) {
    using T = Watch::Target;
    switch (watch.target) {
        case T::kWake:
            break;  // commands ran already
        case T::kAirListener:
            AcceptGreetings();
            break;
        case T::kChannelListener:
            AcceptOnChannel(watch.channel);
            break;
        case T::kExposedListener:
            AcceptExposed(watch.port);
            break;
        case T::kSession:
            OnSessionEvent(watch.id, revents);
            break;
        case T::kControl:
            if (Link* link = FindLink(watch.id)) {
                if (revents & POLLOUT) {
                    if (!link->control.Flush()) {
                        LinkLost(watch.id);
                        break;
                    }
                }
                if (revents & (POLLIN | POLLHUP | POLLERR)) OnControlReadable(*link);
                Tidy(watch.id);
            }
            break;
        case T::kData:
            if (Link* link = FindLink(watch.id)) {
                OnDataEvent(*link, watch.channel, revents);
                Tidy(watch.id);
            }
            break;
    }
}

void Engine::ExpireDeadlines() {
    auto now = Clock::now();
    for (auto it = sessions_.begin(); it != sessions_.end();)
        it = now > it->second.deadline ? sessions_.erase(it) : std::next(it);
    for (auto it = unclaimed_.begin(); it != unclaimed_.end();)
        it = now > it->second.deadline ? unclaimed_.erase(it) : std::next(it);
    std::vector<PendingOpen> expired;
    for (auto it = pendingOpens_.begin(); it != pendingOpens_.end();) {
        if (now > it->deadline) {
            expired.push_back(*it);
            it = pendingOpens_.erase(it);
        } else {
            ++it;
        }
    }
    for (const PendingOpen& open : expired)
        if (Link* link = FindLink(open.link))
            link->control.Queue(
                EncodeFrame(FrameType::kPrimitive, EncodePrimitive(*EstablishmentAnswer(open.channel, FALSE))));
    std::vector<uint32_t> ids;
    for (auto& [id, link] : links_) ids.push_back(id);
    for (uint32_t id : ids) {
        Link* link = FindLink(id);
        if (link == nullptr) continue;
        // A far side that closed its end of a channel without saying why:
        // after a while the channel counts as released.
        std::vector<BYTE> silent;
        for (auto& [number, channel] : link->channels)
            if (channel.eof && !channel.releaseHeard && now - channel.eofAt > kHandshakeTime) silent.push_back(number);
        for (BYTE number : silent) {
            link->channels[number].releaseHeard = true;
            link->control.Queue(EncodeFrame(FrameType::kPrimitive, EncodePrimitive(CRfcReleaseRequest(number))));
            OnDataEnd(*link, link->channels[number], false);
            if (FindLink(id) == nullptr) break;
        }
        if ((link = FindLink(id)) && link->closeHeard && now - link->closeHeardAt > kHandshakeTime)
            link->channels.clear();  // stop waiting for the rest of the data
        Tidy(id);
    }
}

// ---- Links -----------------------------------------------------------------------

Link* Engine::FindLink(uint32_t id) {
    auto it = links_.find(id);
    return it == links_.end() ? nullptr : it->second.get();
}

void Engine::AddLink(std::unique_ptr<Link> link) {
    if (!link) return;
    uint32_t id = link->id;
    links_[id] = std::move(link);
}

WORD Engine::FrameSize(const Link& link, BYTE channel) const {
    auto it = link.frameSizes.find(channel);
    return it != link.frameSizes.end() && it->second != 0 ? it->second : kDefaultFrameSize;
}

void Engine::Deliver(Link& link, std::unique_ptr<CRfcCommand> primitive) {
    std::shared_ptr<corvex::RfcLinkListener> listener = link.listener;
    if (listener && primitive) listener->OnPrimitive(std::move(primitive));
}

void Engine::EndLink(uint32_t id) {
    links_.erase(id);
    pendingOpens_.erase(std::remove_if(pendingOpens_.begin(), pendingOpens_.end(),
                                       [id](const PendingOpen& open) { return open.link == id; }),
                        pendingOpens_.end());
}

void Engine::LinkLost(uint32_t id) {
    Link* link = FindLink(id);
    if (link == nullptr) return;
    std::shared_ptr<corvex::RfcLinkListener> listener = link->listener;
    bool tell = !link->closing;
    EndLink(id);
    if (listener && tell) listener->OnLinkLost();
}

void Engine::OnSend(Link& link, std::unique_ptr<CRfcCommand> primitive) {
    DWORD service = primitive->GetServiceType();
    DWORD kind = primitive->GetPrimitive();
    if (link.closing) return;  // nothing is sent after a close
    BYTE number = primitive->HasField(RFC_FIELD_CHANNEL) ? primitive->GetChannel() : 0;
    auto channel = link.channels.find(number);
    bool known = number != 0 && channel != link.channels.end();

    if (service == RFC_SERVICE_DATA && kind == RFC_PRIMITIVE_REQUEST) {
        if (!known || channel->second.releasing) return;
        auto* data = static_cast<CRfcData*>(primitive.get());
        if (channel->second.data.out.size() + data->GetLength() > kMaxQueuedOut) {
            // The far side stopped reading: rather than drop data, the link goes.
            LinkLost(link.id);
            return;
        }
        channel->second.data.Queue(Bytes(data->GetData(), data->GetData() + data->GetLength()));
        return;
    }
    if (service == RFC_SERVICE_ESTABLISHMENT && kind == RFC_PRIMITIVE_REQUEST) {
        OpenChannelTo(link, number);
        return;
    }
    if (service == RFC_SERVICE_RELEASE && kind == RFC_PRIMITIVE_REQUEST) {
        if (known) channel->second.releasing = channel->second.released = true;
        return;
    }
    if (service == RFC_SERVICE_CLOSE && kind == RFC_PRIMITIVE_REQUEST) {
        link.closing = true;
        for (auto& [n, c] : link.channels) c.releasing = true;
        return;
    }
    if (service == RFC_SERVICE_PARAMETER_NEGOTIATION && ValidChannel(number) && primitive->GetFrameSize() != 0) {
        WORD& size = link.frameSizes[number];
        size = size == 0 ? primitive->GetFrameSize() : std::min(size, primitive->GetFrameSize());
    }
    if (service == RFC_SERVICE_ESTABLISHMENT && kind == RFC_PRIMITIVE_RESPONSE) {
        if (!known || channel->second.state != ChannelState::kAwaitingLocal) return;
        if (primitive->GetAccept()) {
            channel->second.state = ChannelState::kOpen;
        } else {
            link.channels.erase(channel);
        }
        if (link.kind == LinkKind::kHandheld) {
            link.control.Queue(EncodeFrame(FrameType::kPrimitive, EncodePrimitive(*primitive)));
        } else if (!primitive->GetAccept()) {
            // A plain TCP client refused: its connection closes, and the
            // stack hears the link end.
            Deliver(link, std::make_unique<CRfcCloseRequest>());
            EndLink(link.id);
        }
        return;
    }
    if (link.kind == LinkKind::kHandheld) {
        if (TravelsOnControl(service, kind))
            link.control.Queue(EncodeFrame(FrameType::kPrimitive, EncodePrimitive(*primitive)));
        return;
    }
    if (kind == RFC_PRIMITIVE_REQUEST) {
        AnswerLocally(link, *primitive);
    } else if (kind == RFC_PRIMITIVE_RESPONSE && !primitive->GetAccept() && known &&
               channel->second.state == ChannelState::kAwaitingLocal) {
        // The stack refused what the plain peer "asked" before the channel opened.
        Deliver(link, std::make_unique<CRfcCloseRequest>());
        EndLink(link.id);
    }
}

void Engine::AnswerLocally(Link& link, const CRfcCommand& request) {
    DWORD service = request.GetServiceType();
    if (std::find(std::begin(kAnsweredLocally), std::end(kAnsweredLocally), service) == std::end(kAnsweredLocally))
        return;
    std::unique_ptr<CRfcCommand> response = Response(service, request, TRUE);
    if (!response) return;
    if (service == RFC_SERVICE_PARAMETER_NEGOTIATION) {
        WORD size = request.GetFrameSize() == 0 ? kTcpFrameSize : std::min(request.GetFrameSize(), kTcpFrameSize);
        response->SetFrameSize(size);
        if (ValidChannel(request.GetChannel())) link.frameSizes[request.GetChannel()] = size;
    }
    Deliver(link, std::move(response));
}

void Engine::OpenChannelTo(Link& link, BYTE number) {
    auto refuse = [&] { Deliver(link, EstablishmentAnswer(number, FALSE)); };
    if (!ValidChannel(number) || link.channels.count(number)) return refuse();
    Endpoint to = link.endpoint;
    if (link.kind == LinkKind::kHandheld) {
        std::optional<PeerEntry> entry = rendezvous_.Find(link.peer);
        auto port = entry ? entry->channels.find(number) : std::map<BYTE, uint16_t>::iterator{};
        if (!entry || port == entry->channels.end()) return refuse();  // nobody listens on that channel
        to = Endpoint{0x7F000001, port->second};
    } else if (link.kind == LinkKind::kExposed) {
        return refuse();  // a plain client offers no channels
    }
    Fd fd = StartConnect(to);
    if (!fd.Valid()) return refuse();
    uint16_t sourcePort = LocalPort(fd.Get());
    Channel& channel = link.channels[number];
    channel.number = number;
    channel.state = ChannelState::kAwaitingAnswer;
    channel.connecting = true;
    channel.data.fd = std::move(fd);
    if (link.kind == LinkKind::kHandheld)
        link.control.Queue(EncodeFrame(FrameType::kOpenChannel, EncodeOpenChannel({number, sourcePort})));
}

void Engine::OnControlReadable(Link& link) {
    uint32_t id = link.id;
    uint8_t buffer[8192];
    for (int turns = 0; turns < 16; ++turns) {
        ssize_t n = ::recv(link.control.fd.Get(), buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            // The far handheld stopped or its socket dropped. After its
            // close, the end of the stream is expected.
            if (link.closeHeard) {
                link.control.fd.Reset();
                return;
            }
            return LinkLost(id);
        }
        if (!link.reader.Feed(buffer, static_cast<size_t>(n))) return LinkLost(id);
        Frame frame;
        while (link.reader.Next(&frame)) {
            if (!OnControlFrame(link, frame)) return;
        }
        if (link.reader.Failed()) return LinkLost(id);
    }
}

bool Engine::OnControlFrame(Link& link, const Frame& frame) {
    uint32_t id = link.id;
    if (frame.type == FrameType::kPrimitive) {
        std::unique_ptr<CRfcCommand> primitive = DecodePrimitive(frame.body);
        if (!primitive) {
            LinkLost(id);
            return false;
        }
        return OnPeerPrimitive(link, std::move(primitive));
    }
    OpenChannel open;
    if (frame.type == FrameType::kOpenChannel && DecodeOpenChannel(frame.body, &open)) {
        OnOpenChannel(link, open);
        return FindLink(id) != nullptr;
    }
    LinkLost(id);
    return false;
}

bool Engine::OnPeerPrimitive(Link& link, std::unique_ptr<CRfcCommand> primitive) {
    uint32_t id = link.id;
    if (link.closeHeard) return true;  // nothing counts after the far side's close
    DWORD service = primitive->GetServiceType();
    BYTE number = primitive->HasField(RFC_FIELD_CHANNEL) ? primitive->GetChannel() : 0;
    if (primitive->HasField(RFC_FIELD_CHANNEL) && !ValidChannel(number)) return true;
    auto channel = link.channels.find(number);
    bool known = number != 0 && channel != link.channels.end();

    switch (service) {
        case RFC_SERVICE_ESTABLISHMENT:  // the answer to this side's OpenChannel
            if (!known || channel->second.state != ChannelState::kAwaitingAnswer) return true;
            if (primitive->GetAccept()) {
                channel->second.state = ChannelState::kOpen;
                channel->second.connecting = false;
            } else {
                link.channels.erase(channel);
            }
            break;
        case RFC_SERVICE_RELEASE:
            if (!known) return true;  // released here already
            channel->second.releaseHeard = true;
            // Its data may still be on the way: the release is told after the last byte.
            if (channel->second.state == ChannelState::kOpen && !channel->second.eof) return true;
            link.channels.erase(channel);
            break;
        case RFC_SERVICE_CLOSE:
            link.closeHeard = true;
            link.closeHeardAt = Clock::now();
            for (auto it = link.channels.begin(); it != link.channels.end();)
                it =
                    it->second.state != ChannelState::kOpen || it->second.eof ? link.channels.erase(it) : std::next(it);
            pendingOpens_.erase(std::remove_if(pendingOpens_.begin(), pendingOpens_.end(),
                                               [id](const PendingOpen& open) { return open.link == id; }),
                                pendingOpens_.end());
            return true;  // told once the open channels' data is in (Tidy)
        case RFC_SERVICE_PARAMETER_NEGOTIATION:
            if (primitive->GetFrameSize() != 0) {
                WORD& size = link.frameSizes[number];
                size = size == 0 ? primitive->GetFrameSize() : std::min(size, primitive->GetFrameSize());
            }
            break;
        case RFC_SERVICE_CONTROL_PARAMETER:
        case RFC_SERVICE_LINE_STATUS:
            if (!known) return true;  // about a channel this link does not carry
            break;
    }
    Deliver(link, std::move(primitive));
    return FindLink(id) != nullptr;
}

void Engine::OnOpenChannel(Link& link, const OpenChannel& open) {
    auto refuse = [&] {
        link.control.Queue(
            EncodeFrame(FrameType::kPrimitive, EncodePrimitive(*EstablishmentAnswer(open.channel, FALSE))));
    };
    if (link.channels.count(open.channel)) return refuse();
    for (auto it = unclaimed_.begin(); it != unclaimed_.end(); ++it) {
        if (it->second.channel == open.channel && it->second.port == open.sourcePort) {
            Fd fd = std::move(it->second.fd);
            unclaimed_.erase(it);
            return BindChannel(link, open.channel, std::move(fd));
        }
    }
    if (channelListeners_.count(open.channel) == 0) return refuse();
    pendingOpens_.push_back({link.id, open.channel, open.sourcePort, Clock::now() + kHandshakeTime});
}

void Engine::BindChannel(Link& link, BYTE number, Fd fd) {
    Channel& channel = link.channels[number];
    channel.number = number;
    channel.state = ChannelState::kAwaitingLocal;
    channel.data.fd = std::move(fd);
    Deliver(link, std::make_unique<CRfcEstablishmentRequest>(number));
}

void Engine::OnDataEvent(Link& link, BYTE number, short revents) {
    auto it = link.channels.find(number);
    if (it == link.channels.end()) return;
    Channel& channel = it->second;
    if (channel.connecting && (revents & (POLLOUT | POLLERR | POLLHUP))) {
        if (ConnectResult(channel.data.fd.Get()) != 0) {
            link.channels.erase(it);
            return Deliver(link, EstablishmentAnswer(number, FALSE));
        }
        channel.connecting = false;
        if (link.kind == LinkKind::kTcpPeer) {
            channel.state = ChannelState::kOpen;
            Deliver(link, EstablishmentAnswer(number, TRUE));
            // A plain peer has no RFCOMM to say it is ready; users such as
            // an OBEX client wait for that before their link counts as up.
            Deliver(link, ReadyPeerSignals(number));
            return;
        }
    }
    if (!channel.connecting && channel.data.Pending() && (revents & POLLOUT)) {
        if (!channel.data.Flush()) return OnDataEnd(link, channel, true);
    }
    if (revents & (POLLIN | POLLHUP | POLLERR)) ReadData(link, channel);
}

void Engine::ReadData(Link& link, Channel& channel) {
    if (channel.state != ChannelState::kOpen || channel.eof || channel.releasing) return;
    WORD frame = FrameSize(link, channel.number);
    uint8_t buffer[4096];
    size_t budget = kReadBudget;
    while (budget > 0) {
        ssize_t n = ::recv(channel.data.fd.Get(), buffer, std::min(sizeof(buffer), budget), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) return OnDataEnd(link, channel, n < 0);
        budget -= static_cast<size_t>(n);
        for (ssize_t at = 0; at < n; at += frame) {
            WORD piece = static_cast<WORD>(std::min<ssize_t>(frame, n - at));
            Deliver(link, std::make_unique<CRfcDataRequest>(channel.number, piece, buffer + at));
        }
    }
}

void Engine::OnDataEnd(Link& link, Channel& channel, bool failed) {
    BYTE number = channel.number;
    if (link.kind != LinkKind::kHandheld) {
        // A plain TCP peer has nothing but its connection: a reset is a lost
        // link; an orderly end releases the channel, and with the last
        // channel the link.
        if (failed) return LinkLost(link.id);
        link.channels.erase(number);
        Deliver(link, std::make_unique<CRfcReleaseRequest>(number));
        if (link.channels.empty() && FindLink(link.id)) {
            Deliver(link, std::make_unique<CRfcCloseRequest>());
            EndLink(link.id);
        }
        return;
    }
    channel.eof = true;
    channel.eofAt = Clock::now();
    channel.data.fd.Reset();
    if (channel.releaseHeard) {
        link.channels.erase(number);
        Deliver(link, std::make_unique<CRfcReleaseRequest>(number));
    } else if (link.closeHeard) {
        link.channels.erase(number);  // Tidy tells the close once all are in
    }
}

void Engine::Tidy(uint32_t id) {
    Link* link = FindLink(id);
    if (link == nullptr) return;
    for (auto it = link->channels.begin(); it != link->channels.end();) {
        Channel& channel = it->second;
        if (!channel.releasing || (channel.data.Pending() && channel.data.fd.Valid() && !channel.connecting)) {
            ++it;
            continue;
        }
        BYTE number = it->first;
        bool tell = it->second.released;
        it = link->channels.erase(it);  // closes its connection after the last byte
        if (link->kind == LinkKind::kHandheld && tell)
            link->control.Queue(EncodeFrame(FrameType::kPrimitive, EncodePrimitive(CRfcReleaseRequest(number))));
    }
    if (link->closing) {
        if (!link->channels.empty()) return;
        if (link->kind != LinkKind::kHandheld) return EndLink(id);
        if (!link->closeSent) {
            link->control.Queue(EncodeFrame(FrameType::kPrimitive, EncodePrimitive(CRfcCloseRequest())));
            link->closeSent = true;
            if (!link->control.Flush()) return EndLink(id);
        }
        if (!link->control.Pending()) EndLink(id);
        return;
    }
    if (link->closeHeard && link->channels.empty()) {
        std::shared_ptr<corvex::RfcLinkListener> listener = link->listener;
        EndLink(id);
        if (listener) listener->OnPrimitive(std::make_unique<CRfcCloseRequest>());
        return;
    }
    if (link->control.Pending() && !link->control.Flush()) LinkLost(id);
}

// ---- Accepting -------------------------------------------------------------------

void Engine::AcceptGreetings() {
    for (;;) {
        Fd fd = AcceptConnection(airListener_.Get());
        if (!fd.Valid()) return;
        if (sessions_.size() >= kMaxWaiting) continue;  // closed: too many half-made connections
        Session session;
        session.conn.fd = std::move(fd);
        session.deadline = Clock::now() + kHandshakeTime;
        sessions_.emplace(nextSession_++, std::move(session));
    }
}

void Engine::AcceptOnChannel(BYTE number) {
    auto listener = channelListeners_.find(number);
    if (listener == channelListeners_.end()) return;
    for (;;) {
        Fd fd = AcceptConnection(listener->second.Get());
        if (!fd.Valid()) return;
        uint16_t port = PeerPort(fd.Get());
        auto open = std::find_if(pendingOpens_.begin(), pendingOpens_.end(),
                                 [&](const PendingOpen& p) { return p.channel == number && p.port == port; });
        if (open != pendingOpens_.end()) {
            uint32_t linkId = open->link;
            pendingOpens_.erase(open);
            if (Link* link = FindLink(linkId)) {
                BindChannel(*link, number, std::move(fd));
                Tidy(linkId);
            }
            continue;
        }
        if (unclaimed_.size() >= kMaxWaiting) continue;  // closed: too many nobody has named
        Unclaimed waiting;
        waiting.channel = number;
        waiting.port = port;
        waiting.fd = std::move(fd);
        waiting.deadline = Clock::now() + kHandshakeTime;
        unclaimed_.emplace(nextSession_++, std::move(waiting));
    }
}

void Engine::AcceptExposed(uint16_t port) {
    auto listener = exposedListeners_.find(port);
    if (listener == exposedListeners_.end()) return;
    BYTE number = listener->second.first;
    for (;;) {
        Fd fd = AcceptConnection(listener->second.second.Get());
        if (!fd.Valid()) return;
        auto link = std::make_unique<Link>();
        link->id = NewLinkId();
        link->kind = LinkKind::kExposed;
        link->peer = TcpClientAddress(PeerPort(fd.Get()));
        link->listener = host_->AcceptRfcLink(link->peer, std::make_shared<LinkEnd>(weak_from_this(), link->id));
        if (!link->listener) continue;  // the stack is down: the client is turned away
        Channel& channel = link->channels[number];
        channel.number = number;
        channel.state = ChannelState::kAwaitingLocal;
        channel.data.fd = std::move(fd);
        link->frameSizes[number] = kTcpFrameSize;
        uint32_t id = link->id;
        Link& added = *link;
        links_[id] = std::move(link);
        // The plain client "asks" for the channel as an RFCOMM peer would.
        Deliver(added, std::make_unique<CRfcParameterNegotiationRequest>(number, kTcpFrameSize, FALSE, 0));
        if (Link* still = FindLink(id)) Deliver(*still, std::make_unique<CRfcEstablishmentRequest>(number));
        Tidy(id);
    }
}

void Engine::OnSessionEvent(uint32_t id, short revents) {
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    Session& session = it->second;
    if ((revents & POLLOUT) && !session.conn.Flush()) {
        sessions_.erase(it);
        return;
    }
    if (session.done) {
        if (!session.conn.Pending()) sessions_.erase(it);
        return;
    }
    if (!(revents & (POLLIN | POLLHUP | POLLERR))) return;
    uint8_t buffer[8192];
    ssize_t n = ::recv(session.conn.fd.Get(), buffer, sizeof(buffer), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0 || !session.reader.Feed(buffer, static_cast<size_t>(n))) {
        sessions_.erase(it);
        return;
    }
    Frame frame;
    while (session.reader.Next(&frame)) {
        if (!OnSessionFrame(id, session, frame)) return;
        if (session.done) break;
    }
    if (session.reader.Failed()) {
        sessions_.erase(id);
        return;
    }
    if (session.conn.Pending() && !session.conn.Flush()) {
        sessions_.erase(id);
        return;
    }
    if (session.done && !session.conn.Pending()) sessions_.erase(id);
}

bool Engine::OnSessionFrame(uint32_t id, Session& session, const Frame& frame) {
    auto finish = [&](FrameType type, const Bytes& body) {
        session.conn.Queue(EncodeFrame(type, body));
        session.done = true;
        session.pin.assign(session.pin.size(), '\0');
        return true;
    };
    switch (session.kind) {
        case SessionKind::kGreeting: {
            Hello hello;
            if (frame.type != FrameType::kHello || !DecodeHello(frame.body, &hello)) {
                sessions_.erase(id);
                return false;
            }
            session.from = hello.from;
            if (hello.purpose == Purpose::kLink) {
                BecomeLink(id, session);
                return false;  // the session is a link now
            }
            session.kind = hello.purpose == Purpose::kSdp ? SessionKind::kSdp : SessionKind::kPair;
            session.exchange.initiator = hello.from;
            session.exchange.responder = settings_.local.address;
            return true;
        }
        case SessionKind::kSdp: {
            std::unique_ptr<CSdpService> request;
            if (frame.type != FrameType::kSdpRequest || !(request = DecodeSdpRequest(frame.body))) {
                sessions_.erase(id);
                return false;
            }
            corvex::SdpAnswer answer;
            host_->AnswerSdp(*request, &answer);
            return finish(FrameType::kSdpAnswer, EncodeSdpAnswer(answer));
        }
        case SessionKind::kPair:
            if (frame.type == FrameType::kPairStart && !session.proofSent &&
                DecodePairStart(frame.body, &session.exchange.nonceI)) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (pin_) session.pin = *pin_;
                }
                if (session.pin.empty()) return finish(FrameType::kPairResult, EncodePairResult(PairStatus::kRefused));
                session.exchange.nonceR = RandomNonce();
                session.conn.Queue(EncodeFrame(
                    FrameType::kPairProof,
                    EncodePairProof(session.exchange.nonceR, PairProof('R', session.pin, session.exchange))));
                session.proofSent = true;
                return true;
            }
            Digest proof;
            if (frame.type == FrameType::kPairConfirm && session.proofSent && DecodePairConfirm(frame.body, &proof)) {
                if (!SameDigest(proof, PairProof('I', session.pin, session.exchange)))
                    return finish(FrameType::kPairResult, EncodePairResult(PairStatus::kMismatch));
                keys_->Save(session.from, DeriveLinkKey(session.pin, session.exchange));
                return finish(FrameType::kPairResult, EncodePairResult(PairStatus::kOk));
            }
            sessions_.erase(id);  // a mismatch reported by the initiator, or garbage
            return false;
    }
    return true;
}

void Engine::BecomeLink(uint32_t id, Session& session) {
    auto link = std::make_unique<Link>();
    link->id = NewLinkId();
    link->kind = LinkKind::kHandheld;
    link->peer = session.from;
    link->control = std::move(session.conn);
    link->reader = std::move(session.reader);  // frames that came with the hello
    sessions_.erase(id);
    link->listener = host_->AcceptRfcLink(link->peer, std::make_shared<LinkEnd>(weak_from_this(), link->id));
    if (!link->listener) return;  // the stack is down: the caller sees the link end
    uint32_t linkId = link->id;
    Link& added = *link;
    links_[linkId] = std::move(link);
    Frame frame;
    while (added.reader.Next(&frame)) {
        if (!OnControlFrame(added, frame)) return;
    }
    if (added.reader.Failed()) return LinkLost(linkId);
    Tidy(linkId);
}

}  // namespace host::air
