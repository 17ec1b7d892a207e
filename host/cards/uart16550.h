// The register file of a 16550-style UART (the National Semiconductor
// PC16550D data sheet), seen from both sides: the host reads and writes
// the eight registers; the line side (the card behind the UART) takes what
// the host transmitted, delivers received bytes and sets the modem inputs.
// Not thread-safe: the card model serialises access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "cards/hooks/uart_registers.h"

namespace host::cards {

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
