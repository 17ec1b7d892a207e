// The controller behind a card model: the card hands it the HCI packets that
// the host sent, and the controller hands the card its own packets for the
// host. Packets are bare HCI (no indicator byte); the type says what they are.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "cards/hooks/hci_packets.h"

namespace host::cards {

class HciEndpoint {
public:
    using ToHost = std::function<void(HciType, const Bytes&)>;
    virtual ~HciEndpoint() = default;
    // The card's way up; an empty function detaches the card. May be called
    // on any thread; the controller may call `to_host` on any thread.
    virtual void Attach(ToHost to_host) = 0;
    // A packet from the host, called without any card lock held.
    virtual void FromHost(HciType type, const Bytes& packet) = 0;
};

// The card's end of the way up: forwards to the card while it lives, so a
// controller never calls into a card that is gone.
template <typename Card>
class HostPort {
public:
    explicit HostPort(Card* card) : card_(card) {}
    void Deliver(HciType type, const Bytes& packet) {
        std::lock_guard<std::mutex> guard(lock_);
        if (card_) card_->ToHost(type, packet);
    }
    void Detach() {
        std::lock_guard<std::mutex> guard(lock_);
        card_ = nullptr;
    }

private:
    std::mutex lock_;
    Card* card_;
};

// Connects a card to its endpoint for the card's lifetime.
template <typename Card>
class EndpointLink {
public:
    EndpointLink(Card* card, std::shared_ptr<HciEndpoint> endpoint)
        : port_(std::make_shared<HostPort<Card>>(card)), endpoint_(std::move(endpoint)) {
        if (endpoint_) {
            auto port = port_;
            endpoint_->Attach([port](HciType type, const Bytes& packet) { port->Deliver(type, packet); });
        }
    }
    ~EndpointLink() {
        port_->Detach();
        if (endpoint_) endpoint_->Attach({});
    }
    EndpointLink(const EndpointLink&) = delete;
    EndpointLink& operator=(const EndpointLink&) = delete;

    void FromHost(HciType type, const Bytes& packet) const {
        if (endpoint_) endpoint_->FromHost(type, packet);
    }

private:
    std::shared_ptr<HostPort<Card>> port_;
    std::shared_ptr<HciEndpoint> endpoint_;
};

}  // namespace host::cards
