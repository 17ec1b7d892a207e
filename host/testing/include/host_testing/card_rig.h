// The radio model's controller behind a simulated card (library
// `handheld_testing_cards`): it answers the host's HCI commands and loops ACL
// and SCO back, unless a test captures packets of a kind; it sends packets
// to the host as the radio would. The cards themselves are in
// sd_card_rig.h (a Type-A card on the SD bus) and pc_card_rig.h (a CF card
// in a socket of card services).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "hci_packets.h"

namespace host::cards {
class CardController;
}

namespace host_testing {

// Packets are the card models' own (hci_packets.h).
using host::cards::Bytes;
using host::cards::HciType;

class CardController {
public:
    CardController();
    ~CardController();
    CardController(const CardController&) = delete;
    CardController& operator=(const CardController&) = delete;

    // While capturing, packets of `type` from the host are kept for
    // TakeCaptured instead of being answered or looped back.
    void Capture(HciType type, bool on);
    // The oldest captured packet, waiting up to `timeout` (real time).
    std::optional<Bytes> TakeCaptured(HciType type, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    size_t CapturedCount(HciType type) const;

    // A packet for the host (bare HCI, no indicator byte), as if the radio sent it.
    void SendToHost(HciType type, const Bytes& packet);

    // Packets of `type` the host sent so far.
    uint64_t Received(HciType type) const;
    // The opcodes of the HCI commands received, in order.
    std::vector<uint16_t> CommandLog() const;

private:
    friend class TypeACard;
    friend class CfCard;
    std::shared_ptr<host::cards::CardController> controller_;
};

}  // namespace host_testing
