// The controller rig over the host's card controller.
#include "host_testing/card_rig.h"

#include "cards/card_controller.h"

namespace host_testing {

// Held by shared pointer because CfCard and TypeACard pass this same controller to the card models
// they create.
CardController::CardController() : controller_(std::make_shared<host::cards::CardController>()) {}
CardController::~CardController() = default;

void CardController::Capture(HciType type, bool on) { controller_->Capture(type, on); }
// The optional tells "no packet" apart from a packet with no bytes.
std::optional<Bytes> CardController::TakeCaptured(HciType type, std::chrono::milliseconds timeout) {
    return controller_->TakeCaptured(type, timeout);
}
size_t CardController::CapturedCount(HciType type) const { return controller_->CapturedCount(type); }
// This goes towards the host, the opposite direction from the packets that Capture and
// TakeCaptured deal with.
void CardController::SendToHost(HciType type, const Bytes& packet) { controller_->SendToHost(type, packet); }
uint64_t CardController::Received(HciType type) const { return controller_->Received(type); }
std::vector<uint16_t> CardController::CommandLog() const { return controller_->CommandLog(); }

}  // namespace host_testing
