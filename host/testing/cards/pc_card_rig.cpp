// The CF card and card services rig over the host's card services, its CF
// card model and its I/O windows.
#include "host_testing/pc_card_rig.h"

#include "cards/card_controller.h"
#include "cards/card_services.h"
#include "cards/cf_card.h"
#include "cards/io_window.h"

namespace host_testing {
namespace {

namespace host_uart = host::cards::uart;
static_assert(uart::kData == host_uart::kData && uart::kInterruptEnable == host_uart::kInterruptEnable &&
              uart::kInterruptId == host_uart::kInterruptId && uart::kLineControl == host_uart::kLineControl &&
              uart::kModemControl == host_uart::kModemControl && uart::kLineStatus == host_uart::kLineStatus &&
              uart::kModemStatus == host_uart::kModemStatus && uart::kScratch == host_uart::kScratch);
static_assert(uart::kIerReceivedData == host_uart::kIerReceivedData &&
              uart::kIerTransmitterEmpty == host_uart::kIerTransmitterEmpty &&
              uart::kIerLineStatus == host_uart::kIerLineStatus && uart::kIerModemStatus == host_uart::kIerModemStatus);

// A card set up with the defaults is the model's default card.
constexpr CfCardConfig kDefaults;
constexpr host::cards::CfCardConfig kHostDefaults;
static_assert(kDefaults.manufacturer == kHostDefaults.manufacturer && kDefaults.card_id == kHostDefaults.card_id &&
              kDefaults.config_index == kHostDefaults.config_index && kDefaults.io_base == kHostDefaults.io_base &&
              kDefaults.io_length == kHostDefaults.io_length &&
              kDefaults.transmit_fifo == kHostDefaults.transmit_fifo &&
              kDefaults.receive_fifo == kHostDefaults.receive_fifo &&
              kDefaults.ready_indications == kHostDefaults.ready_indications);

host::cards::CfCardConfig HostConfig(const CfCardConfig& config) {
    host::cards::CfCardConfig host;
    host.manufacturer = config.manufacturer;
    host.card_id = config.card_id;
    host.config_index = config.config_index;
    host.io_base = config.io_base;
    host.io_length = config.io_length;
    host.transmit_fifo = config.transmit_fifo;
    host.receive_fifo = config.receive_fifo;
    host.ready_indications = config.ready_indications;
    return host;
}

constexpr host::cards::PcmciaBuild HostBuild(PcmciaBuild build) { return static_cast<host::cards::PcmciaBuild>(build); }
static_assert(HostBuild(PcmciaBuild::kCe4) == host::cards::PcmciaBuild::kCe4);
static_assert(HostBuild(PcmciaBuild::kCe30) == host::cards::PcmciaBuild::kCe30);

// Hands the host's window accesses to the test's handler.
class HandlerAdaptor : public host::cards::IoWindowHandler {
public:
    explicit HandlerAdaptor(std::shared_ptr<host_testing::IoWindowHandler> handler) : handler_(std::move(handler)) {}
    bool Read(uint32_t offset, uint8_t* value) override { return handler_->Read(offset, value); }
    bool Write(uint32_t offset, uint8_t value) override { return handler_->Write(offset, value); }

private:
    std::shared_ptr<host_testing::IoWindowHandler> handler_;
};

}  // namespace

// ---- The CF card --------------------------------------------------------------------

CfCard::CfCard(const CfCardConfig& config, const CardController& controller)
    : card_(host::cards::CfCard::Create(HostConfig(config), controller.controller_)) {}
CfCard::~CfCard() = default;

void CfCard::QueueLineBytes(const Bytes& bytes) { card_->QueueLineBytes(bytes); }
void CfCard::InjectOverrun(size_t extra) { card_->InjectOverrun(extra); }
void CfCard::InjectFramingError(uint8_t byte) { card_->InjectFramingError(byte); }
void CfCard::SetReadyIndications(bool on) { card_->SetReadyIndications(on); }
void CfCard::GiveReadyIndication() { card_->GiveReadyIndication(); }
void CfCard::HoldInterrupts(bool held) { card_->HoldInterrupts(held); }
void CfCard::HoldTransmitter(bool held) { card_->HoldTransmitter(held); }
bool CfCard::LineIdle() const { return card_->LineIdle(); }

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
    host::cards::RegisterPcmciaModule(HostBuild(build), omit);
}

void InsertPcCard(uint8_t socket, const CfCard& card, uint32_t stride) {
    host::cards::InsertPcCard(socket, card.card_, stride);
}
void RemovePcCard(uint8_t socket) { host::cards::RemovePcCard(socket); }
void ForgetPcCard(uint8_t socket) { host::cards::ForgetPcCard(socket); }

void FailCardServicesCalls(const std::string& name, uint64_t first, uint64_t count) {
    host::cards::FailCardServicesCalls(name, first, count);
}
void ClearCardServicesFailures() { host::cards::ClearCardServicesFailures(); }
std::vector<std::string> CardServicesCalls() { return host::cards::CardServicesCalls(); }
void ClearCardServicesCalls() { host::cards::ClearCardServicesCalls(); }

SocketState GetSocketState(uint8_t socket) {
    const host::cards::SocketState host = host::cards::GetSocketState(socket);
    SocketState state;
    state.clients = host.clients;
    state.windows = host.windows;
    state.mapped_windows = host.mapped_windows;
    state.irq = host.irq;
    state.configured = host.configured;
    state.last_registration = host.last_registration;
    state.last_window = host.last_window;
    state.mapped_address = host.mapped_address;
    state.mapped_size = host.mapped_size;
    state.configuration = host.configuration;
    return state;
}

// ---- I/O windows --------------------------------------------------------------------

IoWindow::IoWindow(size_t size, std::shared_ptr<IoWindowHandler> handler)
    : window_(std::make_unique<host::cards::IoWindow>(size, std::make_shared<HandlerAdaptor>(std::move(handler)))) {}
IoWindow::~IoWindow() = default;

void* IoWindow::base() const { return window_->base(); }
size_t IoWindow::size() const { return window_->size(); }
bool IoWindow::ok() const { return window_->ok(); }

}  // namespace host_testing
