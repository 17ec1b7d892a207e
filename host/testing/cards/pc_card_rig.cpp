// The CF card and card services rig over the host's card services, its CF
// card model and its I/O windows.
#include "host_testing/pc_card_rig.h"

#include "cards/card_controller.h"
#include "cards/card_services.h"
#include "cards/cf_card.h"
#include "cards/io_window.h"

namespace host_testing {

// ---- The CF card --------------------------------------------------------------------

CfCard::CfCard(const CfCardConfig& config, const CardController& controller)
    : card_(host::cards::CfCard::Create(config, controller.controller_)) {}
CfCard::~CfCard() = default;

// The calls from here to the destructor's counterpart in the model add no locking or waiting of
// their own, so a test that needs an order between them and the driver's work has to wait for it,
// for example through LineIdle.
void CfCard::QueueLineBytes(const Bytes& bytes) { card_->QueueLineBytes(bytes); }
void CfCard::InjectOverrun(size_t extra) { card_->InjectOverrun(extra); }
void CfCard::InjectFramingError(uint8_t byte) { card_->InjectFramingError(byte); }
void CfCard::SetReadyIndications(bool on) { card_->SetReadyIndications(on); }
void CfCard::GiveReadyIndication() { card_->GiveReadyIndication(); }
// A hold is a plain switch with no scope guard. The defaulted destructor does not release it, so a
// test that passes true passes false itself when the card should go on.
void CfCard::HoldInterrupts(bool held) { card_->HoldInterrupts(held); }
void CfCard::HoldTransmitter(bool held) { card_->HoldTransmitter(held); }
bool CfCard::LineIdle() const { return card_->LineIdle(); }

// Returned by value, like the lists below: a copy already taken does not grow, so a polling test
// has to call again.
std::vector<Bytes> CfCard::ControlFrames() const { return card_->ControlFrames(); }
std::vector<std::string> CfCard::ProtocolErrors() const { return card_->ProtocolErrors(); }
std::vector<std::pair<int, uint8_t>> CfCard::RegisterWrites() const { return card_->RegisterWrites(); }
uint64_t CfCard::InterruptCalls() const { return card_->InterruptCalls(); }
uint64_t CfCard::ReadyIndications() const { return card_->ReadyIndications(); }
uint64_t CfCard::TransmitLost() const { return card_->TransmitLost(); }
bool CfCard::Configured() const { return card_->Configured(); }
bool CfCard::InterruptConnected() const { return card_->InterruptConnected(); }
uint8_t CfCard::Peek(int reg) const { return card_->Peek(reg); }

// ---- Card services ------------------------------------------------------------------

void RegisterPcmciaModule(PcmciaBuild build, const std::vector<std::string>& omit) {
    // `omit` is handed on unchanged together with the build, so both choices are made at
    // registration and not on each call.
    host::cards::RegisterPcmciaModule(build, omit);
}

void InsertPcCard(uint8_t socket, const CfCard& card, uint32_t stride) {
    // Passes on the card's model and not the rig object, with the stride unchanged. Removal later
    // goes by socket number alone, so the test has to remember which socket it used.
    host::cards::InsertPcCard(socket, card.card_, stride);
}
void RemovePcCard(uint8_t socket) { host::cards::RemovePcCard(socket); }
void ForgetPcCard(uint8_t socket) { host::cards::ForgetPcCard(socket); }

// The failure is set by call name and not by card or socket. It belongs to no rig object, so
// destroying a CfCard does not clear it; ClearCardServicesFailures is the call for that.
void FailCardServicesCalls(const std::string& name, uint64_t first, uint64_t count) {
    host::cards::FailCardServicesCalls(name, first, count);
}
void ClearCardServicesFailures() { host::cards::ClearCardServicesFailures(); }
std::vector<std::string> CardServicesCalls() { return host::cards::CardServicesCalls(); }
// Clears the call list alone. Planned failures have their own clearing call above, so a test that
// wants a fresh start needs both.
void ClearCardServicesCalls() { host::cards::ClearCardServicesCalls(); }

SocketState GetSocketState(uint8_t socket) { return host::cards::GetSocketState(socket); }

// ---- I/O windows --------------------------------------------------------------------

IoWindow::IoWindow(size_t size, std::shared_ptr<IoWindowHandler> handler)
    : window_(std::make_unique<host::cards::IoWindow>(size, std::move(handler))) {}
// Defined here, where host::cards::IoWindow is a complete type, because the unique pointer has to
// delete it.
IoWindow::~IoWindow() = default;

void* IoWindow::base() const { return window_->base(); }
size_t IoWindow::size() const { return window_->size(); }
bool IoWindow::ok() const { return window_->ok(); }

}  // namespace host_testing
