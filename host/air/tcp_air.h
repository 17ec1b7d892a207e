// The air between handhelds: corvex::Air over loopback TCP.
//
// - Discovery, names and reachability come from the rendezvous (one entry
//   per running handheld).
// - Each handheld listens on one air port for links, SDP queries and pairing.
// - An RFCOMM link to another handheld is one control connection carrying
//   the link's primitives as frames (wire.h). Each channel on it is a TCP
//   connection of its own to the port where the far handheld's server
//   channel listens; its bytes are exactly the channel's payload. The
//   OpenChannel frame names the channel connection by its source port.
// - A device listed in TcpPeers is a plain TCP endpoint: its channels are
//   connections to that endpoint, and the air answers the link's control
//   primitives itself. A server channel listed in Expose also accepts plain
//   TCP clients on a fixed port (or one the system picks, reported by
//   ExposedPorts), so standard OBEX-over-TCP tools reach it.
// - Link loss: the control connection (or a plain peer's connection) ending
//   without a close reaches the stack as OnLinkLost.
//
// All socket work runs on one air thread. Deliveries to the stack's
// listeners run there too, with no air lock held, so the stack may call back
// into the air from inside them.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "air/pairing.h"
#include "air/rendezvous.h"
#include "air/settings.h"
#include "corvex_air.h"

namespace host::air {

class Engine;

class TcpAir final : public corvex::Air {
public:
    // Listens on the air port and the exposed ports and publishes this
    // handheld in the rendezvous. Null, with the reason, when it cannot.
    static std::unique_ptr<TcpAir> Start(corvex::AirHost* host, const AirSettings& settings,
                                         std::shared_ptr<KeyStore> keys, std::string* error);
    // Withdraws from the rendezvous and ends every link without telling the stack.
    ~TcpAir() override;
    // The same, for a process about to end while its stack lives on.
    void Stop();

    // ---- corvex::Air
    std::vector<corvex::AirDevice> Discover() override;
    bool RemoteName(const CBdAddress& address, std::u16string* name) override;
    bool Reachable(const CBdAddress& address) override;
    void QuerySdp(const CBdAddress& address, const CSdpService& request, corvex::SdpAnswer* answer) override;
    std::shared_ptr<corvex::RfcLinkEnd> OpenRfcLink(const CBdAddress& address,
                                                    std::shared_ptr<corvex::RfcLinkListener> listener) override;

    // The RFCOMM server channels the stack has registered: each gets a TCP
    // port, published before this returns; channels no longer listed close.
    void SetServerChannels(const std::set<BYTE>& channels) override;
    // Inquiry scan off: others' inquiries no longer list this handheld; page
    // scan off: others can no longer open links, ask SDP or pair with it.
    void SetScanEnable(BYTE scan) override;

    // ---- Bonding.
    // Pairs with a device that was given the same PIN; stores the link key.
    PairStatus Pair(const CBdAddress& peer, const std::string& pin);
    // The PIN this handheld answers pairing requests with; without one, the
    // PIN the asker gets from the user (on a thread of the air's own, within
    // kPinPromptTime); without either, it refuses.
    void SetPairingPin(std::optional<std::string> pin);
    void SetPinAsker(PinAsker asker);
    bool Bonded(const CBdAddress& peer);
    void Unpair(const CBdAddress& peer);

    // ---- What it is.
    const corvex::AirDevice& Local() const;
    uint16_t AirPort() const;
    std::map<BYTE, uint16_t> ChannelPorts() const;  // registered server channels
    std::map<BYTE, uint16_t> ExposedPorts() const;  // exposed channels actually listening, on these ports
    const Rendezvous& TheRendezvous() const;

private:
    explicit TcpAir(std::shared_ptr<Engine> engine);
    // The entry of a handheld that lets others reach it (page scan on).
    std::optional<PeerEntry> Connectable(const CBdAddress& address) const;
    std::shared_ptr<Engine> engine_;
};

// The air of this process's stack, for tools that drive it (null: none).
TcpAir* CurrentAir();
void SetCurrentAir(TcpAir* air);

}  // namespace host::air
