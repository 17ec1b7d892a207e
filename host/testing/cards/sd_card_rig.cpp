// The Type-A card rig over the host's card model on its SD bus.
#include "host_testing/sd_card_rig.h"

#include "cards/card_controller.h"
#include "cards/type_a_card.h"

namespace host_testing {

// Returns a configuration by value, which a caller can adjust before building a TypeACard from it.
TypeACardConfig TypeACardDefaults(bool acknowledge_mode, uint16_t max_block) {
    return host::cards::TypeACardDefaults(acknowledge_mode, max_block);
}

TypeACard::TypeACard(const TypeACardConfig& config, const CardController& controller)
    : card_(host::cards::TypeACard::Create(config, controller.controller_)) {}
TypeACard::~TypeACard() = default;

DWORD TypeACard::Insert() { return card_->Insert(); }
void TypeACard::Eject() { card_->Eject(); }

// The argument order differs from FailNext: here the status comes last, there it comes before the
// count. Both are integer types, so a mix-up would still compile.
void TypeACard::FailOperations(SdStep step, uint64_t first, uint64_t count, SD_API_STATUS status) {
    card_->FailOperations(step, first, count, status);
}
void TypeACard::FailNext(SdStep step, SD_API_STATUS status, uint64_t count) { card_->FailNext(step, status, count); }
void TypeACard::ClearFailures() { card_->ClearFailures(); }

// Takes the bytes by value and moves them on, so a caller that moves its packet in avoids a copy.
void TypeACard::QueueRaw(Bytes raw) { card_->QueueRaw(std::move(raw)); }
// Stays as set until the next call; the defaulted destructor does not turn it off.
void TypeACard::HoldInterrupts(bool held) { card_->HoldInterrupts(held); }
bool TypeACard::HostQueueIdle() const { return card_->HostQueueIdle(); }
// Asks the model separately from HostQueueIdle, so the two answers can come from different
// moments.
size_t TypeACard::HostQueueSize() const { return card_->HostQueueSize(); }

uint64_t TypeACard::OperationCount() const { return card_->OperationCount(); }
// A copy of the list as it stands now. A test that cares about one phase can call ClearOperations
// before it and read the list after it.
std::vector<SdOperation> TypeACard::Operations() const { return card_->Operations(); }
void TypeACard::ClearOperations() { card_->ClearOperations(); }
uint64_t TypeACard::InterruptCallbacks() const { return card_->InterruptCallbacks(); }
bool TypeACard::InterruptConnected() const { return card_->InterruptConnected(); }
bool TypeACard::ClientRegistered() const { return card_->ClientRegistered(); }
std::u16string TypeACard::ClientName() const { return card_->ClientName(); }
DWORD TypeACard::ClientFlags() const { return card_->ClientFlags(); }
std::vector<std::pair<SD_SET_FEATURE_TYPE, Bytes>> TypeACard::Features() const { return card_->Features(); }
SD_CARD_INTERFACE TypeACard::Interface() const { return card_->Interface(); }
// Function comes first, then address. Both are uint8_t, so the compiler does not notice when they
// are swapped.
uint8_t TypeACard::Register(uint8_t function, uint8_t address) const { return card_->Register(function, address); }
uint64_t TypeACard::DroppedCorruptPackets() const { return card_->DroppedCorruptPackets(); }
std::vector<std::string> TypeACard::ProtocolErrors() const { return card_->ProtocolErrors(); }
bool TypeACard::acknowledge_mode() const { return card_->acknowledge_mode(); }

// Takes a device handle and not a TypeACard, so it can still be called after the rig object is
// gone.
void ForgetSdCard(DWORD device_handle) { host::cards::ForgetSdCard(device_handle); }

}  // namespace host_testing
