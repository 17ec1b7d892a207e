// The register file of a 16550-style UART (the National Semiconductor
// PC16550D data sheet), seen from both sides: the host reads and writes
// the eight registers; the line side (the card behind the UART) takes what
// the host transmitted, delivers received bytes and sets the modem inputs.
// Not thread-safe: the card model serialises access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace host::cards {

namespace uart {
// Register numbers.
constexpr int kData = 0;             // RBR (read) / THR (write); DLL with DLAB
constexpr int kInterruptEnable = 1;  // IER; DLM with DLAB
constexpr int kInterruptId = 2;      // IIR (read) / FCR (write)
constexpr int kLineControl = 3;
constexpr int kModemControl = 4;
constexpr int kLineStatus = 5;
constexpr int kModemStatus = 6;
constexpr int kScratch = 7;

// IER bits.
constexpr uint8_t kIerReceivedData = 0x01;
constexpr uint8_t kIerTransmitterEmpty = 0x02;
constexpr uint8_t kIerLineStatus = 0x04;
constexpr uint8_t kIerModemStatus = 0x08;
// IIR values (low four bits), highest priority first.
constexpr uint8_t kIirNone = 0x01;
constexpr uint8_t kIirLineStatus = 0x06;
constexpr uint8_t kIirReceivedData = 0x04;
constexpr uint8_t kIirCharacterTimeout = 0x0C;
constexpr uint8_t kIirTransmitterEmpty = 0x02;
constexpr uint8_t kIirModemStatus = 0x00;
constexpr uint8_t kIirFifosEnabled = 0xC0;
// FCR bits.
constexpr uint8_t kFcrEnable = 0x01;
constexpr uint8_t kFcrClearReceive = 0x02;
constexpr uint8_t kFcrClearTransmit = 0x04;
// LCR, MCR bits.
constexpr uint8_t kLcrDivisorLatch = 0x80;
constexpr uint8_t kMcrDtr = 0x01;
constexpr uint8_t kMcrRts = 0x02;
constexpr uint8_t kMcrOut1 = 0x04;
constexpr uint8_t kMcrOut2 = 0x08;  // gates the interrupt line
// LSR bits.
constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrOverrun = 0x02;
constexpr uint8_t kLsrParity = 0x04;
constexpr uint8_t kLsrFraming = 0x08;
constexpr uint8_t kLsrBreak = 0x10;
constexpr uint8_t kLsrTransmitterEmpty = 0x20;
constexpr uint8_t kLsrTransmitterIdle = 0x40;
constexpr uint8_t kLsrFifoError = 0x80;
// MSR bits.
constexpr uint8_t kMsrDeltaCts = 0x01;
constexpr uint8_t kMsrDeltaDsr = 0x02;
constexpr uint8_t kMsrTrailingRi = 0x04;
constexpr uint8_t kMsrDeltaDcd = 0x08;
constexpr uint8_t kMsrCts = 0x10;
constexpr uint8_t kMsrDsr = 0x20;
constexpr uint8_t kMsrRi = 0x40;
constexpr uint8_t kMsrDcd = 0x80;
}  // namespace uart

class Uart16550 {
public:
    // `transmit_fifo`: bytes the transmitter holds (a card UART may hold far
    // more than the 16 of a plain 16550); `receive_fifo`: 16 on a 16550.
    explicit Uart16550(size_t transmit_fifo = 16, size_t receive_fifo = 16);

    // ---- Host side ----
    uint8_t Read(int reg);
    void Write(int reg, uint8_t value);
    // The interrupt line: an interrupt is pending and OUT2 lets it out.
    bool InterruptAsserted() const;
    // The IIR value the host would read now (without the read's effects).
    uint8_t PendingId() const;

    // ---- Line side ----
    size_t ReceiveRoom() const;
    // One received byte; beyond a full FIFO it is lost and OE is raised.
    void Receive(uint8_t byte, bool framing_error = false);
    // While the line is idle a partly filled FIFO raises the character
    // time-out interrupt; while bytes keep coming it waits for the trigger.
    void SetLineIdle(bool idle) { line_idle_ = idle; }
    // The bytes the host wrote, oldest first; empties the transmitter.
    std::deque<uint8_t> TakeTransmitted();
    size_t TransmitPending() const { return transmit_.size(); }
    // Modem inputs (CTS, DSR, RI, DCD in MSR bits 4-7); changes set deltas.
    void SetModemInputs(uint8_t msr_high_bits);
    uint8_t modem_inputs() const { return modem_inputs_; }
    uint8_t modem_control() const { return modem_control_; }
    uint8_t line_control() const { return line_control_; }
    uint8_t interrupt_enable() const { return interrupt_enable_; }
    bool fifos_enabled() const { return fifo_enabled_; }
    size_t receive_trigger() const { return trigger_; }
    uint16_t divisor() const { return divisor_; }
    uint64_t transmit_lost() const { return transmit_lost_; }
    uint64_t receive_lost() const { return receive_lost_; }

private:
    size_t ReceiveCapacity() const { return fifo_enabled_ ? receive_fifo_ : 1; }
    size_t TransmitCapacity() const { return fifo_enabled_ ? transmit_fifo_ : 1; }
    void TransmitterEmptied();
    void ClearTransmitter();

    size_t transmit_fifo_;
    size_t receive_fifo_;
    std::deque<uint8_t> receive_;
    std::deque<uint8_t> transmit_;
    uint8_t interrupt_enable_ = 0;
    uint8_t line_control_ = 0;
    uint8_t modem_control_ = 0;
    uint8_t line_errors_ = 0;  // OE, PE, FE, BI until LSR is read (FIFO error: FIFO mode only)
    uint8_t modem_inputs_ = 0;
    uint8_t modem_deltas_ = 0;
    uint8_t scratch_ = 0;
    uint16_t divisor_ = 0;
    bool fifo_enabled_ = false;
    size_t trigger_ = 1;
    bool transmitter_interrupt_ = false;  // THRE pending until IIR read or THR write
    bool line_idle_ = true;
    uint64_t transmit_lost_ = 0;
    uint64_t receive_lost_ = 0;
};

}  // namespace host::cards
