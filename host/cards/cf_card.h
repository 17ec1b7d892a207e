// A CF Bluetooth card with a 16550-style UART in its I/O space. The card
// speaks its own frame format on the UART in both directions:
//   type (u8), 0, payload length (u16 LE, at most 344), payload, and one
//   0x00 pad byte after an odd payload;
//   types 0x80 control, 0x81 HCI command, 0x82 ACL data, 0x83 SCO data,
//   0x84 HCI event.
// It signals that it can take the next frame by toggling CTS (a modem-status
// change): once when the host raises RTS and after each frame it took. A
// worker thread stands for the card's firmware and its interrupt line: it
// takes what the host transmitted, feeds the receive FIFO and calls the
// interrupt handler while the line (IIR pending, gated by OUT2) is asserted.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cards/card_services.h"
#include "cards/hci_endpoint.h"
#include "cards/hooks/pc_card_settings.h"
#include "cards/uart16550.h"

namespace host::cards {

constexpr uint8_t kCfFrameControl = 0x80;
constexpr uint8_t kCfFrameCommand = 0x81;
constexpr uint8_t kCfFrameAcl = 0x82;
constexpr uint8_t kCfFrameSco = 0x83;
constexpr uint8_t kCfFrameEvent = 0x84;
constexpr size_t kCfFrameHead = 4;
constexpr size_t kCfMaxPayload = 344;
constexpr uint32_t kCfUartOffset = 0x60;  // the UART's place in the card's I/O range

// Builds one frame of the card's format.
Bytes CfFrame(uint8_t type, const Bytes& payload);

class CfCard : public PcCard {
public:
    static std::shared_ptr<CfCard> Create(CfCardConfig config, std::shared_ptr<HciEndpoint> endpoint);
    ~CfCard() override;

    // ---- The line towards the host ----
    void ToHost(HciType type, const Bytes& packet);  // framed as 0x84 / 0x82 / 0x83
    void QueueLineBytes(const Bytes& bytes);         // anything, noise included
    // Pushes `extra` bytes past a full receive FIFO at once: OE, bytes lost.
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

    // PcCard.
    bool Present() const override;
    std::vector<std::pair<uint8_t, Bytes>> Cis(uint8_t function) const override;
    std::vector<PARSED_CFTABLE> ConfigTable(uint8_t function) const override;
    void Reset(uint8_t function) override;
    void Configure(const CARD_CONFIG_INFO& config) override;
    void Unconfigure() override;
    bool IoRead(uint32_t address, uint8_t* value) override;
    bool IoWrite(uint32_t address, uint8_t value) override;
    void SetInterruptHandler(std::function<void()> handler) override;
    void Remove() override;

private:
    CfCard(CfCardConfig config, std::shared_ptr<HciEndpoint> endpoint);
    bool UartRegister(uint32_t address, int* reg) const;
    void Feed();
    void ReadyIndication();
    void TakeFromHost(std::vector<std::pair<HciType, Bytes>>* packets);
    void Worker();

    const CfCardConfig config_;
    EndpointLink<CfCard> link_;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    Uart16550 uart_;
    bool present_ = true;
    bool configured_ = false;
    bool ready_on_;
    bool held_ = false;
    bool transmitter_held_ = false;
    bool stop_ = false;
    std::function<void()> handler_;
    bool in_handler_ = false;
    std::thread::id worker_id_;
    uint64_t handler_calls_ = 0;
    uint64_t ready_indications_ = 0;

    // Frames from the host.
    Bytes parse_;  // the frame gathered so far
    std::vector<Bytes> control_frames_;
    std::vector<std::string> protocol_errors_;
    std::vector<std::pair<int, uint8_t>> register_writes_;

    // Bytes for the host.
    std::deque<std::pair<uint8_t, bool>> line_;  // byte, framing error

    std::thread worker_;
};

}  // namespace host::cards
