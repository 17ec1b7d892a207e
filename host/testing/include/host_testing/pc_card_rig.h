// PC Card services ("pcmcia.dll") with a CF Bluetooth card in a socket, for
// tests of the drivers that serve it (library `handheld_testing_cards`).
// The card has a 16550-style UART in its I/O space and speaks its own frame
// format both ways (type u8, 0, payload length u16 LE, payload, a pad byte
// after an odd payload); it toggles CTS when it can take the next frame. A
// worker thread stands for its firmware and interrupt line. Also card I/O
// windows with a test's own registers behind them.
#pragma once

#include <cardserv.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host_testing/card_rig.h"
#include "pc_card_settings.h"
#include "uart_registers.h"

namespace host::cards {
class CfCard;
class IoWindow;
}  // namespace host::cards

namespace host_testing {

// The card UART's registers and bits (uart_registers.h), the card's settings,
// the builds of card services, a socket's state and what stands behind an
// I/O window (pc_card_settings.h) are the card models' own.
namespace uart = host::cards::uart;
using host::cards::CfCardConfig;
using host::cards::IoWindowHandler;
using host::cards::PcmciaBuild;
using host::cards::SocketState;

class CfCard {
public:
    CfCard(const CfCardConfig& config, const CardController& controller);
    ~CfCard();
    CfCard(const CfCard&) = delete;
    CfCard& operator=(const CfCard&) = delete;

    // ---- The line towards the host ----
    void QueueLineBytes(const Bytes& bytes);  // anything, noise included
    // Pushes `extra` bytes past a full receive FIFO at once: overrun, bytes lost.
    void InjectOverrun(size_t extra);
    void InjectFramingError(uint8_t byte);
    void SetReadyIndications(bool on);
    void GiveReadyIndication();
    // While held, the interrupt handler is not called.
    void HoldInterrupts(bool held);
    // While held, the card takes nothing from its transmitter (a busy card).
    void HoldTransmitter(bool held);
    bool LineIdle() const;  // nothing waits for the host and no handler runs

    // ---- What the card saw ----
    std::vector<Bytes> ControlFrames() const;  // payloads of control frames from the host
    std::vector<std::string> ProtocolErrors() const;
    std::vector<std::pair<int, uint8_t>> RegisterWrites() const;  // all but the data register
    uint64_t InterruptCalls() const;
    uint64_t ReadyIndications() const;
    uint64_t TransmitLost() const;
    bool Configured() const;
    bool InterruptConnected() const;
    uint8_t Peek(int reg) const;  // IER, LCR, MCR without side effects

private:
    friend void InsertPcCard(uint8_t socket, const CfCard& card, uint32_t stride);
    std::shared_ptr<host::cards::CfCard> card_;
};

// ---- Card services ----------------------------------------------------------------

// Makes "pcmcia.dll" loadable with the entry points of `build`, leaving out
// the names in `omit`.
void RegisterPcmciaModule(PcmciaBuild build = PcmciaBuild::kCe4, const std::vector<std::string>& omit = {});

// Puts the card in a socket; windows on it map with `stride` host bytes per
// card address.
void InsertPcCard(uint8_t socket, const CfCard& card, uint32_t stride = 1);
// Pulls the card: it faults from now on, and every client gets
// CE_CARD_REMOVAL. The socket keeps its client resources until released.
void RemovePcCard(uint8_t socket);
// Empties the socket and forgets every client resource on it.
void ForgetPcCard(uint8_t socket);

// Calls of entry point `name` ("" for any) numbered `first` to first +
// count - 1, counting from now, fail (null handles, CERR_GENERAL_FAILURE).
void FailCardServicesCalls(const std::string& name, uint64_t first, uint64_t count = 1);
void ClearCardServicesFailures();
// Entry points called so far, in order.
std::vector<std::string> CardServicesCalls();
void ClearCardServicesCalls();

SocketState GetSocketState(uint8_t socket);

// ---- I/O windows --------------------------------------------------------------------

// A card I/O window in the address space: a plain access faults;
// CeSafeCopyMemory reaches the handler.
class IoWindow {
public:
    IoWindow(size_t size, std::shared_ptr<IoWindowHandler> handler);
    ~IoWindow();  // later accesses fault
    IoWindow(const IoWindow&) = delete;
    IoWindow& operator=(const IoWindow&) = delete;

    void* base() const;
    size_t size() const;
    bool ok() const;

private:
    std::unique_ptr<host::cards::IoWindow> window_;
};

}  // namespace host_testing
