// The Type-A card model behind the SD bus: start-up queries, the function
// registers, the data port in both directions, interrupts and ejection.
#include <gtest/gtest.h>
#include <sdcardddk.h>

#include <atomic>
#include <thread>

#include "cards/card_controller.h"
#include "cards/type_a_card.h"
#include "host_testing/device.h"

namespace {

using namespace host::cards;

// Puts a card with a controller behind it on the bus and reaches it through the client function
// table, as a driver would. card_ and controller_ give the tests the other side: injected
// failures, queued packets and recorded errors.
class HostSdBusTypeA : public ::testing::Test {
public:
    // SetUp has already made a card with the defaults. A test that needs another configuration
    // calls this again, which replaces the controller, card, handle and device, so nothing kept
    // from the first card may be used afterwards.
    void Make(TypeACardConfig config) {
        controller_ = std::make_shared<CardController>();
        card_ = TypeACard::Create(std::move(config), controller_);
        handle_ = card_->Insert();
        device_ = reinterpret_cast<SD_DEVICE_HANDLE>(UINT_PTR{handle_});
        t_.dwSize = sizeof(t_);
        ASSERT_EQ(SDGetClientFunctions(&t_), SD_API_STATUS_SUCCESS);
    }
    void SetUp() override { Make(TypeACardDefaults()); }
    void TearDown() override {
        if (card_) ForgetSdCard(handle_);
    }

    SD_API_STATUS Write(UCHAR function, DWORD address, UCHAR value) {
        return t_.pSDReadWriteRegistersDirect(device_, SD_IO_WRITE, function, address, FALSE, &value, 1);
    }
    // A refused read leaves the buffer alone, so 0xEE comes back when no register answered. Pass
    // status to tell that from a register that holds 0xEE.
    UCHAR Read(UCHAR function, DWORD address, SD_API_STATUS* status = nullptr) {
        UCHAR value = 0xEE;
        SD_API_STATUS s = t_.pSDReadWriteRegistersDirect(device_, SD_IO_READ, function, address, FALSE, &value, 1);
        if (status) *status = s;
        return value;
    }
    // Builds a byte-mode transfer at address 0. The count goes in twice, in the argument and as
    // the size of a single block, because the card refuses a transfer where the two differ.
    SD_API_STATUS Cmd53(bool write, UCHAR* data, ULONG count, UCHAR function = 1) {
        DWORD arg = BUILD_IO_RW_EXTENDED_ARG(write, 0, function, 0, 0, count);
        SD_COMMAND_RESPONSE response{};
        return t_.pSDSynchronousBusRequest(device_, SD_IO_RW_EXTENDED, arg, write ? SD_WRITE : SD_READ, ResponseR5,
                                           &response, 1, count, data, 0);
    }
    // Cuts the bytes without regard to packet bounds and stops at the first failure, leaving the
    // rest unsent. For example, 17 bytes in chunks of 3 make five transfers of 3 and one of 2.
    SD_API_STATUS Send(Bytes bytes, size_t chunk) {
        for (size_t at = 0; at < bytes.size(); at += chunk) {
            ULONG n = static_cast<ULONG>(std::min(chunk, bytes.size() - at));
            if (SD_API_STATUS s = Cmd53(true, bytes.data() + at, n); !SD_API_SUCCESS(s)) return s;
        }
        return SD_API_STATUS_SUCCESS;
    }
    // Reads the 4-byte head first, since the length of the rest is known only from it. The packet
    // is returned with its head and is not acknowledged here; in acknowledge mode that is left to
    // the caller.
    Bytes ReadPacket() {
        Bytes head(4);
        EXPECT_EQ(Cmd53(false, head.data(), 4), SD_API_STATUS_SUCCESS);
        // The length is 24 bits, low byte first, and counts the head: 7, 0, 0 means 7 bytes in
        // total, so 3 are still to be read.
        size_t total = head[0] | (head[1] << 8) | (head[2] << 16);
        Bytes packet = head;
        if (total > 4) {
            packet.resize(total);
            EXPECT_EQ(Cmd53(false, packet.data() + 4, static_cast<ULONG>(total - 4)), SD_API_STATUS_SUCCESS);
        }
        return packet;
    }

    std::shared_ptr<CardController> controller_;
    std::shared_ptr<TypeACard> card_;
    DWORD handle_ = 0;
    SD_DEVICE_HANDLE device_ = nullptr;
    SDCARD_API_FUNCTIONS t_{};
};

TEST_F(HostSdBusTypeA, CardInformationAndTuples) {
    // The values that follow differ from those the fixture's card was made with or are set
    // outright, so the answers checked below have to come from this configuration.
    TypeACardConfig config = TypeACardDefaults(false, 256);
    config.function = 2;
    config.interface_code = SDIO_STANDARD_BT_TYPE_B;
    config.capability = SD_IO_CARD_CAP_SUPPORTS_MULTI_BLOCK;
    config.bus_width = SD_INTERFACE_SD_MMC_1BIT;
    config.clock = 12000000;
    Make(config);

    SDIO_CARD_INFO info{};
    ASSERT_EQ(t_.pSDCardInfoQuery(device_, SD_INFO_SDIO, &info, sizeof info), SD_API_STATUS_SUCCESS);
    EXPECT_EQ(info.FunctionNumber, 2);
    EXPECT_EQ(info.DeviceCode, SDIO_STANDARD_BT_TYPE_B);
    EXPECT_EQ(info.CardCapability, SD_IO_CARD_CAP_SUPPORTS_MULTI_BLOCK);
    SD_CARD_INTERFACE bus{};
    ASSERT_EQ(t_.pSDCardInfoQuery(device_, SD_INFO_CARD_INTERFACE, &bus, sizeof bus), SD_API_STATUS_SUCCESS);
    EXPECT_EQ(bus.InterfaceMode, SD_INTERFACE_SD_MMC_1BIT);
    EXPECT_EQ(bus.ClockRate, 12000000u);
    // A buffer one byte too small for the structure is refused, not filled in part.
    EXPECT_EQ(t_.pSDCardInfoQuery(device_, SD_INFO_SDIO, &info, sizeof info - 1), SD_API_STATUS_INVALID_PARAMETER);

    ULONG size = 0;
    // A null buffer asks for the length alone, which comes back in size.
    ASSERT_EQ(t_.pSDGetTuple(device_, SD_CISTPL_FUNCE, nullptr, &size, FALSE), SD_API_STATUS_SUCCESS);
    ASSERT_EQ(size, 28u);
    Bytes funce(size);
    // Offers 27 bytes for a tuple of 28.
    ULONG small = size - 1;
    EXPECT_EQ(t_.pSDGetTuple(device_, SD_CISTPL_FUNCE, funce.data(), &small, FALSE), SD_API_STATUS_BUFFER_OVERFLOW);
    ASSERT_EQ(t_.pSDGetTuple(device_, SD_CISTPL_FUNCE, funce.data(), &size, FALSE), SD_API_STATUS_SUCCESS);
    EXPECT_EQ(funce[0], 1);
    // The block size is stored low byte first: 256 is 0x00 then 0x01.
    EXPECT_EQ(funce[12] | (funce[13] << 8), 256);
    // Starts at 99 so that the 0 below must have been written by the call.
    ULONG none = 99;
    EXPECT_EQ(t_.pSDGetTuple(device_, 0x15, nullptr, &none, FALSE), SD_API_STATUS_SUCCESS);
    EXPECT_EQ(none, 0u) << "a missing tuple has size 0";
    // The card works out its mode from the third byte of the SDIO standard tuple, which
    // TypeACardDefaults(false) sets to 1.
    EXPECT_FALSE(card_->acknowledge_mode());
}

TEST_F(HostSdBusTypeA, FeaturesAreRecordedAndSetTheInterface) {
    SD_IO_FUNCTION_ENABLE_INFO enable{3, 200};
    ASSERT_EQ(t_.pSDSetCardFeature(device_, SD_IO_FUNCTION_ENABLE, &enable, sizeof enable), SD_API_STATUS_SUCCESS);
    SD_CARD_INTERFACE bus{SD_INTERFACE_SD_MMC_1BIT, 20000000, FALSE};
    ASSERT_EQ(t_.pSDSetCardFeature(device_, SD_SET_CARD_INTERFACE, &bus, sizeof bus), SD_API_STATUS_SUCCESS);
    // A size other than the structure's is refused before the feature is recorded, which is why
    // two records are expected below and not three.
    EXPECT_EQ(t_.pSDSetCardFeature(device_, SD_SET_CARD_INTERFACE, &bus, 8), SD_API_STATUS_INVALID_PARAMETER);
    auto features = card_->Features();
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(features[0].first, SD_IO_FUNCTION_ENABLE);
    // The record is the raw structure: two 32-bit fields, low byte first, holding 3 and 200.
    EXPECT_EQ(features[0].second, (Bytes{3, 0, 0, 0, 200, 0, 0, 0}));
    EXPECT_EQ(card_->Interface().ClockRate, 20000000u);
    EXPECT_EQ(card_->Interface().InterfaceMode, SD_INTERFACE_SD_MMC_1BIT);
}

TEST_F(HostSdBusTypeA, Registers) {
    // Function 0 is accepted along with the card's own function.
    ASSERT_EQ(Write(0, SD_IO_REG_BUS_CONTROL, 0x82), SD_API_STATUS_SUCCESS);
    EXPECT_EQ(Read(0, SD_IO_REG_BUS_CONTROL), 0x82);
    ASSERT_EQ(Write(1, kTypeAInterruptEnable, 1), SD_API_STATUS_SUCCESS);
    EXPECT_EQ(Read(1, kTypeAInterruptEnable), 1);
    ASSERT_EQ(Write(1, kTypeAMode, 0), SD_API_STATUS_SUCCESS);
    SD_API_STATUS status;
    Read(1, 0x30, &status);
    EXPECT_EQ(status, SD_API_STATUS_INVALID_PARAMETER) << "no such register";
    // The function is checked before the address, so a register that exists on function 1 does not
    // help here.
    EXPECT_EQ(Write(3, kTypeAInterruptEnable, 1), SD_API_STATUS_INVALID_PARAMETER) << "no such function";

    // The status bit is set when a packet is queued, whether or not an interrupt is connected or
    // enabled, so a host can poll for it.
    controller_->SendToHost(HciType::kEvent, {0x0E, 0x00});
    EXPECT_EQ(Read(1, kTypeAInterruptStatus) & 1, 1);
    // This clears the bit only; the packet stays at the front of the queue.
    ASSERT_EQ(Write(1, kTypeAInterruptStatus, 1), SD_API_STATUS_SUCCESS);
    EXPECT_EQ(Read(1, kTypeAInterruptStatus) & 1, 0) << "write 1 to clear";
}

TEST_F(HostSdBusTypeA, HandshakeRegisterShowsBusyForConfiguredReads) {
    TypeACardConfig config = TypeACardDefaults();
    config.handshake_busy_reads = 2;
    Make(config);
    // The write starts the countdown whatever value is written. Each read that reports busy uses
    // up one, so a setting of 2 reads as 1, 1, 0.
    ASSERT_EQ(Write(1, kTypeAHandshake, 0), SD_API_STATUS_SUCCESS);
    EXPECT_EQ(Read(1, kTypeAHandshake), 1);
    EXPECT_EQ(Read(1, kTypeAHandshake), 1);
    EXPECT_EQ(Read(1, kTypeAHandshake), 0);
}

TEST_F(HostSdBusTypeA, PacketsFromTheHostInAnyChunks) {
    controller_->Capture(HciType::kAcl, true);
    controller_->Capture(HciType::kCommand, true);
    // Lengths include the 4-byte head: 10 is 4 + 6 with service 2 for ACL data, and 7 is 4 + 3
    // with service 1 for a command.
    Bytes acl = {10, 0, 0, 2, 0x01, 0x20, 0x02, 0x00, 0xAA, 0xBB};
    Bytes command = {7, 0, 0, 1, 0x03, 0x0C, 0x00};
    Bytes both = acl;
    both.insert(both.end(), command.begin(), command.end());
    // The fourth chunk holds the last ACL byte and the first two bytes of the command's head, so
    // the card must finish one packet and keep the start of the next.
    ASSERT_EQ(Send(both, 3), SD_API_STATUS_SUCCESS);
    EXPECT_EQ(controller_->TakeCaptured(HciType::kAcl), (Bytes{0x01, 0x20, 0x02, 0x00, 0xAA, 0xBB}));
    EXPECT_EQ(controller_->TakeCaptured(HciType::kCommand), (Bytes{0x03, 0x0C, 0x00}));
    EXPECT_TRUE(card_->ProtocolErrors().empty());
}

TEST_F(HostSdBusTypeA, MalformedTransfersAreRefused) {
    UCHAR data[8] = {};
    SD_COMMAND_RESPONSE response{};
    // Each case spoils one part of an otherwise valid 4-byte write to function 1 at address 0, and
    // its name says which.
    struct Case {
        const char* name;
        UCHAR command;
        DWORD argument;
        ULONG blocks, size;
    } cases[] = {
        {"CMD52", 52, BUILD_IO_RW_EXTENDED_ARG(1, 0, 1, 0, 0, 4), 1, 4},
        {"block mode", 53, BUILD_IO_RW_EXTENDED_ARG(1, 1, 1, 0, 0, 4), 1, 4},
        {"address", 53, BUILD_IO_RW_EXTENDED_ARG(1, 0, 1, 8, 0, 4), 1, 4},
        {"function", 53, BUILD_IO_RW_EXTENDED_ARG(1, 0, 2, 0, 0, 4), 1, 4},
        {"count", 53, BUILD_IO_RW_EXTENDED_ARG(1, 0, 1, 0, 0, 3), 1, 4},
        {"two blocks", 53, BUILD_IO_RW_EXTENDED_ARG(1, 0, 1, 0, 0, 4), 2, 4},
        {"direction", 53, BUILD_IO_RW_EXTENDED_ARG(0, 0, 1, 0, 0, 4), 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t_.pSDSynchronousBusRequest(device_, c.command, c.argument, SD_WRITE, ResponseR5, &response, c.blocks,
                                              c.size, data, 0),
                  SD_API_STATUS_INVALID_PARAMETER);
    }
    // One recorded error for each case shows that the card itself refused them, not the bus ahead
    // of it.
    EXPECT_EQ(card_->ProtocolErrors().size(), std::size(cases));
}

TEST_F(HostSdBusTypeA, DataErrorsDropThePacketUnlessItIsSentAgain) {
    controller_->Capture(HciType::kAcl, true);
    Bytes acl = {10, 0, 0, 2, 0x01, 0x20, 0x02, 0x00, 0xAA, 0xBB};
    // The first chunk fails, so Send stops there and the card has stored none of the packet.
    card_->FailNext(SdStep::kCmd53Write, SD_API_STATUS_CRC_ERROR);
    EXPECT_EQ(Send(acl, 4), SD_API_STATUS_CRC_ERROR);
    // A failed chunk marks the packet being gathered as corrupt. Without this write the packet
    // would be gathered whole the second time and still be dropped.
    ASSERT_EQ(Write(1, kTypeATransmitControl, 1), SD_API_STATUS_SUCCESS);
    ASSERT_EQ(Send(acl, 4), SD_API_STATUS_SUCCESS);
    EXPECT_TRUE(controller_->TakeCaptured(HciType::kAcl).has_value()) << "sent again after 0x11 = 1";

    // Operations are numbered from 0, so the count is also the number of the next one. Adding 1
    // lets the first chunk through and fails the second.
    card_->FailOperations(SdStep::kCmd53Write, card_->OperationCount() + 1, 1, SD_API_STATUS_CRC_ERROR);
    EXPECT_EQ(Cmd53(true, acl.data(), 4), SD_API_STATUS_SUCCESS);
    EXPECT_EQ(Cmd53(true, acl.data() + 4, 4), SD_API_STATUS_CRC_ERROR);
    // The card now holds bytes 0-3 and 8-9, which is 6 of the 10 that the head announced.
    EXPECT_EQ(Cmd53(true, acl.data() + 8, 2), SD_API_STATUS_SUCCESS);
    // Without 0x11 = 1 the card is out of step: the lost chunk's place is
    // taken by the next packet, and what completes is dropped.
    ASSERT_EQ(Send(acl, 4), SD_API_STATUS_SUCCESS);
    // The first 4 bytes of the new send complete those 10, and that mixture is dropped. The other
    // 6 are then taken for a head with length 0x022001, so the card waits for more and passes
    // nothing on.
    EXPECT_EQ(card_->DroppedCorruptPackets(), 1u) << "a packet with a failed chunk is not passed on";
    EXPECT_EQ(controller_->CapturedCount(HciType::kAcl), 0u);
}

TEST_F(HostSdBusTypeA, InterruptsRunWhilePacketsWaitAndAcknowledgeModeTakesThem) {
    // The interrupt callback is a plain function pointer and can capture nothing, so it gets the
    // test through the registered context. It fills packets on the card's interrupt thread; the
    // test reads them after the disconnect has joined that thread.
    struct Context {
        HostSdBusTypeA* test;
        std::vector<Bytes> packets;
    } context{this, {}};
    SDCARD_CLIENT_REGISTRATION_INFO info{};
    // Registering comes before connecting because it supplies the context that the interrupt
    // thread passes on.
    ASSERT_EQ(t_.pSDRegisterClient(device_, &context, &info), SD_API_STATUS_SUCCESS);
    ASSERT_EQ(Write(1, kTypeAInterruptEnable, 1), SD_API_STATUS_SUCCESS);
    ASSERT_EQ(t_.pSDIOConnectInterrupt(device_,
                                       [](SD_DEVICE_HANDLE, PVOID ctx) -> SD_API_STATUS {
                                           auto* c = static_cast<Context*>(ctx);
                                           if ((c->test->Read(1, kTypeAInterruptStatus) & 1) == 0)
                                               return SD_API_STATUS_SUCCESS;
                                           // The bit must be cleared before the acknowledgement
                                           // below. Acknowledging brings up the next packet and
                                           // sets the bit again, so clearing it afterwards would
                                           // lose that packet's interrupt.
                                           c->test->Write(1, kTypeAInterruptStatus, 1);
                                           c->packets.push_back(c->test->ReadPacket());
                                           // Writing 0 takes the packet off the card's queue.
                                           // Without it the queue would never become idle.
                                           c->test->Write(1, kTypeAReceiveControl, 0);
                                           return SD_API_STATUS_SUCCESS;
                                       }),
              SD_API_STATUS_SUCCESS);
    controller_->SendToHost(HciType::kEvent, {0x0E, 0x01, 0x05});
    controller_->SendToHost(HciType::kAcl, {0x01, 0x20, 0x00, 0x00});
    // Idle means an empty queue and no callback still running, so both packets have been stored by
    // then.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return card_->HostQueueIdle(); }));
    t_.pSDIODisconnectInterrupt(device_);
    ASSERT_EQ(context.packets.size(), 2u);
    EXPECT_EQ(context.packets[0], (Bytes{7, 0, 0, 4, 0x0E, 0x01, 0x05}));
    EXPECT_EQ(context.packets[1], (Bytes{8, 0, 0, 2, 0x01, 0x20, 0x00, 0x00}));
    EXPECT_FALSE(card_->InterruptConnected());
    EXPECT_TRUE(card_->ProtocolErrors().empty());
}

TEST_F(HostSdBusTypeA, ReceiveRetryRewindsAndNoAcknowledgeModeEndsAtTheLastByte) {
    // QueueRaw takes the packet with its head already on: length 6, service 4 for an event.
    card_->QueueRaw({6, 0, 0, 4, 0x0E, 0x00});
    Bytes first = ReadPacket();
    // In acknowledge mode a packet that was read stays at the front of the queue. Writing 1 moves
    // the read position back to its start, so the same 6 bytes come again.
    ASSERT_EQ(Write(1, kTypeAReceiveControl, 1), SD_API_STATUS_SUCCESS);
    EXPECT_EQ(Read(1, kTypeAInterruptStatus) & 1, 1) << "the packet waits again";
    EXPECT_EQ(ReadPacket(), first);
    ASSERT_EQ(Write(1, kTypeAReceiveControl, 0), SD_API_STATUS_SUCCESS);
    EXPECT_EQ(card_->HostQueueSize(), 0u);

    Make(TypeACardDefaults(false));
    card_->QueueRaw({6, 0, 0, 4, 0x0E, 0x00});
    card_->QueueRaw({6, 0, 0, 4, 0x0F, 0x00});
    EXPECT_EQ(ReadPacket()[4], 0x0E);
    // The 4-byte and 2-byte reads reach the packet's length of 6. That alone removes it and brings
    // up the second one, with no register write between them.
    EXPECT_EQ(card_->HostQueueSize(), 1u) << "taken once read whole";
    EXPECT_EQ(ReadPacket()[4], 0x0F);
    UCHAR extra[4];
    // The transfer itself succeeds; the mistake shows up only in the list of protocol errors.
    EXPECT_EQ(Cmd53(false, extra, 4), SD_API_STATUS_SUCCESS);
    EXPECT_EQ(card_->ProtocolErrors(), std::vector<std::string>{"read with no packet waiting"});
}

TEST_F(HostSdBusTypeA, EjectionCallsTheSlotCallbackAndFailsEverything) {
    // Static because the slot callback captures nothing and the context is null here. It is set to
    // 0 again in case the test runs more than once in a process.
    static std::atomic<int> ejected{0};
    ejected = 0;
    SDCARD_CLIENT_REGISTRATION_INFO info{};
    info.pSlotEventCallBack = [](SD_DEVICE_HANDLE, PVOID, SD_SLOT_EVENT_TYPE type, PVOID, DWORD) {
        if (type == SDCardEjected) ++ejected;
    };
    ASSERT_EQ(t_.pSDRegisterClient(device_, nullptr, &info), SD_API_STATUS_SUCCESS);
    ASSERT_EQ(Write(1, kTypeAInterruptEnable, 1), SD_API_STATUS_SUCCESS);
    ASSERT_EQ(t_.pSDIOConnectInterrupt(device_, [](SD_DEVICE_HANDLE, PVOID) { return SD_API_STATUS_SUCCESS; }),
              SD_API_STATUS_SUCCESS);
    // Holding interrupts keeps the event below waiting, so that the card is pulled while an
    // enabled interrupt is pending.
    card_->HoldInterrupts(true);
    controller_->SendToHost(HciType::kEvent, {0x0E, 0x00});
    card_->Eject();
    // The second call finds the card already removed and does not call back again.
    card_->Eject();
    // Letting go wakes the interrupt thread, which finds the card removed and goes on waiting.
    card_->HoldInterrupts(false);
    EXPECT_EQ(ejected, 1);
    EXPECT_EQ(Write(1, kTypeAInterruptEnable, 1), SD_API_STATUS_DEVICE_REMOVED);
    UCHAR data[4];
    EXPECT_EQ(Cmd53(false, data, 4), SD_API_STATUS_DEVICE_REMOVED);
    EXPECT_EQ(card_->InterruptCallbacks(), 0u) << "a pulled card does not interrupt";
}

TEST_F(HostSdBusTypeA, FailuresByOperationNumberAndByStep) {
    uint64_t next = card_->OperationCount();
    // The window covers the numbers next + 1 and next + 2, so of the four reads below the second
    // and third fail.
    card_->FailOperations(SdStep::kAny, next + 1, 2, SD_API_STATUS_RESPONSE_TIMEOUT);
    SD_API_STATUS s[4];
    for (auto& status : s) Read(1, kTypeAInterruptEnable, &status);
    EXPECT_EQ(s[0], SD_API_STATUS_SUCCESS);
    EXPECT_EQ(s[1], SD_API_STATUS_RESPONSE_TIMEOUT);
    EXPECT_EQ(s[2], SD_API_STATUS_RESPONSE_TIMEOUT);
    EXPECT_EQ(s[3], SD_API_STATUS_SUCCESS);
    // This failure waits for a register write. The read below neither meets it nor uses it up, and
    // the first write spends its count of 1.
    card_->FailNext(SdStep::kRegisterWrite, SD_API_STATUS_DATA_TIMEOUT, 1);
    Read(1, kTypeAInterruptEnable, &s[0]);
    EXPECT_EQ(s[0], SD_API_STATUS_SUCCESS) << "reads are another step";
    EXPECT_EQ(Write(1, kTypeAInterruptEnable, 0), SD_API_STATUS_DATA_TIMEOUT);
    EXPECT_EQ(Write(1, kTypeAInterruptEnable, 0), SD_API_STATUS_SUCCESS);
    // Operations that failed are logged as well; the last entry is the write that succeeded.
    auto log = card_->Operations();
    EXPECT_EQ(log.back().step, SdStep::kRegisterWrite);
    EXPECT_EQ(log.back().address, kTypeAInterruptEnable);
}

}  // namespace
