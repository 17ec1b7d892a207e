// The Type-A card rig over the host's card model on its SD bus.
#include "host_testing/sd_card_rig.h"

#include "cards/card_controller.h"
#include "cards/type_a_card.h"

namespace host_testing {
namespace {

// The settings are the same fields on both sides; copies either way.
template <typename To, typename From>
To CopyConfig(const From& from) {
    To to;
    to.function = from.function;
    to.interface_code = from.interface_code;
    to.capability = from.capability;
    to.bus_width = from.bus_width;
    to.clock = from.clock;
    to.tuples = from.tuples;
    to.handshake_busy_reads = from.handshake_busy_reads;
    return to;
}

// The steps are the same list on both sides.
constexpr host::cards::SdStep HostStep(SdStep step) { return static_cast<host::cards::SdStep>(step); }
constexpr SdStep StepOf(host::cards::SdStep step) { return static_cast<SdStep>(step); }
static_assert(HostStep(SdStep::kAny) == host::cards::SdStep::kAny);
static_assert(HostStep(SdStep::kRegisterClient) == host::cards::SdStep::kRegisterClient);
static_assert(HostStep(SdStep::kSetFeature) == host::cards::SdStep::kSetFeature);
static_assert(HostStep(SdStep::kInfoQuery) == host::cards::SdStep::kInfoQuery);
static_assert(HostStep(SdStep::kGetTuple) == host::cards::SdStep::kGetTuple);
static_assert(HostStep(SdStep::kRegisterRead) == host::cards::SdStep::kRegisterRead);
static_assert(HostStep(SdStep::kRegisterWrite) == host::cards::SdStep::kRegisterWrite);
static_assert(HostStep(SdStep::kCmd53Read) == host::cards::SdStep::kCmd53Read);
static_assert(HostStep(SdStep::kCmd53Write) == host::cards::SdStep::kCmd53Write);
static_assert(HostStep(SdStep::kConnectInterrupt) == host::cards::SdStep::kConnectInterrupt);

}  // namespace

TypeACardConfig TypeACardDefaults(bool acknowledge_mode, uint16_t max_block) {
    return CopyConfig<TypeACardConfig>(host::cards::TypeACardDefaults(acknowledge_mode, max_block));
}

TypeACard::TypeACard(const TypeACardConfig& config, const CardController& controller)
    : card_(host::cards::TypeACard::Create(CopyConfig<host::cards::TypeACardConfig>(config), controller.controller_)) {}
TypeACard::~TypeACard() = default;

DWORD TypeACard::Insert() { return card_->Insert(); }
void TypeACard::Eject() { card_->Eject(); }

void TypeACard::FailOperations(SdStep step, uint64_t first, uint64_t count, SD_API_STATUS status) {
    card_->FailOperations(HostStep(step), first, count, status);
}
void TypeACard::FailNext(SdStep step, SD_API_STATUS status, uint64_t count) {
    card_->FailNext(HostStep(step), status, count);
}
void TypeACard::ClearFailures() { card_->ClearFailures(); }

void TypeACard::QueueRaw(Bytes raw) { card_->QueueRaw(std::move(raw)); }
void TypeACard::HoldInterrupts(bool held) { card_->HoldInterrupts(held); }
bool TypeACard::HostQueueIdle() const { return card_->HostQueueIdle(); }
size_t TypeACard::HostQueueSize() const { return card_->HostQueueSize(); }

uint64_t TypeACard::OperationCount() const { return card_->OperationCount(); }
std::vector<SdOperation> TypeACard::Operations() const {
    std::vector<SdOperation> operations;
    for (const host::cards::SdOperation& op : card_->Operations())
        operations.push_back({StepOf(op.step), op.function, op.address, op.count, op.value, op.status});
    return operations;
}
void TypeACard::ClearOperations() { card_->ClearOperations(); }
uint64_t TypeACard::InterruptCallbacks() const { return card_->InterruptCallbacks(); }
bool TypeACard::InterruptConnected() const { return card_->InterruptConnected(); }
bool TypeACard::ClientRegistered() const { return card_->ClientRegistered(); }
std::u16string TypeACard::ClientName() const { return card_->ClientName(); }
DWORD TypeACard::ClientFlags() const { return card_->ClientFlags(); }
std::vector<std::pair<SD_SET_FEATURE_TYPE, Bytes>> TypeACard::Features() const { return card_->Features(); }
SD_CARD_INTERFACE TypeACard::Interface() const { return card_->Interface(); }
uint8_t TypeACard::Register(uint8_t function, uint8_t address) const { return card_->Register(function, address); }
uint64_t TypeACard::DroppedCorruptPackets() const { return card_->DroppedCorruptPackets(); }
std::vector<std::string> TypeACard::ProtocolErrors() const { return card_->ProtocolErrors(); }
bool TypeACard::acknowledge_mode() const { return card_->acknowledge_mode(); }

void ForgetSdCard(DWORD device_handle) { host::cards::ForgetSdCard(device_handle); }

}  // namespace host_testing
