/*
 * Stands between a card model and the radio model: each packet from the host is counted, then
 * captured, taken by a hook, or handled. Commands go to the HCI controller, whose events return
 * through the attached callback, while ACL and SCO packets go back unchanged. One mutex guards the
 * state, and hooks and callbacks run with it released.
 */
#include "cards/card_controller.h"

namespace host::cards {

CardController::CardController(radio::ControllerIdentity identity) : controller_(identity) {}

void CardController::Attach(ToHost to_host) {
    std::lock_guard<std::mutex> guard(lock_);
    to_host_ = std::move(to_host);
}

void CardController::SetHook(HciType type, Hook hook) {
    std::lock_guard<std::mutex> guard(lock_);
    hooks_[type] = std::move(hook);
}

void CardController::Capture(HciType type, bool on) {
    std::lock_guard<std::mutex> guard(lock_);
    capturing_[type] = on;
}

// Null after the timeout. Turning capture off leaves the queue alone, so packets kept before that
// can still be taken.
std::optional<Bytes> CardController::TakeCaptured(HciType type, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(lock_);
    if (!captured_changed_.wait_for(lock, timeout, [&] { return !captured_[type].empty(); })) return std::nullopt;
    Bytes packet = std::move(captured_[type].front());
    captured_[type].pop_front();
    return packet;
}

size_t CardController::CapturedCount(HciType type) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = captured_.find(type);
    return it == captured_.end() ? 0 : it->second.size();
}

uint64_t CardController::Received(HciType type) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = received_.find(type);
    return it == received_.end() ? 0 : it->second;
}

std::vector<uint16_t> CardController::CommandLog() const {
    std::lock_guard<std::mutex> guard(lock_);
    return command_log_;
}

void CardController::SendToHost(HciType type, const Bytes& packet) {
    // Copied out so that the callback runs unlocked: one that led back into FromHost would
    // deadlock on this non-recursive mutex.
    ToHost to_host;
    {
        std::lock_guard<std::mutex> guard(lock_);
        to_host = to_host_;
    }
    if (to_host) to_host(type, packet);
}

void CardController::FromHost(HciType type, const Bytes& packet) {
    Hook hook;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++received_[type];
        // The opcode is little-endian: bytes 03 0C are logged as 0x0C03.
        if (type == HciType::kCommand && packet.size() >= 2)
            command_log_.push_back(static_cast<uint16_t>(packet[0] | (packet[1] << 8)));
        if (capturing_[type]) {
            captured_[type].push_back(packet);
            captured_changed_.notify_all();
            return;
        }
        hook = hooks_[type];
    }
    if (hook && hook(packet)) return;
    switch (type) {
        case HciType::kCommand: {
            std::vector<Bytes> events;
            {
                // The controller needs the lock, but SendToHost takes it too, so events are
                // collected here and sent after the release.
                std::lock_guard<std::mutex> guard(lock_);
                events = controller_.OnCommand(packet);
            }
            for (const Bytes& e : events) SendToHost(HciType::kEvent, e);
            break;
        }
        case HciType::kAcl:
        case HciType::kSco:
            SendToHost(type, packet);
            break;
        case HciType::kEvent:
            break;  // never from a host
    }
}

}  // namespace host::cards
