/*
 * Answers the stack's questions about other devices and starts links and pairings, while the
 * Engine it wraps owns the sockets, settings and keys. An address is resolved in a fixed order:
 * this handheld itself, then a configured plain TCP peer, then a rendezvous entry with page scan
 * on. SDP queries and pairing block the calling thread on an exchange of their own. A link is
 * prepared on the calling thread and then posted to the engine as a command. Bonds live in the
 * engine's key store, which Pair fills and Bonded and Unpair consult.
 */
#include "air/tcp_air.h"

#include "air/address_text.h"
#include "air/engine.h"
#include "air/exchange.h"
#include "air/service_record.h"
#include "corvex.h"
#include "sdp_database.h"

namespace host::air {
namespace {

// Does not own the air. It is atomic because tools may read it on one thread while another sets or
// clears it.
std::atomic<TcpAir*> g_current{nullptr};

// The clock offset is the low 15 bits of the address's LAP, so a device shows the same one in each
// search: LAP 0x789ABC gives 0x1ABC.
corvex::AirDevice FromEntry(const PeerEntry& entry) {
    corvex::AirDevice device;
    device.address = entry.address;
    device.name = entry.name;
    device.classOfDevice = entry.classOfDevice;
    device.clockOffset = static_cast<WORD>(entry.address.GetLap() & 0x7FFF);
    return device;
}

}  // namespace

TcpAir* CurrentAir() { return g_current.load(); }
void SetCurrentAir(TcpAir* air) { g_current.store(air); }

TcpAir::TcpAir(std::shared_ptr<Engine> engine) : engine_(std::move(engine)) {}

TcpAir::~TcpAir() {
    // Clears the global pointer only if it still names this air, so destroying an old air leaves a
    // newer one registered. The exchange overwrites its first argument when it fails, hence the
    // local copy of this.
    TcpAir* self = this;
    g_current.compare_exchange_strong(self, nullptr);
    engine_->Stop();
}

std::unique_ptr<TcpAir> TcpAir::Start(corvex::AirHost* host, const AirSettings& settings,
                                      std::shared_ptr<KeyStore> keys, std::string* error) {
    // Without a store the bonds live in memory only and end with the engine's store.
    if (!keys) keys = std::make_shared<MemoryKeyStore>();
    auto engine = std::make_shared<Engine>(host, settings, std::move(keys));
    if (!engine->Start(error)) return nullptr;
    return std::unique_ptr<TcpAir>(new TcpAir(std::move(engine)));
}

void TcpAir::Stop() { engine_->Stop(); }

const corvex::AirDevice& TcpAir::Local() const { return engine_->Settings().local; }
uint16_t TcpAir::AirPort() const { return engine_->AirPort(); }
std::map<BYTE, uint16_t> TcpAir::ChannelPorts() const { return engine_->ChannelPorts(); }
std::map<BYTE, uint16_t> TcpAir::ExposedPorts() const { return engine_->ExposedPorts(); }
const Rendezvous& TcpAir::TheRendezvous() const { return engine_->TheRendezvous(); }
void TcpAir::SetServerChannels(const std::set<BYTE>& channels) { engine_->SetServerChannels(channels); }
void TcpAir::SetPairingPin(std::optional<std::string> pin) { engine_->SetPairingPin(std::move(pin)); }

void TcpAir::SetPinAsker(PinAsker asker) { engine_->SetPinAsker(std::move(asker)); }
void TcpAir::SetScanEnable(BYTE scan) { engine_->SetScanEnable(scan); }

// Looks the address up afresh on each call. No entry and an entry with page scan off look the same
// to callers.
std::optional<PeerEntry> TcpAir::Connectable(const CBdAddress& address) const {
    std::optional<PeerEntry> entry = engine_->TheRendezvous().Find(address);
    if (entry && (entry->scan & kScanPage) == 0) return std::nullopt;
    return entry;
}

// Lists handhelds with inquiry scan on, then each configured TCP peer, whether or not anything
// listens at its endpoint.
std::vector<corvex::AirDevice> TcpAir::Discover() {
    std::vector<corvex::AirDevice> found;
    for (const PeerEntry& entry : engine_->TheRendezvous().List())
        if (entry.address != Local().address && (entry.scan & kScanInquiry) != 0) found.push_back(FromEntry(entry));
    for (const auto& [value, endpoint] : engine_->Settings().tcpPeers) {
        corvex::AirDevice device;
        // Undoes AddressValue: LAP in bits 0-23, UAP in 24-31, NAP from 32 up. 00:0A:3B:12:34:56
        // is 0x000A3B123456, which splits into 0x123456, 0x3B and 0x000A.
        device.address = CBdAddress(static_cast<DWORD>(value & 0xFFFFFF), static_cast<BYTE>(value >> 24),
                                    static_cast<WORD>(value >> 32));
        // A plain endpoint cannot be asked for a name or class, so it shows its endpoint text and
        // this handheld's own class.
        device.name = FromUtf8(FormatEndpoint(endpoint));
        device.classOfDevice = Local().classOfDevice;
        found.push_back(device);
    }
    return found;
}

// On false, the caller's name is left untouched.
bool TcpAir::RemoteName(const CBdAddress& address, std::u16string* name) {
    if (address == Local().address) {
        *name = Local().name;
        return true;
    }
    auto peer = engine_->Settings().tcpPeers.find(AddressValue(address));
    if (peer != engine_->Settings().tcpPeers.end()) {
        *name = FromUtf8(FormatEndpoint(peer->second));
        return true;
    }
    std::optional<PeerEntry> entry = Connectable(address);
    if (!entry) return false;
    *name = entry->name;
    return true;
}

// Nothing is contacted here: a configured TCP peer counts as reachable even while its endpoint is
// down.
bool TcpAir::Reachable(const CBdAddress& address) {
    return address == Local().address || engine_->Settings().tcpPeers.count(AddressValue(address)) != 0 ||
           Connectable(address).has_value();
}

void TcpAir::QuerySdp(const CBdAddress& address, const CSdpService& request, corvex::SdpAnswer* answer) {
    *answer = corvex::SdpAnswer();
    if (address == Local().address) return engine_->Host()->AnswerSdp(request, answer);
    if (engine_->Settings().tcpPeers.count(AddressValue(address))) {
        // A plain peer's records are the services its settings name, if any.
        auto offered = engine_->Settings().tcpPeerServices.find(AddressValue(address));
        // The answer keeps its default state, with no services added.
        if (offered == engine_->Settings().tcpPeerServices.end()) return;
        corvex::SdpDatabase records;
        for (const auto& [serviceClass, channel] : offered->second)
            records.Add(RfcommServiceRecord(serviceClass, channel));
        return records.Answer(request, answer);
    }
    std::optional<PeerEntry> entry = Connectable(address);
    Exchange exchange;
    // 0x7F000001 is 127.0.0.1. The entry is tested first because the port is read from it. Failing
    // here reports a connect error; failing later reports a timeout.
    if (!entry || !exchange.Open({0x7F000001, entry->airPort}, Purpose::kSdp, Local().address, kExchangeTimeoutMs)) {
        answer->result = CORVEX_ERR_SDP_CONNECT;
        return;
    }
    Bytes body = EncodeSdpRequest(request);
    Frame frame;
    // An empty body means the request could not be encoded. A failed decode may leave a
    // half-filled answer, so it is reset before the error is set.
    if (body.empty() || !exchange.Send(FrameType::kSdpRequest, body) || !exchange.Receive(&frame) ||
        frame.type != FrameType::kSdpAnswer || !DecodeSdpAnswer(frame.body, answer)) {
        *answer = corvex::SdpAnswer();
        answer->result = CORVEX_ERR_SDP_TIMEOUT;
    }
}

// Returns null if a handheld cannot be reached. For a TCP peer nothing connects here, so a
// returned end does not prove that the endpoint listens.
std::shared_ptr<corvex::RfcLinkEnd> TcpAir::OpenRfcLink(const CBdAddress& address,
                                                        std::shared_ptr<corvex::RfcLinkListener> listener) {
    auto link = std::make_unique<Link>();
    link->id = engine_->NewLinkId();
    link->peer = address;
    link->listener = std::move(listener);
    auto peer = engine_->Settings().tcpPeers.find(AddressValue(address));
    if (peer != engine_->Settings().tcpPeers.end()) {
        link->kind = LinkKind::kTcpPeer;
        link->endpoint = peer->second;
    } else {
        std::optional<PeerEntry> entry = Connectable(address);
        if (!entry) return nullptr;
        Fd fd = ConnectWithin({0x7F000001, entry->airPort}, kConnectTimeoutMs);
        // It stopped without withdrawing (and another user's process may have its port).
        if (!fd.Valid() || !PeerIsThisUser(fd.Get())) return nullptr;
        link->kind = LinkKind::kHandheld;
        link->control.fd = std::move(fd);
        // Queued before the engine gets the link, so the hello precedes any other frame on the
        // control connection.
        link->control.Queue(EncodeFrame(FrameType::kHello, EncodeHello({Purpose::kLink, Local().address})));
    }
    // Built while the link is still owned here, since its id is read. After the move into the
    // command the link must not be touched.
    auto end = std::make_shared<LinkEnd>(engine_, link->id);
    Command command;
    command.kind = Command::Kind::kAddLink;
    command.newLink = std::move(link);
    engine_->Post(std::move(command));
    return end;
}

// Runs start, challenge, confirm and proof in turn over one exchange. The key is saved only after
// the far side's proof matches, so a mismatch leaves an existing bond as it was.
PairStatus TcpAir::Pair(const CBdAddress& peer, const std::string& pin) {
    std::optional<PeerEntry> entry = Connectable(peer);
    Exchange exchange;
    // The far handheld's user may be asked for the PIN first.
    if (!entry || !exchange.Open({0x7F000001, entry->airPort}, Purpose::kPair, Local().address, kPairTimeoutMs))
        return PairStatus::kUnreachable;
    PairExchange transcript;
    transcript.initiator = Local().address;
    transcript.responder = peer;
    transcript.nonceI = RandomNonce();
    Frame frame;
    // Stays kProtocol unless a result frame decodes, so a malformed result is reported as a
    // protocol error.
    PairStatus status = PairStatus::kProtocol;
    auto answered = [&] { return DecodePairResult(frame.body, &status) ? status : PairStatus::kProtocol; };
    if (!exchange.Send(FrameType::kPairStart, EncodeNonce(transcript.nonceI)) || !exchange.Receive(&frame))
        return PairStatus::kProtocol;
    // A result in place of the challenge ends the pairing early, and its status goes to the
    // caller.
    if (frame.type == FrameType::kPairResult) return answered();
    if (frame.type != FrameType::kPairChallenge || !DecodeNonce(frame.body, &transcript.nonceR))
        return PairStatus::kProtocol;
    // This side proves the PIN first; the other answers with its proof only if this one held.
    if (!exchange.Send(FrameType::kPairConfirm, EncodeProof(PairProof('I', pin, transcript))) ||
        !exchange.Receive(&frame))
        return PairStatus::kProtocol;
    if (frame.type == FrameType::kPairResult) return answered();
    Digest proof;
    if (frame.type != FrameType::kPairProof || !DecodeProof(frame.body, &proof)) return PairStatus::kProtocol;
    // The role letter, 'R' here and 'I' above, keeps the two proofs distinct, so this side's own
    // proof sent back does not match.
    if (!SameDigest(proof, PairProof('R', pin, transcript))) return PairStatus::kMismatch;
    // Derived from the PIN and the transcript, so the key itself is not sent in any frame here.
    std::optional<LinkKey> key = DeriveLinkKey(pin, transcript);
    if (!key) return PairStatus::kProtocol;
    // Asked for by this handheld's owner: a bond kept with the device is replaced.
    engine_->Keys().Save(peer, *key);
    return PairStatus::kOk;
}

// A bond is simply a stored key; the peer is not asked whether it still has its own.
bool TcpAir::Bonded(const CBdAddress& peer) { return engine_->Keys().Load(peer).has_value(); }

// Removes this side's key only and sends the peer nothing.
void TcpAir::Unpair(const CBdAddress& peer) { engine_->Keys().Forget(peer); }

}  // namespace host::air
