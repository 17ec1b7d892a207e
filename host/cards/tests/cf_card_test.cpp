// The CF card model: its frame protocol in both directions, ready
// indications, the interrupt line, overrun, noise and removal.
#include <gtest/gtest.h>

#include <atomic>

#include "cards/card_controller.h"
#include "cards/cf_card.h"
#include "host_testing/device.h"

namespace {

using namespace host::cards;
using namespace host::cards::uart;
using host_testing::WaitUntil;

class HostPcCardCf : public ::testing::Test {
protected:
    void SetUp() override { Make({}); }
    // Builds a fresh card and controller, so register settings made earlier in a test are lost.
    // The old card is dropped before its controller is replaced, and the new one is configured at
    // once because an unconfigured card reads as 0xFF.
    void Make(CfCardConfig config) {
        card_.reset();
        controller_ = std::make_shared<CardController>();
        card_ = CfCard::Create(config, controller_);
        card_->Configure(CARD_CONFIG_INFO{});
    }
    // Reads can change the UART: the line status read clears an overrun and the modem status read
    // clears the change bits. A test that needs a value twice must keep it.
    uint8_t Get(int reg) {
        uint8_t v = 0;
        EXPECT_TRUE(card_->IoRead(kCfUartOffset + reg, &v));
        return v;
    }
    void Put(int reg, uint8_t v) { EXPECT_TRUE(card_->IoWrite(kCfUartOffset + reg, v)); }
    void Transmit(const Bytes& bytes) {
        for (uint8_t b : bytes) Put(kData, b);
    }
    // Reads what the card sent until `count` bytes came.
    Bytes Receive(size_t count) {
        Bytes got;
        // Drains everything ready on each pass, so the result may exceed count; if the wait gives
        // up it is shorter. Comparing it with the exact bytes catches both.
        WaitUntil([&] {
            while (Get(kLineStatus) & kLsrDataReady) got.push_back(Get(kData));
            return got.size() >= count;
        });
        return got;
    }

    std::shared_ptr<CardController> controller_;
    std::shared_ptr<CfCard> card_;
};

TEST_F(HostPcCardCf, FramesFromTheHostReachTheController) {
    controller_->Capture(HciType::kCommand, true);
    controller_->Capture(HciType::kAcl, true);
    // FIFO control: the low bits 0x07 enable the FIFOs and empty both, and the top bits set the
    // receive trigger level.
    Put(kInterruptId, 0x87);
    Transmit(CfFrame(kCfFrameControl, {0x07, 0x00}));
    Transmit(CfFrame(kCfFrameCommand, {0x03, 0x0C, 0x00}));  // odd: a pad byte follows
    Transmit(CfFrame(kCfFrameAcl, {0x01, 0x20, 0x01, 0x00, 0x42}));
    // No wait is needed: the frame is handed over during the register write that completes it.
    EXPECT_EQ(controller_->TakeCaptured(HciType::kCommand), (Bytes{0x03, 0x0C, 0x00}));
    EXPECT_EQ(controller_->TakeCaptured(HciType::kAcl), (Bytes{0x01, 0x20, 0x01, 0x00, 0x42}));
    EXPECT_EQ(card_->ControlFrames(), std::vector<Bytes>{(Bytes{0x07, 0x00})});
    EXPECT_EQ(card_->ReadyIndications(), 3u) << "one per frame taken";
    EXPECT_TRUE(card_->ProtocolErrors().empty());

    Transmit({0x55, 0x81, 0x01});
    // A good frame straight after the garbage shows that the parser finds its place again.
    Transmit(CfFrame(kCfFrameCommand, {0x01, 0x10, 0x00}));
    EXPECT_EQ(controller_->TakeCaptured(HciType::kCommand), (Bytes{0x01, 0x10, 0x00}));
    EXPECT_EQ(card_->ProtocolErrors().size(), 2u) << "a stray byte and a bad second byte";
}

TEST_F(HostPcCardCf, ReadyIndicationsAreModemStatusChanges) {
    Put(kInterruptEnable, kIerModemStatus);
    Put(kModemControl, kMcrOut2 | kMcrDtr);
    EXPECT_EQ(card_->ReadyIndications(), 0u);
    Put(kModemControl, kMcrOut2 | kMcrDtr | kMcrRts);
    EXPECT_EQ(card_->ReadyIndications(), 1u) << "the card is ready once RTS rises";
    // The mask drops the FIFO-enabled bits 0xC0. A pending modem status interrupt is the value 0,
    // which differs from kIirNone, 0x01.
    EXPECT_EQ(Get(kInterruptId) & 0x0F, kIirModemStatus);
    // This read clears the change bit and with it the interrupt, so it has to come between the two
    // interrupt id reads.
    EXPECT_EQ(Get(kModemStatus) & kMsrDeltaCts, kMsrDeltaCts);
    EXPECT_EQ(Get(kInterruptId) & 0x0F, kIirNone);

    Make({.ready_indications = false});
    // On a default card, raising RTS would already count as one indication.
    Put(kModemControl, kMcrRts);
    Put(kInterruptId, 0x87);
    Transmit(CfFrame(kCfFrameControl, {}));
    // Waiting for the frame first keeps the zero below from passing merely because the card had
    // not got that far.
    ASSERT_TRUE(WaitUntil([&] { return card_->ControlFrames().size() == 1; }));
    EXPECT_EQ(card_->ReadyIndications(), 0u) << "a silent card gives none";
}

TEST_F(HostPcCardCf, PacketsForTheHostAreFramedOntoTheLine) {
    Put(kInterruptId, 0x87);
    // The two packets are of different types, yet must appear on the line in the order sent.
    controller_->SendToHost(HciType::kEvent, {0x0E, 0x01, 0x00});
    controller_->SendToHost(HciType::kAcl, {0x01, 0x20, 0x00, 0x00});
    Bytes expected = CfFrame(kCfFrameEvent, {0x0E, 0x01, 0x00});
    Bytes acl = CfFrame(kCfFrameAcl, {0x01, 0x20, 0x00, 0x00});
    expected.insert(expected.end(), acl.begin(), acl.end());
    EXPECT_EQ(Receive(expected.size()), expected);
}

TEST_F(HostPcCardCf, TheHandlerRunsWhileTheLineIsAsserted) {
    std::atomic<int> calls{0};
    Bytes got;
    card_->SetInterruptHandler([&] {
        ++calls;
        while (Get(kLineStatus) & kLsrDataReady) got.push_back(Get(kData));
        Get(kInterruptId);
    });
    Put(kInterruptId, 0x87);
    Put(kInterruptEnable, kIerReceivedData);
    // OUT2 gates the interrupt line, so it is raised last, once the handler and the interrupt
    // enable are in place.
    Put(kModemControl, kMcrOut2);
    // The 40-byte body exceeds the 16-byte receive FIFO, so the frame arrives whole only if the
    // handler drains it along the way.
    Bytes frame = CfFrame(kCfFrameEvent, Bytes(40, 0x11));
    card_->QueueLineBytes(frame);
    ASSERT_TRUE(WaitUntil([&] { return card_->LineIdle(); }));
    // Detached before got is read, so that no further call can be appending to it.
    card_->SetInterruptHandler({});
    EXPECT_EQ(got, frame);
    EXPECT_GE(calls, 1);

    int before = calls;
    Put(kModemControl, 0);
    card_->QueueLineBytes({1, 2, 3});
    ASSERT_TRUE(WaitUntil([&] { return !card_->InterruptConnected(); }));
    EXPECT_EQ(calls, before) << "no handler, and OUT2 low";
}

TEST_F(HostPcCardCf, OverrunAndFramingErrors) {
    Put(kInterruptId, 0x87);
    card_->InjectOverrun(3);
    // Read once into a variable, since a second read would no longer show the overrun.
    uint8_t lsr = Get(kLineStatus);
    EXPECT_EQ(lsr & (kLsrOverrun | kLsrDataReady), kLsrOverrun | kLsrDataReady);
    EXPECT_EQ(Get(kLineStatus) & kLsrOverrun, 0) << "cleared by the read";
    while (Get(kLineStatus) & kLsrDataReady) Get(kData);
    // The FIFO was emptied just above, so the damaged byte is the only one Receive can find. It is
    // still delivered despite its error.
    card_->InjectFramingError(0x84);
    EXPECT_EQ(Receive(1), Bytes{0x84});
}

TEST_F(HostPcCardCf, RemovedCardsFault) {
    std::atomic<int> calls{0};
    card_->SetInterruptHandler([&] { ++calls; });
    card_->Remove();
    uint8_t v;
    EXPECT_FALSE(card_->IoRead(kCfUartOffset + kLineStatus, &v));
    EXPECT_FALSE(card_->IoWrite(kCfUartOffset + kData, 0));
    card_->QueueLineBytes({1});
    EXPECT_EQ(calls, 0);
    // The handler refers to a local counter, so it is detached before that goes out of scope.
    card_->SetInterruptHandler({});
}

TEST_F(HostPcCardCf, AddressesOutsideTheUartFloat) {
    uint8_t v = 0;
    EXPECT_TRUE(card_->IoRead(0x10, &v));
    EXPECT_EQ(v, 0xFF);
    card_->Unconfigure();
    // The read still succeeds: an undecoded address floats at 0xFF, whereas a removed card makes
    // the access fail.
    EXPECT_TRUE(card_->IoRead(kCfUartOffset + kLineStatus, &v));
    EXPECT_EQ(v, 0xFF) << "an unconfigured card decodes nothing";
}

}  // namespace
