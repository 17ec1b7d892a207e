// The radio model's HCI controller behind a card model: it answers the
// host's commands as the radio on Uartlink's line does (radio::HciController)
// and loops ACL and SCO back. Tests can take packets of a kind instead (a
// hook, or capture) and inject packets for the host.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "cards/hci_endpoint.h"
#include "radio/hci_controller.h"

namespace host::cards {

class CardController : public HciEndpoint {
public:
    // Sees one packet from the host; true takes it (no answer, no loop-back).
    using Hook = std::function<bool(const Bytes& packet)>;

    explicit CardController(radio::ControllerIdentity identity = {});

    void Attach(ToHost to_host) override;
    void FromHost(HciType type, const Bytes& packet) override;

    void SetHook(HciType type, Hook hook);
    // While capturing, packets of `type` from the host are kept for
    // TakeCaptured instead of being answered or looped back.
    void Capture(HciType type, bool on);
    std::optional<Bytes> TakeCaptured(HciType type, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    size_t CapturedCount(HciType type) const;

    // A packet for the host, as if the radio sent it.
    void SendToHost(HciType type, const Bytes& packet);

    uint64_t Received(HciType type) const;
    std::vector<uint16_t> CommandLog() const;

private:
    mutable std::mutex lock_;
    std::condition_variable captured_changed_;
    ToHost to_host_;
    radio::HciController controller_;
    std::map<HciType, Hook> hooks_;
    std::map<HciType, bool> capturing_;
    std::map<HciType, std::deque<Bytes>> captured_;
    std::map<HciType, uint64_t> received_;
    std::vector<uint16_t> command_log_;
};

}  // namespace host::cards
