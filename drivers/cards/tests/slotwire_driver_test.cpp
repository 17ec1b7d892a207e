// Slotwire.dll loaded by the device manager for a Type-A card model on the
// SD bus, with the radio model's controller behind the card: chunking and
// retry rules, the receive path with malformed packets, ring overflow, SCO,
// ejection during traffic and the open access matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "host_testing/transport_caller.h"
#include "rig_test.h"
#include "slotwire_rig.h"

namespace {

using host_testing::Bytes;
using host_testing::HciType;
using host_testing::SdOperation;
using host_testing::SdStep;
using host_testing::TransportCaller;
using host_testing::WaitUntil;
namespace btd = host_testing::btd;

// Milliseconds, as an upper limit: a read returns once its packet is there. Reads that expect an
// empty queue, or a packet already queued, pass 0 instead.
constexpr DWORD kWait = 5000;

// The head is the handle with its flags, then the data length with its low byte first: Acl(300)
// has the length bytes 2C 01 and is 304 bytes long.
Bytes Acl(size_t data, uint8_t fill = 0x5A) {
    Bytes p = {0x01, 0x20, static_cast<uint8_t>(data), static_cast<uint8_t>(data >> 8)};
    p.insert(p.end(), data, fill);
    return p;
}

// The parameters repeat the code, so events with different codes differ in their contents too.
// Event(0x0E, 4) is 6 bytes long.
Bytes Event(uint8_t code, uint8_t length) {
    Bytes e = {code, length};
    e.insert(e.end(), length, code);
    return e;
}

// Puts the card's own 4-byte head before a packet: a 24-bit length, low byte first, that counts
// the head itself, and then the service. A one-byte packet becomes 05 00 00, the service and the
// byte. The packet is not checked, which lets tests build malformed ones.
Bytes TypeA(const Bytes& packet, uint8_t service) {
    size_t total = packet.size() + 4;
    Bytes raw(total);
    raw[0] = static_cast<uint8_t>(total);
    raw[1] = static_cast<uint8_t>(total >> 8);
    raw[2] = static_cast<uint8_t>(total >> 16);
    raw[3] = service;
    std::copy(packet.begin(), packet.end(), raw.begin() + 4);
    return raw;
}

class SlotwireDriver : public cards_test::RigTest<cards_test::SlotwireRig> {
protected:
    // Gives the sizes in the order in which the card logged them. Tests clear the log first so
    // that start-up traffic is not among them.
    std::vector<uint32_t> Transfers(SdStep step) {
        std::vector<uint32_t> counts;
        for (const SdOperation& op : rig_->card()->Operations())
            if (op.step == step) counts.push_back(op.count);
        return counts;
    }
    // Each comparison adds 0 or 1. Unless the log was cleared, writes made while the driver
    // started count as well.
    size_t Writes(uint8_t function, uint8_t address) {
        size_t n = 0;
        for (const SdOperation& op : rig_->card()->Operations())
            n += op.step == SdStep::kRegisterWrite && op.function == function && op.address == address;
        return n;
    }
    // Waits until the card has nothing left for the host. After that a packet has either reached
    // the driver's queues or been discarded, so tests can go on to read without waiting.
    bool Idle() {
        return WaitUntil([&] { return rig_->card()->HostQueueIdle(); });
    }
};

TEST_F(SlotwireDriver, ResetCommandIsAnswered) {
    Start();
    auto caller = Open();
    // HCI Reset, opcode 0x0C03 without parameters. The answer is a Command Complete event with 4
    // parameter bytes: one command credit, the opcode again and status 0.
    ASSERT_TRUE(caller->SendCommand({0x03, 0x0C, 0x00}));
    EXPECT_EQ(caller->ReadEvent(kWait), (Bytes{0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00}));
    ASSERT_TRUE(caller->SendAcl(Acl(300)));
    EXPECT_EQ(caller->ReadAcl(kWait), Acl(300)) << "the radio loops ACL back";
}

TEST_F(SlotwireDriver, ChunksNeverLeaveShortTails) {
    Start();
    auto caller = Open();
    rig_->controller()->Capture(HciType::kAcl, true);
    // The bus carries the data plus 4 bytes of ACL head and 4 of card head. For 505 that is 513:
    // one full 512-byte block would leave a tail of 1, so the packet is halved into 256 + 257. For
    // 1016 it is 1024, two full blocks with no tail.
    struct Case {
        size_t data;
        std::vector<uint32_t> chunks;  // head included
    } cases[] = {
        {505, {256, 257}},  // 513 bytes with the 512-byte block
        {507, {257, 258}},  // 515: no 3-byte tail
        {1016, {512, 512}},
        {20, {28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        rig_->card()->ClearOperations();
        DWORD actual = 0;
        Bytes acl = Acl(c.data);
        ASSERT_TRUE(caller->Control(btd::kSendAcl, acl.data(), static_cast<DWORD>(acl.size()), nullptr, 0, &actual));
        // The count covers the caller's packet with its ACL head but not the card's head: 509 for
        // 505 data bytes, while 513 cross the bus.
        EXPECT_EQ(actual, acl.size()) << "Slotwire reports the bytes sent";
        EXPECT_EQ(Transfers(SdStep::kCmd53Write), c.chunks);
        EXPECT_EQ(rig_->controller()->TakeCaptured(HciType::kAcl), acl);
    }
    // Receiving: a 513-byte packet is read as head, then 256 + 257.
    rig_->controller()->Capture(HciType::kAcl, false);
    rig_->card()->ClearOperations();
    // 509 data bytes and the ACL head make 513. When receiving, the card's head is read on its own
    // first, so these 513 are split without it.
    rig_->controller()->SendToHost(HciType::kAcl, Acl(509));
    ASSERT_TRUE(caller->ReadAcl(kWait).has_value());
    EXPECT_EQ(Transfers(SdStep::kCmd53Read), (std::vector<uint32_t>{4, 256, 257}));
}

TEST_F(SlotwireDriver, DataErrorsSendTheWholePacketAgain) {
    // The limit counts attempts, not repeats: by default the third data error ends the send, and
    // MaxRetries 1 means a single attempt. With 0, five failures are followed by a sixth attempt
    // that goes through. Each failure, the time-out included, is followed by one write to 0x11.
    struct Case {
        const char* name;
        std::vector<std::pair<std::u16string, DWORD>> tuning;
        SD_API_STATUS status;
        uint64_t failures;
        bool sent;
        size_t transfers;     // whole-packet attempts
        size_t retry_writes;  // 0x11 = 1 (also after the last failure: the card drops the rest)
    } cases[] = {
        {"two data errors, then through", {}, SD_API_STATUS_CRC_ERROR, 2, true, 3, 2},
        {"three: given up", {}, SD_API_STATUS_CRC_ERROR, 3, false, 3, 3},
        {"MaxRetries 1", {{u"MaxRetries", 1}}, SD_API_STATUS_CRC_ERROR, 1, false, 1, 1},
        {"MaxRetries 0: no limit", {{u"MaxRetries", 0}}, SD_API_STATUS_CRC_ERROR, 5, true, 6, 5},
        {"a time-out is not retried", {}, SD_API_STATUS_DATA_TIMEOUT, 1, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cards_test::SlotwireOptions options;
        options.tuning = c.tuning;
        Start(options);
        auto caller = Open();
        rig_->controller()->Capture(HciType::kAcl, true);
        rig_->card()->ClearOperations();
        // The first chunk of the first attempts fails.
        rig_->card()->FailNext(SdStep::kCmd53Write, c.status, c.failures);
        // With both heads this is 600 + 4 + 4 = 608 bytes, more than one block but less than two.
        // Each attempt therefore begins with exactly one 512-byte chunk, even if it fails there,
        // and counting those chunks counts the attempts.
        Bytes acl = Acl(600);
        SetLastError(0);
        EXPECT_EQ(caller->SendAcl(acl), c.sent ? TRUE : FALSE);
        if (!c.sent) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_DEVICE));
        }
        size_t starts = 0;  // 604 bytes: 512 + 92 per attempt
        for (uint32_t count : Transfers(SdStep::kCmd53Write)) starts += count == 512;
        EXPECT_EQ(starts, c.transfers);
        EXPECT_EQ(Writes(1, 0x11), c.retry_writes);
        if (c.sent) {
            EXPECT_EQ(rig_->controller()->TakeCaptured(HciType::kAcl), acl);
        }
        // The card is in step for the next packet either way.
        ASSERT_TRUE(caller->SendAcl(Acl(10)));
        // Had part of the failed packet stayed in the card, this short one could not come out
        // alone and unchanged.
        EXPECT_EQ(rig_->controller()->TakeCaptured(HciType::kAcl), Acl(10));
        EXPECT_EQ(rig_->card()->DroppedCorruptPackets(), 0u);
        // The caller's handle has to close before the rig unloads the driver under it; the next
        // case then starts both anew with its own tuning.
        caller.reset();
        rig_.reset();
    }
}

TEST_F(SlotwireDriver, ReceiveDataErrorsAreReadAgain) {
    Start();
    auto caller = Open();
    rig_->card()->FailNext(SdStep::kCmd53Read, SD_API_STATUS_CRC_ERROR, 2);  // the head, then the head again
    rig_->controller()->SendToHost(HciType::kEvent, Event(0x0E, 4));
    EXPECT_EQ(caller->ReadEvent(kWait), Event(0x0E, 4));
    // The last acknowledgement may come after the event has been handed to the reader, so the
    // writes are counted only when the card is idle.
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Writes(1, 0x10), 2u + 1u + 1u) << "start-up ack, two retries, the final ack";
}

// Packets the driver cannot take leave the card (no interrupt storm) and
// never reach a ring; the packet after them arrives.
TEST_F(SlotwireDriver, MalformedPacketsAreDiscarded) {
    // Each row breaks one rule. Acl(1021) makes a payload of 1025 bytes; a head length of 2 is
    // less than the head's own 4 bytes; the long event announces 9 parameters but has 2, and the
    // ACL packet announces 16 data bytes but has 2. Services 2 and 4 are the ones used for proper
    // ACL and event packets here.
    struct Case {
        const char* name;
        Bytes raw;
    } cases[] = {
        {"payload above RcvBufferSize", TypeA(Acl(1021), 2)},
        {"service 7", TypeA(Event(0x0E, 2), 7)},
        {"service 1 from the card", TypeA(Event(0x0E, 2), 1)},
        {"head length 2", {2, 0, 0, 4}},
        {"event longer than its packet", TypeA({0x0E, 9, 1, 2}, 4)},
        {"ACL shorter than its head says", TypeA({0x01, 0x20, 0x10, 0x00, 1, 2}, 2)},
        {"event of one byte", TypeA({0x0E}, 4)},
    };
    // Runs the seven packets against cards with and without acknowledgement, each time with a new
    // rig, so one bad packet cannot influence the next case.
    for (bool acknowledge : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (acknowledge ? "" : ", no acknowledgement"));
            cards_test::SlotwireOptions options;
            options.card = host_testing::TypeACardDefaults(acknowledge);
            Start(options);
            auto caller = Open();
            rig_->card()->QueueRaw(c.raw);
            // Queued behind the bad packet, so its arrival shows that the bad one was taken off
            // the card completely and the driver found the next head.
            rig_->controller()->SendToHost(HciType::kEvent, Event(0x0F, 3));
            EXPECT_EQ(caller->ReadEvent(kWait), Event(0x0F, 3));
            ASSERT_TRUE(Idle());
            // A packet left on the card would raise its interrupt again and again; two packets
            // must get by with no more than four callbacks.
            EXPECT_LE(rig_->card()->InterruptCallbacks(), 4u) << "no interrupt storm";
            DWORD actual;
            // Large enough for whichever packet was sent, so the refusals below mean empty queues
            // and not a buffer that is too small.
            BYTE out[2048];
            EXPECT_FALSE(caller->Control(btd::kReadEvent, nullptr, 0, out, sizeof out, &actual));
            EXPECT_FALSE(caller->Control(btd::kReadAcl, nullptr, 0, out, sizeof out, &actual));
            caller.reset();
            rig_.reset();
        }
    }
}

TEST_F(SlotwireDriver, FullRingsDropAndRecover) {
    cards_test::SlotwireOptions options;
    options.tuning = {{u"EventBufferSize", 64}};
    Start(options);
    auto caller = Open();
    // Nobody reads while these six arrive, and Idle then waits until all have left the card, so
    // the drops are over before the first read.
    for (uint8_t i = 0; i < 6; ++i) rig_->controller()->SendToHost(HciType::kEvent, Event(0x10 + i, 18));
    ASSERT_TRUE(Idle());
    // 20-byte events in 64 bytes: three fit (a fourth would fill it exactly).
    for (uint8_t i = 0; i < 3; ++i) EXPECT_EQ(caller->ReadEvent(kWait), Event(0x10 + i, 18));
    EXPECT_FALSE(caller->ReadEvent(0).has_value());
    // A round passes 17 + 27 = 44 bytes through the 64-byte ring and empties it again. Five rounds
    // make 220 bytes, so the entries meet the ring's end at several different positions.
    for (int round = 0; round < 5; ++round) {  // around the ring's end, again and again
        SCOPED_TRACE(round);
        rig_->controller()->SendToHost(HciType::kEvent, Event(0x20, 15));
        rig_->controller()->SendToHost(HciType::kEvent, Event(0x21, 25));
        EXPECT_EQ(caller->ReadEvent(kWait), Event(0x20, 15));
        EXPECT_EQ(caller->ReadEvent(kWait), Event(0x21, 25));
    }
}

TEST_F(SlotwireDriver, ScoBlocksGoOutAsFragmentsAndComeBackAsBlocks) {
    Start();
    auto caller = Open();
    rig_->controller()->Capture(HciType::kSco, true);
    // The length bytes E0 01 are 0x01E0 = 480, which makes four fragments of 120 bytes, each sent
    // with a 3-byte SCO head: 123 bytes.
    Bytes block = {0x06, 0x00, 0xE0, 0x01};  // 480 data bytes
    for (int i = 0; i < 480; ++i) block.push_back(static_cast<uint8_t>(i));
    ASSERT_TRUE(caller->SendScoBlock(block));
    for (int i = 0; i < 4; ++i) {
        auto packet = rig_->controller()->TakeCaptured(HciType::kSco);
        ASSERT_TRUE(packet.has_value());
        EXPECT_EQ(packet->size(), 123u) << "120-byte fragments";
        EXPECT_EQ((*packet)[2], 120);
        // The data counts upwards and wraps at 256, so the fragments must begin with 0, 120, 240
        // and 104. This fixes their order and shows that no byte was lost between them.
        EXPECT_EQ((*packet)[3], static_cast<uint8_t>(i * 120));
    }
    DWORD returned;
    // One byte more than the largest block, which is 4 bytes of head and 2040 of data.
    Bytes big(2045, 0);
    SetLastError(0);
    EXPECT_FALSE(caller->Control(btd::kSendSarSco, big.data(), 2045, nullptr, 0, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_DEVICE));

    rig_->controller()->Capture(HciType::kSco, false);
    // 34 packets of 60 bytes fill the 2040 data bytes of a block. It is handed over only when
    // another packet no longer fits, so the 35th is needed to release it and is not part of the
    // 2044 bytes read.
    for (int i = 0; i < 35; ++i) {
        Bytes packet = {0x06, 0x00, 60};
        for (int k = 0; k < 60; ++k) packet.push_back(static_cast<uint8_t>(i + k));
        rig_->controller()->SendToHost(HciType::kSco, packet);
    }
    auto blocks = caller->ReadScoBlocks(kWait);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size(), 2044u);
    BYTE out[256];
    EXPECT_FALSE(caller->Control(btd::kReadSco, nullptr, 0, out, sizeof out, &returned)) << "SCO only as blocks";
    SetLastError(0);
    EXPECT_FALSE(caller->Control(btd::kReadSarSco, nullptr, 0, out, 0, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(SlotwireDriver, BlocksNeedAnOpenLink) {
    Start();
    // Opens the device without OpenLink, unlike the fixture's Open, so the driver has a handle but
    // no link when the block arrives.
    TransportCaller caller;
    SetLastError(0);
    EXPECT_FALSE(caller.SendScoBlock({0x06, 0x00, 0x00, 0x00}));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_DEVICE));
}

TEST_F(SlotwireDriver, OneBitWhileIdleWidensTheBusAroundTransfers) {
    cards_test::SlotwireOptions options;
    options.tuning = {{u"Force1Bit", 0}, {u"Card1BitWhileIdle", 1}};
    Start(options);
    auto caller = Open();
    rig_->card()->ClearOperations();
    ASSERT_TRUE(caller->SendCommand({0x03, 0x0C, 0x00}));
    ASSERT_TRUE(caller->ReadEvent(kWait).has_value());
    ASSERT_TRUE(Idle());
    // The low two bits of the bus control register choose the width: 0x82 selects 4-bit and 0x80
    // 1-bit.
    std::vector<uint8_t> widths;
    for (const SdOperation& op : rig_->card()->Operations())
        if (op.step == SdStep::kRegisterWrite && op.function == 0 && op.address == SD_IO_REG_BUS_CONTROL)
            widths.push_back(op.value);
    // The command and its event each need the bus, and each use widens it and narrows it again, so
    // two uses make four writes.
    ASSERT_GE(widths.size(), 4u);
    // Strict alternation that starts with the wide value shows that no transfer leaves the bus
    // wide for the next one.
    for (size_t i = 0; i < widths.size(); ++i) EXPECT_EQ(widths[i], i % 2 ? 0x80 : 0x82) << i;
    EXPECT_EQ(rig_->card()->Register(0, SD_IO_REG_BUS_CONTROL), 0x80) << "1-bit when idle";
}

TEST_F(SlotwireDriver, EjectionDuringTraffic) {
    Start();
    auto caller = Open();
    for (uint8_t i = 0; i < 3; ++i) rig_->controller()->SendToHost(HciType::kEvent, Event(0x30 + i, 8));
    // The three events must be in the driver's queue before the card goes, since they could not be
    // fetched from it afterwards.
    ASSERT_TRUE(Idle());
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    std::thread sender([&] {
        while (!stop) {
            SetLastError(0);
            // Counts only refusals with the expected error, so a send that fails in another way
            // cannot satisfy the wait below.
            if (!caller->SendAcl(Acl(200)) && GetLastError() == ERROR_IO_DEVICE) ++refused;
        }
    });
    // Waits until packets are really flowing, so the ejection falls among running sends and not
    // before the first one.
    ASSERT_TRUE(WaitUntil([&] { return rig_->controller()->Received(HciType::kAcl) > 5; }));
    rig_->card()->Eject();
    // Several refusals in a row show that sends after the ejection come back with an error instead
    // of hanging.
    ASSERT_TRUE(WaitUntil([&] { return refused > 3; }));
    stop = true;
    // The thread uses the caller, so it has to end before the caller is used here alone and then
    // closed.
    sender.join();
    // Read with no wait and in the order sent: losing the card must not empty the queue.
    for (uint8_t i = 0; i < 3; ++i) EXPECT_EQ(caller->ReadEvent(0), Event(0x30 + i, 8)) << "queued before it went";
    DWORD returned;
    SetLastError(0);
    EXPECT_FALSE(caller->Control(btd::kSendCommand, Bytes{3, 0x0C, 0}.data(), 3, nullptr, 0, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_DEVICE));
    caller.reset();
    rig_->UnloadDriver();
}

TEST_F(SlotwireDriver, OpenAccessMatrix) {
    Start();
    constexpr DWORD RW = GENERIC_READ | GENERIC_WRITE, R = GENERIC_READ, W = GENERIC_WRITE;
    // The order of the rows matters, as each depends on what the earlier ones left open. Refused
    // opens give no handle, so handles[0] is the read-write one and handles[1] and handles[2] are
    // the read-only ones.
    std::vector<HANDLE> handles = cards_test::RunOpenSteps({
        {"read-only first", R, false, ERROR_ACCESS_DENIED},
        {"write-only", W, false, ERROR_INVALID_ACCESS},
        {"no access", 0x100, false, ERROR_INVALID_ACCESS},
        {"read-write", RW, true, 0},
        {"a second read-write", RW, false, ERROR_ACCESS_DENIED},
        {"read-only beside it", R, true, 0},
        {"another read-only", R, true, 0},
    });
    // The read-write handle closes; the read-only ones keep working and a
    // new read-write open is let in.
    CloseHandle(handles[0]);
    DWORD returned;
    BYTE out[64];
    EXPECT_FALSE(DeviceIoControl(handles[1], btd::kReadEvent, nullptr, 0, out, sizeof out, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "an empty queue, not a bad handle";
    // This succeeds because closing the first read-write handle freed its place, although two
    // read-only handles are still open.
    HANDLE again = CreateFileW(u"BTD1:", RW, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
    CloseHandle(handles[1]);
    CloseHandle(handles[2]);
}

// Slotwire creates all four events of the open record (error 8 when one
// cannot be).
TEST_F(SlotwireDriver, AnEventThatCannotBeCreatedFailsTheOpen) {
    Start();
    // Each entry stands for one field of the open record. All are false, so one name that cannot
    // be used is enough to fail the whole open, and the events made for the other fields must be
    // gone afterwards.
    const bool opens[4] = {false, false, false, false};
    cards_test::CheckOpenWithEventNamesTaken("SlotwireOpen", opens, ERROR_NOT_ENOUGH_MEMORY);
}

// The events belong to the link: a read-only close leaves them working.
TEST_F(SlotwireDriver, EventsLastUntilTheLastClose) {
    Start();
    auto caller = Open();
    HANDLE reader = CreateFileW(u"BTD1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    // Sent only after the reader has closed, so the signal cannot date from before that close.
    rig_->controller()->SendToHost(HciType::kEvent, Event(0x0E, 2));
    EXPECT_EQ(WaitForSingleObject(caller->event(host_testing::BtdEvent::kHciEvent), kWait), WAIT_OBJECT_0);
}

TEST_F(SlotwireDriver, ReadsRefuseMissingBuffers) {
    Start();
    auto caller = Open();
    // With an event waiting, the read below can fail only because of its missing buffer and not
    // because the queue is empty.
    rig_->controller()->SendToHost(HciType::kEvent, Event(0x0E, 2));
    ASSERT_TRUE(Idle());
    DWORD returned;
    SetLastError(0);
    EXPECT_FALSE(caller->Control(btd::kReadEvent, nullptr, 0, nullptr, 64, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_FALSE(caller->Control(btd::kSendAcl, nullptr, 8, nullptr, 0, &returned));
    // Here the input pointer is missing although the size says 8 bytes; the check must come before
    // anything is sent.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A refused read must not use up the event: it is still there without any further wait.
    EXPECT_EQ(caller->ReadEvent(0), Event(0x0E, 2)) << "still there";
}

// Sends run side by side from several threads; each packet crosses the bus
// whole (one packet on the bus at a time), SCO fragments included.
TEST_F(SlotwireDriver, ConcurrentSendsStayWhole) {
    Start();
    auto caller = Open();
    rig_->controller()->Capture(HciType::kAcl, true);
    rig_->controller()->Capture(HciType::kSco, true);
    constexpr int kThreads = 4, kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread fills its packets with its own number, so every data byte tells which
            // thread it came from.
            for (int i = 0; i < kEach; ++i) EXPECT_TRUE(caller->SendAcl(Acl(700, static_cast<uint8_t>(t))));
        });
    Bytes block = {0x06, 0x00, 0x00, 0x00};
    // 600 data bytes make 5 fragments of 120, so the four blocks give the 20 SCO packets counted
    // below.
    block.insert(block.end(), 600, 0x33);
    threads.emplace_back([&] {
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(caller->SendScoBlock(block));
    });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads * kEach; ++i) {
        auto acl = rig_->controller()->TakeCaptured(HciType::kAcl);
        ASSERT_TRUE(acl.has_value());
        // Checked before the packet is indexed: 700 data bytes and the 4-byte ACL head.
        ASSERT_EQ(acl->size(), 704u);
        // The first data byte names the sending thread, and the packet is compared with a whole
        // one rebuilt from it. A byte from another thread anywhere in it makes the comparison
        // fail. Order between the threads is left open.
        EXPECT_EQ(*acl, Acl(700, (*acl)[4]));
    }
    for (int i = 0; i < 4 * 5; ++i) {
        auto sco = rig_->controller()->TakeCaptured(HciType::kSco);
        ASSERT_TRUE(sco.has_value());
        EXPECT_EQ(sco->size(), 123u);
    }
    // The card's own view: it saw no broken packet and no wrong sequence on the bus while the five
    // threads were sending.
    EXPECT_EQ(rig_->card()->DroppedCorruptPackets(), 0u);
    EXPECT_TRUE(rig_->card()->ProtocolErrors().empty());
}

// The driver goes while the SCO thread and the receive path are busy.
TEST_F(SlotwireDriver, UnloadDuringTraffic) {
    Start();
    auto caller = Open();
    Bytes block = {0x06, 0x00, 0x00, 0x00};
    // The largest block: 2040 data bytes become 17 fragments, so the three blocks keep the SCO
    // path busy with 51 packets.
    block.insert(block.end(), 2040, 0x44);
    std::thread sender([&] {
        for (int i = 0; i < 3; ++i) caller->SendScoBlock(block);
    });
    // None of these 50 events is read, so the receive path is working while the blocks go out, and
    // its queue still holds data at unload.
    for (int i = 0; i < 50; ++i) rig_->controller()->SendToHost(HciType::kEvent, Event(0x0E, 30));
    // The thread sends through the caller, so it must be finished before the caller is closed, and
    // the caller closed before the driver goes.
    sender.join();
    caller.reset();
    rig_->UnloadDriver();
    // The card model belongs to the rig and outlives the driver, so it can be asked whether the
    // driver gave its interrupt back.
    EXPECT_FALSE(rig_->card()->InterruptConnected());
}

}  // namespace
