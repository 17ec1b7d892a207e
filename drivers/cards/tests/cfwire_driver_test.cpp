// Cfwire.dll loaded by the device manager for a CF card model in a socket of
// the host's card services, with the radio model's controller behind it:
// bring-up and its failures, the open matrix, statistics and ready
// indications, reads, noise, overrun, ring overflow and removal.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "btd_interface.h"
#include "cfwire_rig.h"
#include "host_testing/transport_caller.h"
#include "rig_test.h"

namespace {

using host_testing::Bytes;
using host_testing::HciType;
using host_testing::PcmciaBuild;
using host_testing::TransportCaller;
using host_testing::WaitUntil;
namespace btd = host_testing::btd;
namespace uart = host_testing::uart;

// Five seconds of real time on the rig's fast device clock (a packet on its
// way ends the wait when it comes; only a lost one waits it out).
constexpr DWORD kWait = static_cast<DWORD>(5000 * cards_test::kRigClockScale);
constexpr DWORD RW = GENERIC_READ | GENERIC_WRITE;

// Fills the payload with the event's own code, so bytes from another event would show. Event(0x0E,
// 3) is 0E 03 0E 0E 0E, two bytes longer than `length`.
Bytes Event(uint8_t code, uint8_t length) {
    Bytes e = {code, length};
    e.insert(e.end(), length, code);
    return e;
}

// The length goes in little-endian: Acl(300, 7) starts 01 20 2C 01, since 300 is 0x012C, and 300
// sevens follow, 304 bytes in all.
Bytes Acl(uint16_t data, uint8_t tag) {
    Bytes p = {0x01, 0x20, static_cast<uint8_t>(data), static_cast<uint8_t>(data >> 8)};
    p.insert(p.end(), data, tag);
    return p;
}

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
BtdStatistics Statistics(TransportCaller& caller) {
    BtdStatistics stats;
    DWORD returned = 0;
    EXPECT_TRUE(caller.Control(btd::kGetStatistics, nullptr, 0, &stats, sizeof stats, &returned));
    EXPECT_EQ(returned, sizeof stats);
    return stats;
}

class CfwireDriver : public cards_test::RigTest<cards_test::CfwireRig> {
protected:
    // Returns a snapshot, so a test has to call it again after each step that may change the
    // socket.
    host_testing::SocketState Socket() { return host_testing::GetSocketState(rig_->options().socket); }
};

TEST_F(CfwireDriver, ResetCommandIsAnswered) {
    Start();
    auto caller = Open();
    // Opcode 0x0C03 (HCI Reset) in little-endian order, with no parameters. The answer is a
    // Command Complete event with 4 parameter bytes: one command allowed, the same opcode, and
    // status 0.
    ASSERT_TRUE(caller->SendCommand({0x03, 0x0C, 0x00}));
    EXPECT_EQ(caller->ReadEvent(kWait), (Bytes{0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00}));
    ASSERT_TRUE(caller->SendAcl(Acl(300, 7)));
    EXPECT_EQ(caller->ReadAcl(kWait), Acl(300, 7)) << "the radio loops ACL back";
    // The list must hold exactly one frame, so the command and the ACL packet above added no
    // control frames.
    EXPECT_EQ(rig_->card()->ControlFrames(), std::vector<Bytes>{(Bytes{0x07, 0x00})}) << "the open control frame";
}

// Follows one open and close through the card services, checking the calls, what each asked for
// and what is given back.
TEST_F(CfwireDriver, BringUpAndRelease) {
    cards_test::CfwireOptions options;
    // The socket, function, stride, I/O base and configuration index are set explicitly, so the
    // checks below follow these values through to the card services.
    options.socket = 2;
    options.function = 1;
    options.stride = 2;
    options.card.io_base = 0x200;
    options.card.config_index = 0x25;
    Start(options);
    // Drops the calls made while starting, so the list below belongs to the open alone.
    host_testing::ClearCardServicesCalls();
    HANDLE h = CreateFileW(u"BTD1:", RW, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The order is part of the check: the tuples are read before a client is registered, and the
    // interrupt is requested last.
    EXPECT_EQ(host_testing::CardServicesCalls(),
              (std::vector<std::string>{"CardGetFirstTuple", "CardGetTupleData", "CardRegisterClient",
                                        "CardRequestWindow", "CardResetFunction", "CardGetParsedTuple", "CardMapWindow",
                                        "CardRequestConfiguration", "CardRequestIRQ"}));
    auto state = Socket();
    EXPECT_EQ(state.last_registration.fAttributes, 0x001C);
    EXPECT_EQ(state.last_registration.fEventMask, 0xFFFF);
    EXPECT_EQ(state.last_window.fAttributes, 1);
    EXPECT_EQ(state.last_window.uWindowSize, 32u);
    EXPECT_EQ(state.last_window.fAccessSpeed, 0x80);
    EXPECT_EQ(state.mapped_address, 0x260u);
    EXPECT_EQ(state.mapped_size, 32u);
    // The socket, function and configuration index chosen above appear as the first, second and
    // tenth bytes.
    EXPECT_EQ(state.configuration,
              (Bytes{2, 1, 0x02, 0x01, 0x02, 0x32, 0x00, 0x00, 0x07, 0x25, 0x29, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(state.irq);
    using W = std::pair<int, uint8_t>;
    // Each pair is a UART register and the value written. Modem control grows bit by bit: 0x08 is
    // OUT2, 0x09 adds DTR and 0x0B adds RTS.
    EXPECT_EQ(rig_->card()->RegisterWrites(), (std::vector<W>{{1, 0x0D}, {4, 0x08}, {2, 0x87}, {4, 0x09}, {4, 0x0B}}))
        << "IER, MCR with OUT2, FIFOs, DTR, RTS";

    // Traffic through the wide stride.
    DWORD returned;
    // A raw handle has no TransportCaller to open the link for it, so the open record is passed by
    // hand before the first command.
    std::vector<uint8_t> record = TransportCaller().OpenRecord();
    ASSERT_TRUE(DeviceIoControl(h, btd::kOpen, record.data(), 200, nullptr, 0, &returned, nullptr));
    Bytes reset = {0x03, 0x0C, 0x00};
    ASSERT_TRUE(DeviceIoControl(h, btd::kSendCommand, reset.data(), 3, nullptr, 0, &returned, nullptr));
    // Waiting until the command has arrived keeps its register writes ahead of those made by the
    // close.
    ASSERT_TRUE(WaitUntil([&] { return rig_->controller()->Received(HciType::kCommand) == 1; }));

    host_testing::ClearCardServicesCalls();
    CloseHandle(h);
    // One call is enough: the checks below find the window and the interrupt gone along with the
    // client.
    EXPECT_EQ(host_testing::CardServicesCalls(), std::vector<std::string>{"CardDeregisterClient"});
    auto writes = rig_->card()->RegisterWrites();
    // The last two writes turn off the UART's interrupts and then its modem control lines.
    EXPECT_EQ(std::vector<W>(writes.end() - 2, writes.end()), (std::vector<W>{{1, 0x00}, {4, 0x00}}));
    state = Socket();
    EXPECT_EQ(state.clients, 0u);
    EXPECT_EQ(state.windows, 0u);
    EXPECT_FALSE(state.irq);
}

// Each card services call of the bring-up fails in turn: the open fails
// with error 2404 and the card keeps nothing (the reset's result is not
// looked at).
TEST_F(CfwireDriver, AFailureAtEveryBringUpStep) {
    // The same calls, in the same order, as the list in BringUpAndRelease; a call added to the
    // bring-up belongs in both.
    const char* steps[] = {"CardGetFirstTuple", "CardGetTupleData",         "CardRegisterClient",
                           "CardRequestWindow", "CardResetFunction",        "CardGetParsedTuple",
                           "CardMapWindow",     "CardRequestConfiguration", "CardRequestIRQ"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        // A new rig for each step, so one failure cannot leave traces in the next.
        Start();
        host_testing::FailCardServicesCalls(step, 0);
        SetLastError(0);
        HANDLE h = CreateFileW(u"BTD1:", RW, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        auto state = Socket();
        if (std::string(step) == "CardResetFunction") {
            EXPECT_NE(h, INVALID_HANDLE_VALUE);
            CloseHandle(h);
            // The open succeeded here, so the state is read again after the close and the checks
            // below fit both branches.
            state = Socket();
        } else {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_IN_USE));
        }
        EXPECT_EQ(state.clients, 0u);
        EXPECT_EQ(state.windows, 0u);
        EXPECT_FALSE(state.irq);
        EXPECT_FALSE(state.configured);
        // The card comes up at the next try.
        host_testing::ClearCardServicesFailures();
        // Opening again on the same rig shows that the failed try left nothing behind that blocks
        // the card.
        TransportCaller caller;
        EXPECT_TRUE(caller.opened());
        // Closed before the rig goes, since the handle belongs to the driver that the rig runs.
        caller.Close();
        rig_.reset();
    }
}

// Each case changes one option, and the open must then fail with the same error and leave no
// client. The last part is the counterpart, an unusual slot setting that does work.
TEST_F(CfwireDriver, CardsAndBindingsThatCannotServe) {
    struct Case {
        const char* name;
        cards_test::CfwireOptions options;
    } cases[] = {
        {"another maker",
         [] {
             // Each lambda is called on the spot, so a case can set one field and keep the
             // defaults for the rest.
             cards_test::CfwireOptions o;
             o.card.manufacturer = 0x0105;
             return o;
         }()},
        {"no slot anywhere",
         [] {
             cards_test::CfwireOptions o;
             o.slot = cards_test::SlotValue::kNowhere;
             return o;
         }()},
        {"an entry point missing",
         [] {
             cards_test::CfwireOptions o;
             o.omit = {"CardPowerOff"};
             return o;
         }()},
        {"Windows CE 3.0 services",
         [] {
             cards_test::CfwireOptions o;
             // The mirror of the Windows CE 3.0 test, where that build accepts these services and
             // refuses the kCe4 ones.
             o.build = PcmciaBuild::kCe30;
             return o;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.options);
        SetLastError(0);
        EXPECT_EQ(CreateFileW(u"BTD1:", RW, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_IN_USE));
        EXPECT_EQ(Socket().clients, 0u);
        rig_.reset();
    }
    // Here the slot can be found, though in another place, so this open succeeds where the
    // kNowhere case failed.
    cards_test::CfwireOptions scan;
    scan.slot = cards_test::SlotValue::kActiveKey;
    Start(scan);
    TransportCaller caller;
    EXPECT_TRUE(caller.opened()) << "the slot found among the active keys";
}

TEST_F(CfwireDriver, OpenAccessMatrix) {
    Start();
    constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE;
    // The steps run in order and successful handles stay open, so each result depends on the rows
    // before it: read-only is refused as the first open but accepted beside a read-write one.
    std::vector<HANDLE> handles = cards_test::RunOpenSteps({
        {"read-only first", R, false, ERROR_ACCESS_DENIED},
        {"write-only", W, false, ERROR_INVALID_ACCESS},
        {"read-write", RW, true, 0},
        {"a second read-write", RW, false, ERROR_ACCESS_DENIED},
        {"read-only beside it", R, true, 0},
    });
    // The two successful rows, read-write first and read-only second.
    ASSERT_EQ(handles.size(), 2u);
    // Closes the read-write handle first; the read-only one left over must keep the card up by
    // itself.
    CloseHandle(handles[0]);
    EXPECT_TRUE(Socket().irq) << "released only at the last close";
    CloseHandle(handles[1]);
    EXPECT_FALSE(Socket().irq);
    EXPECT_EQ(Socket().clients, 0u);
}

// Cfwire creates the HCI event and ACL events only (error 31 when one cannot
// be); the SCO names are not looked at.
TEST_F(CfwireDriver, AnEventThatCannotBeCreatedFailsTheOpen) {
    Start();
    // One entry per event name, telling whether the link still opens when that name is taken: the
    // HCI event and ACL names stop it, the two SCO names do not.
    const bool opens[4] = {false, false, true, true};
    cards_test::CheckOpenWithEventNamesTaken("CfwireOpen", opens, ERROR_GEN_FAILURE);
}

TEST_F(CfwireDriver, StatisticsAfterTheOpen) {
    Start();
    auto caller = std::make_unique<TransportCaller>();
    ASSERT_TRUE(caller->opened());
    BtdStatistics stats = Statistics(*caller);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&stats);
    // Comparing raw bytes pins the layout as well as the values. Three bytes are set, and every
    // counter after them must still be 0.
    Bytes expected(40, 0);
    expected[0] = 2, expected[2] = 5, expected[3] = 2;
    EXPECT_EQ(Bytes(bytes, bytes + 40), expected);
    // One byte short of the record, which is refused rather than filled in part.
    BYTE small[39];
    DWORD returned;
    SetLastError(0);
    EXPECT_FALSE(caller->Control(btd::kGetStatistics, nullptr, 0, small, sizeof small, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The size is right this time, so the missing buffer alone must cause the refusal.
    EXPECT_FALSE(caller->Control(btd::kGetStatistics, nullptr, 0, nullptr, 40, &returned));
}

TEST_F(CfwireDriver, SendsWaitForTheCardsReadyIndication) {
    cards_test::CfwireOptions options;
    // The card withholds its ready indications, so each send has to run into the time limit.
    options.card.ready_indications = false;
    Start(options);
    auto caller = Open();  // the open frame waited too
    // Capturing keeps the command at the controller, so the test can check that it still went out
    // whole.
    rig_->controller()->Capture(HciType::kCommand, true);
    DWORD before = GetTickCount();
    ASSERT_TRUE(caller->SendCommand({0x03, 0x0C, 0x00}));
    EXPECT_GE(GetTickCount() - before, 500u) << "the whole wait, then it goes anyway";
    EXPECT_EQ(rig_->controller()->TakeCaptured(HciType::kCommand), (Bytes{0x03, 0x0C, 0x00}));
    BtdStatistics stats = Statistics(*caller);
    // One for the open's control frame and one for this command.
    EXPECT_EQ(stats.sendsWithoutReady, 2u);
    EXPECT_EQ(stats.readyTimeouts, 2u);

    // A single indication, which the next send can use without waiting.
    rig_->card()->GiveReadyIndication();
    // The indication has to cross the line first; a send before that would time out and raise the
    // counters.
    ASSERT_TRUE(WaitUntil([&] { return rig_->card()->LineIdle(); }));
    ASSERT_TRUE(caller->SendCommand({0x01, 0x10, 0x00}));
    stats = Statistics(*caller);
    EXPECT_EQ(stats.sendsWithoutReady, 2u) << "an indication was waiting";
    EXPECT_EQ(stats.readyTimeouts, 2u);
}

TEST_F(CfwireDriver, ReadsNeedTheOpenAndNeverWait) {
    Start();
    TransportCaller caller;
    DWORD returned;
    BYTE out[64];
    SetLastError(0);
    EXPECT_FALSE(caller.Control(btd::kReadEvent, nullptr, 0, out, sizeof out, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "no rings before IOCTL_BTD_OPEN";
    ASSERT_TRUE(caller.OpenLink());
    // With their two header bytes these are events of 10, 20 and 30 bytes, with codes 0x18, 0x22
    // and 0x2C.
    for (uint8_t length : {8, 18, 28}) rig_->controller()->SendToHost(HciType::kEvent, Event(0x10 + length, length));
    ASSERT_TRUE(rig_->Settle());
    // A gathering read takes whole events while they fit: 10 + 20 = 30 goes into 35 bytes, and the
    // third would need 60.
    ASSERT_TRUE(caller.Control(btd::kReadEvents, nullptr, 0, out, 35, &returned));
    EXPECT_EQ(returned, 30u) << "events of 10 and 20 bytes";
    // Still signalled after the gathering read, because the third event is waiting.
    EXPECT_EQ(WaitForSingleObject(caller.event(host_testing::BtdEvent::kHciEvent), 0), WAIT_OBJECT_0);
    ASSERT_TRUE(caller.Control(btd::kReadEvent, nullptr, 0, out, sizeof out, &returned));
    EXPECT_EQ(returned, 30u);
    // An empty ring is a success with 0 bytes, not an error and not a wait.
    ASSERT_TRUE(caller.Control(btd::kReadEvent, nullptr, 0, out, sizeof out, &returned));
    EXPECT_EQ(returned, 0u);
    // A missing buffer is refused even though there is nothing to copy.
    EXPECT_FALSE(caller.Control(btd::kReadEvent, nullptr, 0, nullptr, 64, &returned));
}

TEST_F(CfwireDriver, NoiseAndOverrunCostFramesNotFooting) {
    Start();
    auto caller = Open();
    // Stray bytes ahead of a good event: the receiver has to drop them and find the start of the
    // next frame.
    rig_->card()->QueueLineBytes({0x00, 0x84, 0x13, 0xFF, 0x80, 0x07});
    rig_->controller()->SendToHost(HciType::kEvent, Event(0x0E, 3));
    EXPECT_EQ(caller->ReadEvent(kWait), Event(0x0E, 3));

    // Taken before the overrun, so the difference below covers the interrupts it causes.
    uint64_t before = rig_->card()->InterruptCalls();
    rig_->card()->InjectOverrun(40);
    ASSERT_TRUE(rig_->Settle());
    EXPECT_EQ(Statistics(*caller).lineStatus, 1u);
    // A line error that was not cleared would keep raising interrupts; a small count shows that it
    // was dealt with.
    EXPECT_LT(rig_->card()->InterruptCalls() - before, 20u) << "no interrupt storm";
    rig_->card()->InjectFramingError(0x84);
    // All five must come back in order and unchanged, so the bad byte before them cost none of
    // these frames.
    for (uint8_t i = 0; i < 5; ++i) rig_->controller()->SendToHost(HciType::kAcl, Acl(100, i));
    for (uint8_t i = 0; i < 5; ++i) EXPECT_EQ(caller->ReadAcl(kWait), Acl(100, i));
}

// Sends more than the ring can hold without reading, then checks that each frame was either kept
// whole or counted as dropped.
TEST_F(CfwireDriver, AFullAclRingDropsWholeFrames) {
    Start();
    auto caller = Open();
    constexpr int kFrames = 600;  // 175000 bytes hold about 500 reserves of 350
    // Each frame is 344 bytes. The tag is the low byte of i, so it wraps after 256 frames and
    // frame 256 has tag 0 again.
    for (int i = 0; i < kFrames; ++i) rig_->controller()->SendToHost(HciType::kAcl, Acl(340, static_cast<uint8_t>(i)));
    ASSERT_TRUE(rig_->Settle());
    DWORD dropped = Statistics(*caller).dropped;
    EXPECT_GT(dropped, 0u);
    int got = 0, last = -1;
    // A wait of 0 ends the loop at the first read that finds the ring empty.
    while (auto acl = caller->ReadAcl(0)) {
        ASSERT_EQ(acl->size(), 344u);
        // The size and the fill check together catch a frame that was cut short or mixed with
        // another.
        EXPECT_EQ(*acl, Acl(340, (*acl)[4]));
        // Only neighbours are compared, because the tags wrap. The starting -1 becomes 0xFF, which
        // differs from the first frame's tag 0.
        EXPECT_NE((*acl)[4], static_cast<uint8_t>(last)) << "in order, no repeats";
        last = (*acl)[4];
        ++got;
    }
    // Any frame lost without being counted, or delivered twice, would upset this sum.
    EXPECT_EQ(got + static_cast<int>(dropped), kFrames);
    rig_->controller()->SendToHost(HciType::kAcl, Acl(10, 0xAB));
    EXPECT_EQ(caller->ReadAcl(kWait), Acl(10, 0xAB)) << "room again after the reads";
}

TEST_F(CfwireDriver, RemovalDuringTraffic) {
    Start();
    auto caller = Open();
    // Left unread on purpose: they wait in the ring and are read after the card has gone.
    for (uint8_t i = 0; i < 3; ++i) rig_->controller()->SendToHost(HciType::kEvent, Event(0x30 + i, 5));
    ASSERT_TRUE(rig_->Settle());
    // Atomic because the sender thread and the test both use them.
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    std::thread sender([&] {
        while (!stop) {
            SetLastError(0);
            // Counts just the refusals with this error, so a send that fails for another reason
            // does not end the wait below.
            if (!caller->SendAcl(Acl(300, 1)) && GetLastError() == ERROR_IO_DEVICE) ++refused;
        }
    });
    // Makes sure that packets are flowing when the card is pulled.
    ASSERT_TRUE(WaitUntil([&] { return rig_->controller()->Received(HciType::kAcl) > 5; }));
    host_testing::RemovePcCard(rig_->options().socket);
    // Read after the removal, so any later interrupt would change the number.
    uint64_t calls = rig_->card()->InterruptCalls();
    // With nothing taking its bytes the transmit ring fills, and sends are
    // refused instead of overwriting what waits.
    ASSERT_TRUE(WaitUntil([&] { return refused > 0; }, std::chrono::seconds(30)));
    stop = true;
    // The thread uses the caller, so it has to end before the caller is reset.
    sender.join();
    EXPECT_EQ(rig_->card()->InterruptCalls(), calls) << "a pulled card does not interrupt";
    BYTE out[64];
    DWORD returned;
    for (uint8_t i = 0; i < 3; ++i) {
        // Reads are served from the ring, so they still work without the card.
        ASSERT_TRUE(caller->Control(btd::kReadEvent, nullptr, 0, out, sizeof out, &returned));
        EXPECT_EQ(Bytes(out, out + returned), Event(0x30 + i, 5));
    }
    // Closing must still release the client when its card is no longer in the socket.
    caller.reset();
    EXPECT_EQ(Socket().clients, 0u) << "released at the close";
}

// The transmitter-empty interrupt is on exactly while bytes wait in the
// transmit ring; a burst never overruns the card's transmitter.
TEST_F(CfwireDriver, TransmitterInterruptOnlyWhileBytesWait) {
    Start();
    auto caller = Open();
    rig_->controller()->Capture(HciType::kAcl, true);
    // Lets the traffic of the open finish, so its register writes fall before the mark taken next.
    ASSERT_TRUE(rig_->Settle());
    // Marks where this test's writes begin; the bring-up's own interrupt-enable write lies before
    // it.
    size_t before = rig_->card()->RegisterWrites().size();
    // A busy card: the first frame stays in its transmitter, so the second
    // one waits in the ring for the transmitter-empty interrupt.
    rig_->card()->HoldTransmitter(true);
    ASSERT_TRUE(caller->SendAcl(Acl(340, 1)));
    ASSERT_TRUE(caller->SendAcl(Acl(340, 2)));
    rig_->card()->HoldTransmitter(false);
    EXPECT_EQ(rig_->controller()->TakeCaptured(HciType::kAcl), Acl(340, 1));
    EXPECT_EQ(rig_->controller()->TakeCaptured(HciType::kAcl), Acl(340, 2));
    ASSERT_TRUE(rig_->Settle());
    // Read once both frames have arrived and the line has settled, so the write that turns the
    // interrupt off is included.
    auto writes = rig_->card()->RegisterWrites();
    std::vector<uint8_t> ier;
    // Keeps the values written to the interrupt-enable register, in order; the first and last of
    // them are what matters.
    for (size_t i = before; i < writes.size(); ++i)
        if (writes[i].first == uart::kInterruptEnable) ier.push_back(writes[i].second);
    ASSERT_FALSE(ier.empty());
    EXPECT_EQ(ier.front() & uart::kIerTransmitterEmpty, uart::kIerTransmitterEmpty) << "on while bytes wait";
    // The same value that the bring-up writes, with the transmitter-empty bit clear.
    EXPECT_EQ(ier.back(), 0x0D) << "off once the ring is empty";
    // No byte was written to the transmitter while it was full, even after it had been held.
    EXPECT_EQ(rig_->card()->TransmitLost(), 0u);
}

}  // namespace
