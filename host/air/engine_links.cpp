// The engine's links: RFCOMM primitives over a control connection and a data connection per channel.
#include "air/engine.h"

#include <algorithm>

#include "air/engine_parts.h"

namespace host::air {

using namespace engine_parts;

// ---- Links -----------------------------------------------------------------------

Link* Engine::FindLink(uint32_t id) {
    // The pointer is good until the link is erased, so code that may have ended a link looks it up
    // again by id instead of keeping the pointer.
    auto it = links_.find(id);
    return it == links_.end() ? nullptr : it->second.get();
}

// links_ owns the link from here on; an entry already stored under the same id is replaced and its
// Link destroyed.
void Engine::AddLink(std::unique_ptr<Link> link) {
    if (!link) return;
    uint32_t id = link->id;
    links_[id] = std::move(link);
}

// A stored 0 counts as nothing agreed yet. ReadData steps through its buffer by this value, so a 0
// handed back would keep its loop from advancing.
WORD Engine::FrameSize(const Link& link, BYTE channel) const {
    auto it = link.frameSizes.find(channel);
    return it != link.frameSizes.end() && it->second != 0 ? it->second : kDefaultFrameSize;
}

// The local copy of the shared pointer keeps the listener alive during the call, whatever happens
// to the link meanwhile. After a kDrop command has reset the listener, primitives end here unseen.
void Engine::Deliver(Link& link, std::unique_ptr<CRfcCommand> primitive) {
    std::shared_ptr<corvex::RfcLinkListener> listener = link.listener;
    if (listener && primitive) listener->OnPrimitive(std::move(primitive));
}

// Destroys the Link, so references to it are dead afterwards. The listener is told nothing here:
// callers deliver their last word first, or keep a copy of the listener as LinkLost does.
void Engine::EndLink(uint32_t id) {
    links_.erase(id);
    pendingOpens_.erase(std::remove_if(pendingOpens_.begin(), pendingOpens_.end(),
                                       [id](const PendingOpen& open) { return open.link == id; }),
                        pendingOpens_.end());
}

// The listener is copied out because the Link holding it is destroyed before the call. A link this
// side was already closing ends without OnLinkLost, and an id that is already gone is ignored.
void Engine::LinkLost(uint32_t id) {
    Link* link = FindLink(id);
    if (link == nullptr) return;
    std::shared_ptr<corvex::RfcLinkListener> listener = link->listener;
    bool tell = !link->closing;
    EndLink(id);
    if (listener && tell) listener->OnLinkLost();
}

// Takes one primitive from the stack. Release and close only set marks here; Tidy, which
// RunCommands calls straight afterwards, does the erasing and tells the far side.
void Engine::OnSend(Link& link, std::unique_ptr<CRfcCommand> primitive) {
    DWORD service = primitive->GetServiceType();
    DWORD kind = primitive->GetPrimitive();
    if (link.closing) return;  // nothing is sent after a close
    // 0 stands for "no channel", which is why known also requires a nonzero number.
    BYTE number = primitive->HasField(RFC_FIELD_CHANNEL) ? primitive->GetChannel() : 0;
    auto channel = link.channels.find(number);
    bool known = number != 0 && channel != link.channels.end();

    if (service == RFC_SERVICE_DATA && kind == RFC_PRIMITIVE_REQUEST) {
        if (!known || channel->second.releasing) return;
        auto* data = static_cast<CRfcData*>(primitive.get());
        // The limit is 16,777,216 bytes: with 16,777,000 in out, a primitive of 216 bytes still
        // fits and one of 217 ends the link.
        if (channel->second.data.out.size() + data->GetLength() > kMaxQueuedOut) {
            // The far side stopped reading: rather than drop data, the link goes.
            LinkLost(link.id);
            return;
        }
        // A channel that is still connecting may queue too; OnDataEvent flushes once connecting is
        // cleared.
        channel->second.data.Queue(Bytes(data->GetData(), data->GetData() + data->GetLength()));
        return;
    }
    if (service == RFC_SERVICE_ESTABLISHMENT && kind == RFC_PRIMITIVE_REQUEST) {
        OpenChannelTo(link, number);
        return;
    }
    if (service == RFC_SERVICE_RELEASE && kind == RFC_PRIMITIVE_REQUEST) {
        // releasing stops further sends and reads, while released records that the stack asked for
        // this very channel. A close sets just releasing, so Tidy then drops the channels without
        // a release frame for each.
        if (known) channel->second.releasing = channel->second.released = true;
        return;
    }
    if (service == RFC_SERVICE_CLOSE && kind == RFC_PRIMITIVE_REQUEST) {
        link.closing = true;
        for (auto& [n, c] : link.channels) c.releasing = true;
        return;
    }
    // There is no return in this block: the negotiation still has to be forwarded or answered
    // below. The entry keeps the smallest nonzero size seen, so 1000 followed by 500 gives 500,
    // and a later 800 leaves it at 500.
    if (service == RFC_SERVICE_PARAMETER_NEGOTIATION && ValidChannel(number) && primitive->GetFrameSize() != 0) {
        WORD& size = link.frameSizes[number];
        size = size == 0 ? primitive->GetFrameSize() : std::min(size, primitive->GetFrameSize());
    }
    if (service == RFC_SERVICE_ESTABLISHMENT && kind == RFC_PRIMITIVE_RESPONSE) {
        // Only a channel that BindChannel left waiting takes an answer; a second or late one is
        // dropped and does not reach the far side.
        if (!known || channel->second.state != ChannelState::kAwaitingLocal) return;
        if (primitive->GetAccept()) {
            channel->second.state = ChannelState::kOpen;
        } else {
            // The descriptor is moved out first, since the erase destroys the channel that owns
            // it.
            if (link.kind == LinkKind::kExposed) TurnAway(std::move(channel->second.data.fd));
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
    // What TravelsOnControl rejects is dropped without an answer to the stack.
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
        if (Link* still = FindLink(link.id)) TurnAwayWaiting(*still);
        EndLink(link.id);
    }
}

// Plays the peer's part on a link without a control connection: the request's fields are copied
// into an accepting response, which goes back to the link's own listener. Services outside
// kAnsweredLocally get no answer.
void Engine::AnswerLocally(Link& link, const CRfcCommand& request) {
    DWORD service = request.GetServiceType();
    if (std::find(std::begin(kAnsweredLocally), std::end(kAnsweredLocally), service) == std::end(kAnsweredLocally))
        return;
    std::unique_ptr<CRfcCommand> response = Response(service, request, TRUE);
    if (!response) return;
    if (service == RFC_SERVICE_PARAMETER_NEGOTIATION) {
        // A request of 0 or of more than kTcpFrameSize is answered with kTcpFrameSize, a smaller
        // one with its own size. The same value is stored for the channel, so ReadData cuts the
        // stream to the size the response named.
        WORD size = request.GetFrameSize() == 0 ? kTcpFrameSize : std::min(request.GetFrameSize(), kTcpFrameSize);
        response->SetFrameSize(size);
        if (ValidChannel(request.GetChannel())) link.frameSizes[request.GetChannel()] = size;
    }
    Deliver(link, std::move(response));
}

// Starts the data connection for a channel the stack wants. Each refusal goes to the stack as a
// negative establishment answer and is made before the channel is added, so it leaves nothing to
// undo. A number already in use on the link is refused as well.
void Engine::OpenChannelTo(Link& link, BYTE number) {
    auto refuse = [&] { Deliver(link, EstablishmentAnswer(number, FALSE)); };
    if (!ValidChannel(number) || link.channels.count(number)) return refuse();
    Endpoint to = link.endpoint;
    if (link.kind == LinkKind::kHandheld) {
        std::optional<PeerEntry> entry = rendezvous_.Find(link.peer);
        // The empty iterator merely fills the case without an entry; the next test checks entry
        // first and so does not compare it.
        auto port = entry ? entry->channels.find(number) : std::map<BYTE, uint16_t>::iterator{};
        if (!entry || port == entry->channels.end()) return refuse();  // nobody listens on that channel
        to = Endpoint{0x7F000001, port->second};
    } else if (link.kind == LinkKind::kExposed) {
        return refuse();  // a plain client offers no channels
    }
    Fd fd = StartConnect(to);
    if (!fd.Valid()) return refuse();
    // The far side sees this port as the source of the data connection and uses it in
    // OnOpenChannel to pair that connection with the frame queued below.
    uint16_t sourcePort = LocalPort(fd.Get());
    Channel& channel = link.channels[number];
    channel.number = number;
    // On a handheld link this state lasts until the establishment response arrives on the control
    // connection. A plain TCP peer sends none, so OnDataEvent opens the channel as soon as the
    // connect succeeds.
    channel.state = ChannelState::kAwaitingAnswer;
    channel.connecting = true;
    channel.data.fd = std::move(fd);
    if (link.kind == LinkKind::kHandheld)
        link.control.Queue(EncodeFrame(FrameType::kOpenChannel, EncodeOpenChannel({number, sourcePort})));
}

// One call makes at most 16 reads of 8192 bytes, 131,072 in all, so that a busy link cannot hold
// up the loop; the rest is read on a later round.
void Engine::OnControlReadable(Link& link) {
    // Copied because handling a frame can destroy the link.
    uint32_t id = link.id;
    uint8_t buffer[8192];
    for (int turns = 0; turns < 16; ++turns) {
        long n = ReceiveNow(link.control.fd.Get(), buffer, sizeof(buffer));
        if (n == kWouldBlock) return;
        if (n <= 0) {
            // The far handheld stopped or its socket dropped. After its
            // close, the end of the stream is expected.
            if (link.closeHeard) {
                // Without a valid descriptor Run no longer polls the control connection, while the
                // link lives on until its open channels are read to the end.
                link.control.fd.Reset();
                return;
            }
            return LinkLost(id);
        }
        if (!link.reader.Feed(buffer, static_cast<size_t>(n))) return LinkLost(id);
        Frame frame;
        while (link.reader.Next(&frame)) {
            // false means the link is gone, so neither it nor its reader may be touched again.
            if (!OnControlFrame(link, frame)) return;
        }
        // Next returns false both when more bytes are needed and when the stream is broken; Failed
        // tells the two apart.
        if (link.reader.Failed()) return LinkLost(id);
    }
}

// Returns whether the link still exists. Primitives and OpenChannel are the two frame types
// accepted on a control connection; another type, or a body that does not decode, loses the link.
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

// Returns whether the link still exists, not whether the primitive was used: the early returns of
// true ignore it or put off telling the stack.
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
            // An answer counts just once and only for a channel this side asked for.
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
            // Open channels that have not reached their end stay to be read out. OnDataEnd erases
            // each at its end, and ExpireDeadlines clears the rest after kHandshakeTime.
            for (auto it = link.channels.begin(); it != link.channels.end();)
                it =
                    it->second.state != ChannelState::kOpen || it->second.eof ? link.channels.erase(it) : std::next(it);
            // Left in place, these would later make ExpireDeadlines queue refusals to a side that
            // has already closed.
            pendingOpens_.erase(std::remove_if(pendingOpens_.begin(), pendingOpens_.end(),
                                               [id](const PendingOpen& open) { return open.link == id; }),
                                pendingOpens_.end());
            return true;  // told once the open channels' data is in (Tidy)
        case RFC_SERVICE_PARAMETER_NEGOTIATION:
            if (primitive->GetFrameSize() != 0) {
                // OnSend lowers the same entry, so it settles at the smallest nonzero size that
                // either side named.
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

// The frame and the data connection it announces travel separately and may arrive in either order.
// A connection that came first waits in unclaimed_ and is matched by channel and source port;
// otherwise the open waits in pendingOpens_ until its deadline, when ExpireDeadlines refuses it.
void Engine::OnOpenChannel(Link& link, const OpenChannel& open) {
    auto refuse = [&] {
        link.control.Queue(
            EncodeFrame(FrameType::kPrimitive, EncodePrimitive(*EstablishmentAnswer(open.channel, FALSE))));
    };
    if (link.channels.count(open.channel)) return refuse();
    for (auto it = unclaimed_.begin(); it != unclaimed_.end(); ++it) {
        if (it->second.channel == open.channel && it->second.port == open.sourcePort) {
            // The descriptor is taken and the entry erased before binding; the iterator is dead
            // after that, hence the return from inside the loop.
            Fd fd = std::move(it->second.fd);
            unclaimed_.erase(it);
            return BindChannel(link, open.channel, std::move(fd));
        }
    }
    if (channelListeners_.count(open.channel) == 0) return refuse();
    pendingOpens_.push_back({link.id, open.channel, open.sourcePort, Clock::now() + kHandshakeTime});
}

// The channel must be in the map as kAwaitingLocal before the stack hears the request, since
// OnSend accepts the answer in that state alone. Until then nothing is read from the connection
// and early bytes wait in the socket.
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
    // A failed connect may show up as an error or a hang-up as well as writable, so ConnectResult
    // decides the outcome.
    if (channel.connecting && (revents & (kPollOut | kPollError | kPollHangUp))) {
        // A handheld's channel port is this user's alone (a plain peer's is whatever the settings name).
        if (ConnectResult(channel.data.fd.Get()) != 0 ||
            (link.kind == LinkKind::kHandheld && !PeerIsThisUser(channel.data.fd.Get()))) {
            link.channels.erase(it);
            return Deliver(link, EstablishmentAnswer(number, FALSE));
        }
        // A handheld channel goes on from here still in kAwaitingAnswer, so ReadData leaves it
        // alone until the far side accepts.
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
    if (!channel.connecting && channel.data.Pending() && (revents & kPollOut)) {
        if (!channel.data.Flush()) return OnDataEnd(link, channel, true);
    }
    // Hang-ups and errors are read too, because the read is what reports the end or the failure,
    // after any bytes still waiting.
    if (revents & (kPollIn | kPollHangUp | kPollError)) ReadData(link, channel);
}

void Engine::ReadData(Link& link, Channel& channel) {
    if (channel.state != ChannelState::kOpen || channel.eof || channel.releasing) return;
    WORD frame = FrameSize(link, channel.number);
    uint8_t buffer[4096];
    // Bounds what one channel may read per event so that the others get their turn.
    size_t budget = kReadBudget;
    while (budget > 0) {
        long n = ReceiveNow(channel.data.fd.Get(), buffer, std::min(sizeof(buffer), budget));
        if (n == kWouldBlock) return;
        if (n <= 0) return OnDataEnd(link, channel, n < 0);
        budget -= static_cast<size_t>(n);
        // With a frame size of 1000, a read of 2500 bytes is delivered as pieces of 1000, 1000 and
        // 500.
        for (long at = 0; at < n; at += frame) {
            WORD piece = static_cast<WORD>(std::min<long>(frame, n - at));
            Deliver(link, std::make_unique<CRfcDataRequest>(channel.number, piece, buffer + at));
        }
    }
}

// May destroy the channel and the link, so callers return at once. On a handheld link a reset and
// an orderly end count alike, because release and close are told on the control connection.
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
    // Without a release so far, the entry stays marked so that the later release finds a known
    // channel and reaches the stack. eofAt starts the wait after which ExpireDeadlines stands in
    // for a release that does not come.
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

// Carries out what the other methods have marked: drops released channels, completes a close from
// either side and flushes the control connection. It takes an id because the caller's link may
// already be gone.
void Engine::Tidy(uint32_t id) {
    Link* link = FindLink(id);
    if (link == nullptr) return;
    for (auto it = link->channels.begin(); it != link->channels.end();) {
        Channel& channel = it->second;
        // A releasing channel is kept only while unsent bytes remain on a valid, connected
        // descriptor.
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
        // The close goes out after the last channel is gone; closeSent keeps it to one frame while
        // repeated calls wait for the queue to empty.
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
        // The link is removed before the stack hears of the close, so the listener is copied out
        // first.
        std::shared_ptr<corvex::RfcLinkListener> listener = link->listener;
        EndLink(id);
        if (listener) listener->OnPrimitive(std::make_unique<CRfcCloseRequest>());
        return;
    }
    if (link->control.Pending() && !link->control.Flush()) LinkLost(id);
}

}  // namespace host::air
