// The air thread of a TcpAir and the state it alone touches: listeners,
// links with their control and channel connections, and the short sessions
// that other handhelds open on the air port (links, SDP queries, pairing).
// Other threads reach it through a command queue and a wake-up descriptor.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "air/busy_answer.h"
#include "air/pairing.h"
#include "air/pairing_guard.h"
#include "air/rendezvous.h"
#include "air/settings.h"
#include "air/socket.h"
#include "air/wire.h"

namespace host::air {

using Clock = std::chrono::steady_clock;

// How long a half-made connection may wait for its other half (a hello, a
// matching OpenChannel, an end of data after a release or close).
constexpr auto kHandshakeTime = std::chrono::seconds(5);
constexpr int kConnectTimeoutMs = 2000;
constexpr int kExchangeTimeoutMs = 5000;
// The initiator's whole pairing, a PIN prompt on the far side included.
constexpr int kPairTimeoutMs = 35000;
// RFCOMM's default maximum frame size N1 (Bluetooth RFCOMM 5.5.3) until a
// parameter negotiation says otherwise.
constexpr WORD kDefaultFrameSize = 127;
// What the air offers plain TCP peers in a parameter negotiation.
constexpr WORD kTcpFrameSize = 1024;
// Bytes read from one channel per turn of the air thread, so one flooding
// peer cannot starve the others.
constexpr size_t kReadBudget = 64 * 1024;
// Half-made connections (no hello yet, or a channel connection nobody has
// named) kept at once; more are turned away until some finish or expire.
constexpr size_t kMaxWaiting = 64;

enum class LinkKind { kHandheld, kTcpPeer, kExposed };

// A socket and what waits to be written to it.
struct Conn {
    Fd fd;
    Bytes out;
    size_t outAt = 0;
    bool Pending() const { return outAt < out.size(); }
    void Queue(const Bytes& bytes);
    // Writes what the socket takes; false when the socket failed.
    bool Flush();
};

enum class ChannelState { kAwaitingAnswer, kAwaitingLocal, kOpen };

struct Channel {
    BYTE number = 0;
    ChannelState state = ChannelState::kAwaitingAnswer;
    Conn data;
    bool connecting = false;    // a TCP connect is still in progress
    bool eof = false;           // the far end closed its side
    bool releaseHeard = false;  // the far handheld released it
    bool releasing = false;     // this side released it (or closed the link): close once flushed
    bool released = false;      // this side's stack released it: the far side is told
    Clock::time_point eofAt{};
};

struct Link {
    uint32_t id = 0;
    LinkKind kind = LinkKind::kHandheld;
    CBdAddress peer;
    std::shared_ptr<corvex::RfcLinkListener> listener;
    Conn control;  // handheld links
    FrameReader reader;
    Endpoint endpoint;  // TCP peers
    std::map<BYTE, Channel> channels;
    std::map<BYTE, WORD> frameSizes;  // from parameter negotiations
    bool closing = false;             // this side closed: end once flushed
    bool closeSent = false;
    bool closeHeard = false;  // the far side closed: end once channels drained
    Clock::time_point closeHeardAt{};
};

enum class SessionKind { kGreeting, kSdp, kPair };

// A connection on the air port that is not (yet) a link.
struct Session {
    SessionKind kind = SessionKind::kGreeting;
    Conn conn;
    FrameReader reader;
    Clock::time_point deadline{};
    CBdAddress from;
    bool done = false;  // answered: close once flushed
    PairExchange exchange;
    std::string pin;
    bool askingPin = false;   // the user is being asked for the PIN
    bool challenged = false;  // the responder's nonce is sent: the requester's proof comes next
};

// A connection accepted on a server channel's port, waiting for the
// OpenChannel frame that names it.
struct Unclaimed {
    BYTE channel = 0;
    uint16_t port = 0;
    Fd fd;
    Clock::time_point deadline{};
};

// A plain TCP client whose link the handheld turned away: its first
// request is answered busy (BusyAnswer), then it is closed once it goes or
// its time runs out.
struct TurnedAway {
    Conn conn;
    BusyAnswer reader;
    Clock::time_point deadline{};
};

// An OpenChannel frame waiting for its connection.
struct PendingOpen {
    uint32_t link = 0;
    BYTE channel = 0;
    uint16_t port = 0;
    Clock::time_point deadline{};
};

struct Command {
    enum class Kind { kAddLink, kSend, kDrop, kChannels, kPinAnswer } kind = Kind::kSend;
    uint32_t link = 0;
    uint32_t session = 0;            // kPinAnswer
    std::optional<std::string> pin;  // kPinAnswer: nullopt when the user refused
    std::unique_ptr<CRfcCommand> primitive;
    std::unique_ptr<Link> newLink;
    std::vector<std::pair<BYTE, Fd>> addListeners;
    std::vector<BYTE> removeListeners;
};

class Engine : public std::enable_shared_from_this<Engine> {
public:
    Engine(corvex::AirHost* host, AirSettings settings, std::shared_ptr<KeyStore> keys);
    ~Engine();

    bool Start(std::string* error);
    void Stop();

    const AirSettings& Settings() const { return settings_; }
    const Rendezvous& TheRendezvous() const { return rendezvous_; }
    corvex::AirHost* Host() const { return host_; }
    KeyStore& Keys() { return *keys_; }
    uint16_t AirPort() const { return airPort_; }

    uint32_t NewLinkId() { return nextLink_++; }
    void Post(Command command);

    // Shared with callers' threads (under mutex_).
    void SetServerChannels(const std::set<BYTE>& channels);
    std::map<BYTE, uint16_t> ChannelPorts() const;
    std::map<BYTE, uint16_t> ExposedPorts() const;
    void SetPairingPin(std::optional<std::string> pin);
    // Without a PIN set, a device that asks to pair is answered with the PIN
    // this asks the user for (nullopt: refused); without either, it is
    // refused. Called on a thread of the engine's own, one request at a time
    // (another device asking meanwhile is refused); Stop waits for it, so it
    // must end within kPinPromptTime.
    void SetPinAsker(PinAsker asker);
    // Publishes whether others find and reach this handheld (kScan* bits).
    void SetScanEnable(BYTE scan);

private:
    void Run();
    void Publish();  // under mutex_
    void RunCommands();
    bool Quiet();  // nothing queued or unsent
    void Handle(const struct Watch& watch, short revents);
    void ExpireDeadlines();

    // Links.
    Link* FindLink(uint32_t id);
    void AddLink(std::unique_ptr<Link> link);
    void OnSend(Link& link, std::unique_ptr<CRfcCommand> primitive);
    void OpenChannelTo(Link& link, BYTE channel);
    void AnswerLocally(Link& link, const CRfcCommand& request);
    void OnControlReadable(Link& link);
    bool OnControlFrame(Link& link, const Frame& frame);  // false: the link is gone
    bool OnPeerPrimitive(Link& link, std::unique_ptr<CRfcCommand> primitive);
    void OnOpenChannel(Link& link, const OpenChannel& open);
    void OnDataEvent(Link& link, BYTE channel, short revents);
    void ReadData(Link& link, Channel& channel);
    void OnDataEnd(Link& link, Channel& channel, bool failed);
    void BindChannel(Link& link, BYTE channel, Fd fd);
    void Tidy(uint32_t id);
    void Deliver(Link& link, std::unique_ptr<CRfcCommand> primitive);
    void LinkLost(uint32_t id);
    void EndLink(uint32_t id);
    WORD FrameSize(const Link& link, BYTE channel) const;

    // The air port and the exposed ports.
    void AcceptGreetings();
    void AcceptOnChannel(BYTE channel);
    void AcceptExposed(uint16_t port);
    // A plain TCP client turned away is answered busy before it is closed;
    // TurnAwayWaiting does so for an exposed link's channel that never opened.
    void TurnAway(Fd fd);
    void TurnAwayWaiting(Link& link);
    void OnTurnedAwayEvent(uint32_t id, short revents);
    void OnSessionEvent(uint32_t id, short revents);
    bool OnSessionFrame(uint32_t id, Session& session, const Frame& frame);  // false: the session is gone
    void BecomeLink(uint32_t id, Session& session);
    bool OnPairStart(uint32_t id, Session& session);
    bool OnPairConfirm(Session& session, const Digest& proof);
    bool AskPin(uint32_t id, Session& session, PinAsker asker);
    void OnPinAnswer(uint32_t id, std::optional<std::string> pin);

    corvex::AirHost* host_;
    AirSettings settings_;
    std::shared_ptr<KeyStore> keys_;
    Rendezvous rendezvous_;
    std::atomic<uint32_t> nextLink_{1};

    // Caller-side state.
    mutable std::mutex mutex_;
    std::deque<Command> commands_;
    std::map<BYTE, uint16_t> channelPorts_;
    std::map<BYTE, uint16_t> exposedPorts_;
    std::optional<std::string> pin_;
    PinAsker asker_;
    BYTE scan_ = kScanBoth;
    Wakeup wake_;
    uint16_t airPort_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;

    // Air-thread state.
    Fd airListener_;
    std::map<BYTE, Fd> channelListeners_;
    std::map<uint16_t, std::pair<BYTE, Fd>> exposedListeners_;  // port -> channel, listener
    std::map<uint32_t, std::unique_ptr<Link>> links_;
    std::map<uint32_t, Session> sessions_;
    PairingGuard pairingGuard_;
    std::thread prompt_;  // the PIN asker's; joined by the air thread before the next and by Stop
    std::atomic<bool> prompting_{false};
    std::map<uint32_t, Unclaimed> unclaimed_;
    std::map<uint32_t, TurnedAway> turnedAway_;
    std::vector<PendingOpen> pendingOpens_;
    uint32_t nextSession_ = 1;
};

// The end of a link that the stack holds: everything goes through the queue.
class LinkEnd final : public corvex::RfcLinkEnd {
public:
    LinkEnd(std::weak_ptr<Engine> engine, uint32_t id) : engine_(std::move(engine)), id_(id) {}
    void Send(std::unique_ptr<CRfcCommand> primitive) override;
    void Drop() override;

private:
    std::weak_ptr<Engine> engine_;
    uint32_t id_;
};

// The address a plain TCP client on an exposed port appears under.
CBdAddress TcpClientAddress(uint16_t peerPort);

}  // namespace host::air
