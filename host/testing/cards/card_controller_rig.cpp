// The controller rig over the host's card controller.
#include "host_testing/card_rig.h"

#include "cards/card_controller.h"

namespace host_testing {
namespace {

constexpr host::cards::HciType HostType(HciType type) { return static_cast<host::cards::HciType>(type); }

static_assert(HostType(HciType::kCommand) == host::cards::HciType::kCommand);
static_assert(HostType(HciType::kAcl) == host::cards::HciType::kAcl);
static_assert(HostType(HciType::kSco) == host::cards::HciType::kSco);
static_assert(HostType(HciType::kEvent) == host::cards::HciType::kEvent);

}  // namespace

CardController::CardController() : controller_(std::make_shared<host::cards::CardController>()) {}
CardController::~CardController() = default;

void CardController::Capture(HciType type, bool on) { controller_->Capture(HostType(type), on); }
std::optional<Bytes> CardController::TakeCaptured(HciType type, std::chrono::milliseconds timeout) {
    return controller_->TakeCaptured(HostType(type), timeout);
}
size_t CardController::CapturedCount(HciType type) const { return controller_->CapturedCount(HostType(type)); }
void CardController::SendToHost(HciType type, const Bytes& packet) { controller_->SendToHost(HostType(type), packet); }
uint64_t CardController::Received(HciType type) const { return controller_->Received(HostType(type)); }
std::vector<uint16_t> CardController::CommandLog() const { return controller_->CommandLog(); }

}  // namespace host_testing
