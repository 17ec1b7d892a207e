// The 16550 register file: interrupt identification and its priorities,
// FIFO control, the line and modem status registers and OUT2 gating.
#include <gtest/gtest.h>

#include "cards/uart16550.h"

namespace {

using namespace host::cards;
using namespace host::cards::uart;

// Gives a UART with its FIFOs on, the chosen sources enabled and OUT2 set, without which the
// interrupt line stays low. The first size bounds the bytes waiting to be sent, the second those
// received.
Uart16550 Ready(uint8_t ier) {
    Uart16550 u(64, 16);
    u.Write(kInterruptId, 0x87);  // FIFOs on and cleared, trigger 8
    u.Write(kInterruptEnable, ier);
    u.Write(kModemControl, kMcrOut2);
    return u;
}

// With every source pending at once, each read of IIR names the highest
// one; clearing it shows the next.
TEST(HostPcCardUart, InterruptPriorities) {
    Uart16550 u = Ready(0x0F);
    for (int i = 0; i < 8; ++i) u.Receive(static_cast<uint8_t>(i));
    // This is the ninth byte waiting. Two reads bring the count to 7, below the trigger of 8, and
    // seven more empty the FIFO; the read counts in the table come from this.
    u.Receive(0x99, true);      // framing error
    u.SetModemInputs(kMsrCts);  // a modem-status change
    struct Step {
        const char* name;
        uint8_t id;
        int clear_reg;  // the register whose read clears the source
        int reads;
    } steps[] = {
        {"line status", kIirLineStatus, kLineStatus, 1},
        {"received data at the trigger", kIirReceivedData, kData, 2},
        {"character time-out below it", kIirCharacterTimeout, kData, 7},
        {"transmitter empty", kIirTransmitterEmpty, kInterruptId, 1},
        {"modem status", kIirModemStatus, kModemStatus, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(u.InterruptAsserted());
        // PendingId looks without clearing anything. Reading IIR here would already clear the
        // transmitter-empty source before its own step.
        EXPECT_EQ(u.PendingId(), kIirFifosEnabled | s.id);
        for (int i = 0; i < s.reads; ++i) u.Read(s.clear_reg);
    }
    EXPECT_EQ(u.Read(kInterruptId), kIirFifosEnabled | kIirNone);
    EXPECT_FALSE(u.InterruptAsserted());
}

TEST(HostPcCardUart, Out2GatesTheInterruptLine) {
    Uart16550 u = Ready(kIerModemStatus);
    u.SetModemInputs(kMsrCts);
    EXPECT_TRUE(u.InterruptAsserted());
    // This value leaves OUT2 out, which lowers the line.
    u.Write(kModemControl, kMcrDtr | kMcrRts);
    EXPECT_FALSE(u.InterruptAsserted());
    EXPECT_EQ(u.PendingId() & 0x0F, kIirModemStatus) << "still pending, only not let out";
}

TEST(HostPcCardUart, CharacterTimeoutWaitsWhileTheLineIsBusy) {
    Uart16550 u = Ready(kIerReceivedData);
    u.SetLineIdle(false);
    // One byte is below the trigger of 8, so only the character time-out could report it, and that
    // waits for the line to go idle.
    u.Receive(1);
    EXPECT_FALSE(u.InterruptAsserted());
    u.SetLineIdle(true);
    EXPECT_EQ(u.PendingId() & 0x0F, kIirCharacterTimeout);
}

TEST(HostPcCardUart, FifoControl) {
    Uart16550 u(64, 16);
    EXPECT_EQ(u.Read(kInterruptId) & kIirFifosEnabled, 0);
    u.Receive(1);
    u.Receive(2);
    // The byte already held is kept and the newer one is lost.
    EXPECT_EQ(u.Read(kData), 1);
    EXPECT_EQ(u.Read(kLineStatus) & kLsrOverrun, kLsrOverrun) << "without FIFOs one byte is held";
    // The top two bits of FCR choose the trigger; the low three, set in each case, turn the FIFOs
    // on and clear both.
    struct Case {
        uint8_t fcr;
        size_t trigger;
    } cases[] = {{0x07, 1}, {0x47, 4}, {0x87, 8}, {0xC7, 14}};
    for (const Case& c : cases) {
        u.Write(kInterruptId, c.fcr);
        EXPECT_EQ(u.receive_trigger(), c.trigger);
    }
    for (int i = 0; i < 20; ++i) u.Receive(static_cast<uint8_t>(i));
    // Of 20 bytes, 16 fit and 4 are lost. The other 1 is the overrun from before the FIFOs were
    // on, which clearing them does not forget.
    EXPECT_EQ(u.receive_lost(), 4u + 1u);
    // Leaves a byte waiting to be sent, so that the check for an empty transmitter below means
    // something.
    u.Write(kData, 0x41);
    u.Write(kInterruptId, 0x87);
    EXPECT_EQ(u.ReceiveRoom(), 16u) << "cleared";
    EXPECT_EQ(u.TransmitPending(), 0u);
}

// FCR0 must be set for the other bits to be taken, and a change of mode
// (either way) empties both FIFOs (PC16550D, FCR0).
TEST(HostPcCardUart, FifoModeChanges) {
    struct Case {
        const char* name;
        uint8_t before;  // FCR before the bytes arrive
        uint8_t fcr;
        bool fifos;
        // With FCR0 clear the trigger bits are not taken either: 0xC6 leaves the trigger at 1, and
        // 0x00 after 0x41 leaves it at 4.
        size_t trigger;
        // Three bytes go each way. With FIFOs on all three are held, without them one. 0xC3 clears
        // the receive side alone, hence 0 received and 3 left to send.
        size_t received_left;
        size_t transmit_left;
    } cases[] = {
        {"16450 mode: clear bits without FCR0 do nothing", 0x00, 0xC6, false, 1, 1, 1},
        {"FIFO mode: clear bits work with FCR0", 0x01, 0xC3, true, 14, 0, 3},
        {"FIFO mode left: both emptied", 0x41, 0x00, false, 4, 0, 0},
        {"FIFO mode entered: both emptied", 0x00, 0x41, true, 4, 0, 0},
        {"FIFO mode kept: nothing cleared", 0x01, 0x81, true, 8, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Uart16550 u(16, 16);
        u.Write(kInterruptId, c.before);
        for (uint8_t b = 1; b <= 3; ++b) {
            u.Receive(b);
            u.Write(kData, b);
        }
        u.Write(kInterruptId, c.fcr);
        EXPECT_EQ(u.fifos_enabled(), c.fifos);
        EXPECT_EQ(u.receive_trigger(), c.trigger);
        EXPECT_EQ(u.TransmitPending(), c.transmit_left);
        size_t received = 0;
        // Counts what is left by draining it, as a driver would.
        while (u.Read(kLineStatus) & kLsrDataReady) {
            u.Read(kData);
            ++received;
        }
        EXPECT_EQ(received, c.received_left);
    }
    Uart16550 u(16, 16);
    u.Write(kInterruptId, 0x01);
    u.Write(kInterruptEnable, kIerTransmitterEmpty);
    u.Write(kData, 0x41);
    EXPECT_EQ(u.PendingId() & 0x0F, kIirNone);
    // FCR0 stays set and the transmit clear bit is added, so the waiting byte is thrown away
    // without a change of mode.
    u.Write(kInterruptId, 0x05);
    EXPECT_EQ(u.PendingId() & 0x0F, kIirTransmitterEmpty) << "an emptied transmitter raises its interrupt";
}

TEST(HostPcCardUart, TransmitterEmptyInterrupt) {
    Uart16550 u = Ready(0);
    u.Write(kInterruptEnable, kIerTransmitterEmpty);
    EXPECT_EQ(u.PendingId() & 0x0F, kIirTransmitterEmpty) << "enabling it with THR empty raises it";
    u.Write(kData, 0x41);
    EXPECT_EQ(u.PendingId() & 0x0F, kIirNone) << "a write clears it";
    EXPECT_EQ(u.Read(kLineStatus) & kLsrTransmitterEmpty, 0);
    // Taking the bytes away stands for sending them; the transmitter is empty again and its
    // interrupt comes back.
    EXPECT_EQ(u.TakeTransmitted(), std::deque<uint8_t>{0x41});
    EXPECT_EQ(u.Read(kLineStatus) & kLsrTransmitterEmpty, kLsrTransmitterEmpty);
    EXPECT_EQ(u.Read(kInterruptId) & 0x0F, kIirTransmitterEmpty);
    EXPECT_EQ(u.Read(kInterruptId) & 0x0F, kIirNone) << "reading IIR clears it";
    Uart16550 small(2, 16);
    // With FIFOs on and room for two bytes, the third write is lost.
    small.Write(kInterruptId, 0x01);
    for (int i = 0; i < 3; ++i) small.Write(kData, 1);
    EXPECT_EQ(small.transmit_lost(), 1u);
}

TEST(HostPcCardUart, StatusRegistersClearOnRead) {
    Uart16550 u = Ready(0);
    u.SetModemInputs(kMsrCts | kMsrRi);
    // Ring goes from on to off, which is the edge the trailing bit reports. CTS stays on, so its
    // change bit still comes from the call before.
    u.SetModemInputs(kMsrCts);
    EXPECT_EQ(u.Read(kModemStatus), kMsrCts | kMsrDeltaCts | kMsrTrailingRi);
    EXPECT_EQ(u.Read(kModemStatus), kMsrCts);
    u.Receive(5, true);
    EXPECT_EQ(u.Read(kLineStatus),
              kLsrDataReady | kLsrFraming | kLsrFifoError | kLsrTransmitterEmpty | kLsrTransmitterIdle);
    // The error bits went with the first read; the byte itself is still waiting.
    EXPECT_EQ(u.Read(kLineStatus), kLsrDataReady | kLsrTransmitterEmpty | kLsrTransmitterIdle);
    Uart16550 plain(16, 16);
    plain.Receive(5, true);
    EXPECT_EQ(plain.Read(kLineStatus), kLsrDataReady | kLsrFraming | kLsrTransmitterEmpty | kLsrTransmitterIdle)
        << "no FIFO error bit in 16450 mode";
}

TEST(HostPcCardUart, DivisorLatch) {
    Uart16550 u(16, 16);
    // While the latch bit is set, the data and interrupt-enable addresses reach the low and high
    // bytes of the divisor: 0x0C and 0x00 make 12, and nothing is queued to be sent.
    u.Write(kLineControl, kLcrDivisorLatch | 0x03);
    u.Write(kData, 0x0C);
    u.Write(kInterruptEnable, 0x00);
    EXPECT_EQ(u.divisor(), 12);
    EXPECT_EQ(u.TransmitPending(), 0u);
    // With the latch bit clear the same address is the interrupt-enable register again.
    u.Write(kLineControl, 0x03);
    u.Write(kInterruptEnable, 0x05);
    EXPECT_EQ(u.interrupt_enable(), 0x05);
    u.Write(kScratch, 0x5A);
    EXPECT_EQ(u.Read(kScratch), 0x5A);
}

}  // namespace
