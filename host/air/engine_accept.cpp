// The engine accepting: sessions on the air port, channel listeners and exposed TCP ports.
#include "air/engine.h"

#include <algorithm>

#include "air/engine_parts.h"

namespace host::air {

using namespace engine_parts;

namespace {

// The responder's nonce: the requester proves the PIN over it first.
void SendChallenge(Session& session) {
    // Kept in the exchange because both proofs and the link key are worked out from it later.
    session.exchange.nonceR = RandomNonce();
    session.conn.Queue(EncodeFrame(FrameType::kPairChallenge, EncodeNonce(session.exchange.nonceR)));
    session.challenged = true;
}

// Queues the last frame of a session and marks it done; OnSessionEvent erases the session once the
// frame is out. The PIN is overwritten here, so a body that depends on it must be built before the
// call.
void Finish(Session& session, FrameType type, const Bytes& body) {
    session.conn.Queue(EncodeFrame(type, body));
    session.done = true;
    session.pin.assign(session.pin.size(), '\0');
}

}  // namespace

// ---- Accepting -------------------------------------------------------------------

void Engine::AcceptGreetings() {
    // Takes connections until none is waiting. Each continue lets fd go out of scope, which closes
    // it, so connections over the limit are turned away rather than left in the queue.
    for (;;) {
        Fd fd = AcceptConnection(airListener_.Get());
        if (!fd.Valid()) return;
        if (sessions_.size() >= kMaxWaiting) continue;  // closed: too many half-made connections
        if (!PeerIsThisUser(fd.Get())) continue;        // closed: only this user's handhelds meet here
        Session session;
        session.conn.fd = std::move(fd);
        session.deadline = Clock::now() + kHandshakeTime;
        // sessions_, unclaimed_ and turnedAway_ draw their ids from this one counter.
        sessions_.emplace(nextSession_++, std::move(session));
    }
}

// A channel's connection and the OpenChannel frame that names it use different sockets and can
// arrive in either order. If the frame came first, pendingOpens_ holds the channel and the far
// port, and the connection is bound at once; otherwise it waits in unclaimed_. With channel 3 and
// port 40112 pending, a connection from port 40112 on the listener of channel 3 goes to that link.
void Engine::AcceptOnChannel(BYTE number) {
    auto listener = channelListeners_.find(number);
    if (listener == channelListeners_.end()) return;
    for (;;) {
        Fd fd = AcceptConnection(listener->second.Get());
        if (!fd.Valid()) return;
        if (!PeerIsThisUser(fd.Get())) continue;  // closed: another user's process
        uint16_t port = PeerPort(fd.Get());
        auto open = std::find_if(pendingOpens_.begin(), pendingOpens_.end(),
                                 [&](const PendingOpen& p) { return p.channel == number && p.port == port; });
        if (open != pendingOpens_.end()) {
            // Copied first because the erase invalidates open. If the link has ended meanwhile,
            // the connection is closed at the end of this turn.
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

// Gives each plain TCP client a link of its own with a single channel. The socket is attached from
// the start, but the channel stays kAwaitingLocal because the stack has yet to answer the requests
// delivered below.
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
        // LinkEnd only queues commands by id, so whatever the stack sends from inside this call
        // waits until the air thread next runs its commands.
        link->listener = host_->AcceptRfcLink(link->peer, std::make_shared<LinkEnd>(weak_from_this(), link->id));
        if (!link->listener) {  // the stack is down: the client is turned away
            TurnAway(std::move(fd));
            continue;
        }
        Channel& channel = link->channels[number];
        channel.number = number;
        channel.state = ChannelState::kAwaitingLocal;
        channel.data.fd = std::move(fd);
        link->frameSizes[number] = kTcpFrameSize;
        uint32_t id = link->id;
        Link& added = *link;
        // The id and the reference are taken before this move empties link. The reference stays
        // good because the map holds the Link by pointer.
        links_[id] = std::move(link);
        // The plain client "asks" for the channel as an RFCOMM peer would.
        Deliver(added, std::make_unique<CRfcParameterNegotiationRequest>(number, kTcpFrameSize, FALSE, 0));
        // Delivering the first request can end the link, so it is looked up again by id instead of
        // through added.
        if (Link* still = FindLink(id)) Deliver(*still, std::make_unique<CRfcEstablishmentRequest>(number));
        Tidy(id);
    }
}

void Engine::TurnAway(Fd fd) {
    if (!fd.Valid() || turnedAway_.size() >= kMaxWaiting) return;  // closed at once
    TurnedAway away;
    away.conn.fd = std::move(fd);
    away.deadline = Clock::now() + kHandshakeTime;
    turnedAway_.emplace(nextSession_++, std::move(away));
}

// Moves the waiting sockets out of the link, so that their clients can still be answered after the
// link is gone. Channels in other states keep theirs.
void Engine::TurnAwayWaiting(Link& link) {
    if (link.kind != LinkKind::kExposed) return;
    for (auto& [number, channel] : link.channels)
        if (channel.state == ChannelState::kAwaitingLocal) TurnAway(std::move(channel.data.fd));
}

// Reads the client's first request and answers it busy; the connection
// closes once the answer is out, or at once when the client sent no OBEX
// request or went.
void Engine::OnTurnedAwayEvent(uint32_t id, short revents) {
    auto it = turnedAway_.find(id);
    if (it == turnedAway_.end()) return;
    TurnedAway& away = it->second;
    if ((revents & kPollOut) && !away.conn.Flush()) {
        turnedAway_.erase(it);
        return;
    }
    // After the answer no more input is read; the connection stays only for the unsent rest.
    if (away.reader.answered()) {
        if (!away.conn.Pending()) turnedAway_.erase(it);
        return;
    }
    if ((revents & (kPollIn | kPollHangUp | kPollError)) == 0) return;
    uint8_t buffer[4096];
    // One event reads at most 64 KiB, which is sixteen full buffers. A request that is still
    // incomplete continues on a later event, because the reader is kept with the connection.
    for (size_t budget = kReadBudget; budget > 0;) {
        long n = ReceiveNow(away.conn.fd.Get(), buffer, std::min(sizeof(buffer), budget));
        if (n == kWouldBlock) return;
        // The end of the stream and a socket error both count as giving up.
        BusyAnswer::Step step = n > 0 ? away.reader.Take(buffer, static_cast<size_t>(n)) : BusyAnswer::Step::kGiveUp;
        if (step == BusyAnswer::Step::kAnswer) away.conn.Queue(BusyAnswer::Answer());
        // Flush returns true when nothing is queued, so an incomplete request passes this test and
        // reading goes on.
        if (step == BusyAnswer::Step::kGiveUp || !away.conn.Flush() ||
            (step == BusyAnswer::Step::kAnswer && !away.conn.Pending())) {
            turnedAway_.erase(it);
            return;
        }
        if (step == BusyAnswer::Step::kAnswer) return;  // closed once the rest of the answer is out
        budget -= static_cast<size_t>(n);
    }
}

// Sends waiting output first, then does a single read of at most 8192 bytes and handles the frames
// it completed. A session that is done is no longer read and is erased once its output is empty.
void Engine::OnSessionEvent(uint32_t id, short revents) {
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    Session& session = it->second;
    if ((revents & kPollOut) && !session.conn.Flush()) {
        sessions_.erase(it);
        return;
    }
    if (session.done) {
        if (!session.conn.Pending()) sessions_.erase(it);
        return;
    }
    if (!(revents & (kPollIn | kPollHangUp | kPollError))) return;
    uint8_t buffer[8192];
    long n = ReceiveNow(session.conn.fd.Get(), buffer, sizeof(buffer));
    if (n == kWouldBlock) return;
    if (n <= 0 || !session.reader.Feed(buffer, static_cast<size_t>(n))) {
        sessions_.erase(it);
        return;
    }
    Frame frame;
    while (session.reader.Next(&frame)) {
        // False means the session has been erased, so neither session nor it may be used after
        // this.
        if (!OnSessionFrame(id, session, frame)) return;
        if (session.done) break;
    }
    if (session.reader.Failed()) {
        sessions_.erase(id);
        return;
    }
    // Tries to send the reply at once; what the socket does not take goes out on a later kPollOut.
    if (session.conn.Pending() && !session.conn.Flush()) {
        sessions_.erase(id);
        return;
    }
    if (session.done && !session.conn.Pending()) sessions_.erase(id);
}

// The first frame must be a hello, whose purpose settles what the session is for. An SDP session
// then gets one request and one answer. A pairing runs from kPairStart through kPairChallenge and
// kPairConfirm to kPairProof, or ends early with kPairResult.
bool Engine::OnSessionFrame(uint32_t id, Session& session, const Frame& frame) {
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
            Finish(session, FrameType::kSdpAnswer, EncodeSdpAnswer(answer));
            return true;
        }
        case SessionKind::kPair: {
            Digest proof;
            // The flags are tested before the decode because the decode writes nonceI. A second
            // start during the prompt or after the challenge must not change the nonce that the
            // proofs are built on.
            if (frame.type == FrameType::kPairStart && !session.challenged && !session.askingPin &&
                DecodeNonce(frame.body, &session.exchange.nonceI))
                return OnPairStart(id, session);
            if (frame.type == FrameType::kPairConfirm && session.challenged && DecodeProof(frame.body, &proof))
                return OnPairConfirm(session, proof);
            sessions_.erase(id);  // out of turn, or garbage
            return false;
        }
    }
    return true;
}

// Leads to a challenge, a prompt or a refusal. It returns true even for a refusal, because the
// session must live on until the result is sent. The guard is asked first, so a device it blocks
// does not bring up a prompt.
bool Engine::OnPairStart(uint32_t id, Session& session) {
    auto refuse = [&](PairStatus status) {
        Finish(session, FrameType::kPairResult, EncodePairResult(status));
        return true;
    };
    if (!pairingGuard_.Allows(session.from, Clock::now())) return refuse(PairStatus::kTooMany);
    PinAsker asker;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Both are copied under the lock since other threads set them. The asker then runs without
        // the lock, as it may wait a long time for the user.
        if (pin_) session.pin = *pin_;
        asker = asker_;
    }
    if (session.pin.empty()) {
        // The user gives the PIN, seeing who asks (which is also consent to
        // replace a bond with that device); the challenge follows the answer.
        if (asker && AskPin(id, session, std::move(asker))) return true;
        // Reached when there is no asker, or when another prompt is still open.
        return refuse(PairStatus::kRefused);
    }
    // A PIN given beforehand bonds new devices only: a kept bond is
    // replaced only with its owner's consent.
    if (keys_->Load(session.from)) return refuse(PairStatus::kAlreadyBonded);
    SendChallenge(session);
    return true;
}

// Compares the requester's proof with one computed here from the same PIN and exchange. On a match
// the key is saved before the answering proof is queued, so a requester that receives that proof
// is already bonded on this side.
bool Engine::OnPairConfirm(Session& session, const Digest& proof) {
    auto answer = [&](FrameType type, const Bytes& body) {
        Finish(session, type, body);
        return true;
    };
    // Checked again: many requests may have started before one failed.
    if (!pairingGuard_.Allows(session.from, Clock::now()))
        return answer(FrameType::kPairResult, EncodePairResult(PairStatus::kTooMany));
    if (!SameDigest(proof, PairProof('I', session.pin, session.exchange))) {
        pairingGuard_.Failed(session.from, Clock::now());
        return answer(FrameType::kPairResult, EncodePairResult(PairStatus::kMismatch));
    }
    pairingGuard_.Succeeded(session.from);
    std::optional<LinkKey> key = DeriveLinkKey(session.pin, session.exchange);
    if (!key) return answer(FrameType::kPairResult, EncodePairResult(PairStatus::kRefused));
    keys_->Save(session.from, *key);
    // The letter R marks this proof as the responder's, where the requester's carried I. It is
    // computed as an argument, before Finish overwrites the PIN.
    return answer(FrameType::kPairProof, EncodeProof(PairProof('R', session.pin, session.exchange)));
}

// Runs the asker on a thread of its own, so that the air thread keeps serving other connections
// while the user decides. When another prompt is open it returns false and leaves the session as
// it was.
bool Engine::AskPin(uint32_t id, Session& session, PinAsker asker) {
    if (prompting_) return false;            // one prompt at a time
    // prompting_ is cleared just before the old thread posts its answer, so this join waits for
    // little more than that Post.
    if (prompt_.joinable()) prompt_.join();  // the last asker has answered
    session.askingPin = true;
    session.deadline = Clock::now() + kPinPromptTime;
    // Set before the thread starts: set afterwards, it could overwrite the false of an asker that
    // answered at once, and later prompts would be refused.
    prompting_ = true;
    // The session can expire while the user is asked, so the thread takes its id and a copy of the
    // address, not a reference. The engine itself stays because Stop joins this thread.
    prompt_ = std::thread([this, id, from = session.from, asker = std::move(asker)] {
        Command command;
        command.kind = Command::Kind::kPinAnswer;
        command.session = id;
        command.pin = asker(from);
        prompting_ = false;
        Post(std::move(command));
    });
    return true;
}

void Engine::OnPinAnswer(uint32_t id, std::optional<std::string> pin) {
    auto it = sessions_.find(id);
    if (it == sessions_.end() || !it->second.askingPin) return;  // the device gave up waiting
    Session& session = it->second;
    session.askingPin = false;
    if (!pin || pin->empty()) {
        Finish(session, FrameType::kPairResult, EncodePairResult(PairStatus::kRefused));
    } else {
        session.pin = *pin;
        // The prompt's time ends here; the requester now has the usual 5 seconds to send its
        // proof.
        session.deadline = Clock::now() + kHandshakeTime;
        SendChallenge(session);
    }
    if (pin) pin->assign(pin->size(), '\0');
}

// Moves the socket and the reader into a new link, so that bytes behind the hello are not lost. If
// a hello and an OpenChannel arrive in one read, the hello is used up as a session frame and the
// OpenChannel is still in the reader for the loop below.
void Engine::BecomeLink(uint32_t id, Session& session) {
    auto link = std::make_unique<Link>();
    link->id = NewLinkId();
    link->kind = LinkKind::kHandheld;
    link->peer = session.from;
    link->control = std::move(session.conn);
    link->reader = std::move(session.reader);  // frames that came with the hello
    // What the link needs has been moved out by now; session is a dangling reference from here on.
    sessions_.erase(id);
    link->listener = host_->AcceptRfcLink(link->peer, std::make_shared<LinkEnd>(weak_from_this(), link->id));
    if (!link->listener) return;  // the stack is down: the caller sees the link end
    uint32_t linkId = link->id;
    Link& added = *link;
    links_[linkId] = std::move(link);
    Frame frame;
    while (added.reader.Next(&frame)) {
        // False means the link is gone, and added with it, so not even Tidy may follow.
        if (!OnControlFrame(added, frame)) return;
    }
    if (added.reader.Failed()) return LinkLost(linkId);
    Tidy(linkId);
}

}  // namespace host::air
