/*
 * Emulates the UART registers with two byte queues and a few flags. Bytes the host writes wait in
 * the transmit queue until the line side takes them; bytes from the line wait in the receive queue
 * until the host reads them. No interrupt is stored as such: each query works out the pending
 * cause afresh from the queues, flags and enable bits, so the methods on either side only change
 * that state. Several host reads also clear what they report, so reading a register is not
 * neutral.
 */
#include "cards/uart16550.h"

namespace host::cards {

using namespace uart;

namespace {
constexpr size_t kTriggerLevels[] = {1, 4, 8, 14};
}

Uart16550::Uart16550(size_t transmit_fifo, size_t receive_fifo)
    : transmit_fifo_(transmit_fifo), receive_fifo_(receive_fifo) {}

// The order of the tests is the interrupt priority: a lower cause shows only once those above it
// are gone. With FIFOs off one byte is enough for received data.
uint8_t Uart16550::PendingId() const {
    uint8_t id = kIirNone;
    if ((interrupt_enable_ & kIerLineStatus) && line_errors_) {
        id = kIirLineStatus;
    } else if ((interrupt_enable_ & kIerReceivedData) && receive_.size() >= (fifo_enabled_ ? trigger_ : 1)) {
        id = kIirReceivedData;
    } else if ((interrupt_enable_ & kIerReceivedData) && !receive_.empty() && line_idle_) {
        // Reached only below the trigger level: with a trigger of 8, three waiting bytes are
        // reported here once the line is idle.
        id = kIirCharacterTimeout;
    } else if ((interrupt_enable_ & kIerTransmitterEmpty) && transmitter_interrupt_) {
        id = kIirTransmitterEmpty;
    } else if ((interrupt_enable_ & kIerModemStatus) && modem_deltas_) {
        id = kIirModemStatus;
    }
    return static_cast<uint8_t>((fifo_enabled_ ? kIirFifosEnabled : 0) | id);
}

// OUT2 gates only the line; PendingId still reports the cause while it is off.
bool Uart16550::InterruptAsserted() const { return (PendingId() & kIirNone) == 0 && (modem_control_ & kMcrOut2); }

uint8_t Uart16550::Read(int reg) {
    bool latch = line_control_ & kLcrDivisorLatch;
    switch (reg & 7) {
        case kData: {
            // With the divisor latch selected, the receive queue is left untouched.
            if (latch) return static_cast<uint8_t>(divisor_);
            if (receive_.empty()) return 0;
            uint8_t byte = receive_.front();
            receive_.pop_front();
            return byte;
        }
        case kInterruptEnable:
            return latch ? static_cast<uint8_t>(divisor_ >> 8) : interrupt_enable_;
        case kInterruptId: {
            uint8_t id = PendingId();
            // The mask strips the FIFO bits before the comparison. The flag is dropped only if
            // this cause was the one reported; behind a higher cause it stays for a later read.
            if ((id & 0x0F) == kIirTransmitterEmpty) transmitter_interrupt_ = false;
            return id;
        }
        case kLineControl:
            return line_control_;
        case kModemControl:
            return modem_control_;
        case kLineStatus: {
            uint8_t lsr = line_errors_;
            if (!receive_.empty()) lsr |= kLsrDataReady;
            if (transmit_.empty()) lsr |= kLsrTransmitterEmpty | kLsrTransmitterIdle;
            if (fifo_enabled_ && (line_errors_ & (kLsrParity | kLsrFraming | kLsrBreak))) lsr |= kLsrFifoError;
            // Errors are reported once, and clearing them also ends the line status interrupt.
            line_errors_ = 0;
            return lsr;
        }
        case kModemStatus: {
            uint8_t msr = static_cast<uint8_t>(modem_inputs_ | modem_deltas_);
            modem_deltas_ = 0;
            return msr;
        }
        default:
            return scratch_;
    }
}

void Uart16550::Write(int reg, uint8_t value) {
    bool latch = line_control_ & kLcrDivisorLatch;
    switch (reg & 7) {
        case kData:
            if (latch) {
                divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
                return;
            }
            // Cleared before the capacity check, so even a byte that is then lost ends the
            // interrupt.
            transmitter_interrupt_ = false;
            if (transmit_.size() >= TransmitCapacity()) {
                ++transmit_lost_;
                return;
            }
            transmit_.push_back(value);
            return;
        case kInterruptEnable:
            if (latch) {
                divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
                return;
            }
            // Enabling the transmitter interrupt with the holding register
            // empty raises it at once.
            if ((value & kIerTransmitterEmpty) && !(interrupt_enable_ & kIerTransmitterEmpty) && transmit_.empty())
                transmitter_interrupt_ = true;
            // Stored after the test above, which needs the old bits to see the enable go from off
            // to on.
            interrupt_enable_ = value & 0x0F;
            return;
        case kInterruptId: {  // FCR
            // A change of mode empties both FIFOs; the other bits are taken
            // only together with FCR0.
            bool enable = value & kFcrEnable;
            if (enable != fifo_enabled_) {
                receive_.clear();
                ClearTransmitter();
            }
            fifo_enabled_ = enable;
            if (!enable) return;
            if (value & kFcrClearReceive) receive_.clear();
            if (value & kFcrClearTransmit) ClearTransmitter();
            // Bits 7-6 select the level: 0x81 gives index 2, a trigger of 8 bytes.
            trigger_ = kTriggerLevels[(value >> 6) & 3];
            return;
        }
        case kLineControl:
            line_control_ = value;
            return;
        case kModemControl:
            modem_control_ = value & 0x1F;
            return;
        case kLineStatus:
        case kModemStatus:
            return;  // read-only
        default:
            scratch_ = value;
            return;
    }
}

size_t Uart16550::ReceiveRoom() const {
    size_t capacity = ReceiveCapacity();
    return receive_.size() >= capacity ? 0 : capacity - receive_.size();
}

void Uart16550::Receive(uint8_t byte, bool framing_error) {
    // When full, the new byte is dropped and the queued ones stay.
    if (receive_.size() >= ReceiveCapacity()) {
        line_errors_ |= kLsrOverrun;
        ++receive_lost_;
        return;
    }
    receive_.push_back(byte);
    if (framing_error) line_errors_ |= kLsrFraming;
}

std::deque<uint8_t> Uart16550::TakeTransmitted() {
    std::deque<uint8_t> bytes;
    bytes.swap(transmit_);
    // Taking from an empty transmitter raises no new interrupt.
    if (!bytes.empty()) TransmitterEmptied();
    return bytes;
}

void Uart16550::TransmitterEmptied() { transmitter_interrupt_ = true; }

void Uart16550::ClearTransmitter() {
    if (transmit_.empty()) return;
    transmit_.clear();
    TransmitterEmptied();
}

void Uart16550::SetModemInputs(uint8_t msr_high_bits) {
    uint8_t inputs = msr_high_bits & 0xF0;
    // Going from 0x10 to 0x30 gives 0x20, so only DSR gets a delta. Deltas add up until modem
    // status is read, even if the input has gone back.
    uint8_t changed = inputs ^ modem_inputs_;
    if (changed & kMsrCts) modem_deltas_ |= kMsrDeltaCts;
    if (changed & kMsrDsr) modem_deltas_ |= kMsrDeltaDsr;
    // RI counts only when it goes from on to off.
    if ((modem_inputs_ & kMsrRi) && !(inputs & kMsrRi)) modem_deltas_ |= kMsrTrailingRi;
    if (changed & kMsrDcd) modem_deltas_ |= kMsrDeltaDcd;
    modem_inputs_ = inputs;
}

}  // namespace host::cards
