// Cfwire's parts, and its entry points linked into the test: the frame
// parser and packet rings, card services binding, the card's slot, and the
// driver's end with opens still counted.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "card_services_binding.h"
#include "cf_bringup.h"
#include "cf_card_state.h"
#include "cf_uart.h"
#include "cfwire_rig.h"
#include "host_testing/pc_card_rig.h"
#include "lgx_client.h"

extern "C" {
DWORD_PTR BTD_Init(LPCWSTR activeKey, LPCVOID);
BOOL BTD_Deinit(DWORD_PTR context);
DWORD_PTR BTD_Open(DWORD_PTR context, DWORD access, DWORD share);
BOOL BTD_Close(DWORD_PTR context);
BOOL BTD_IOControl(DWORD_PTR context, DWORD code, PBYTE in, DWORD inSize, PBYTE out, DWORD outSize, PDWORD actual);
}

namespace {

using host_testing::Bytes;

// A card state with a context and rings, fed bytes as if the UART had
// received them.
class CfwireParser : public ::testing::Test {
protected:
    // The memsets have to come before the rings are made, since afterwards they would wipe the
    // rings' pointers and indexes.
    void SetUp() override {
        card_ = std::make_unique<CfCardState>();
        context_ = std::make_unique<CfCardContext>();
        memset(card_.get(), 0, sizeof(CfCardState));
        memset(context_.get(), 0, sizeof(CfCardContext));
        card_->context = context_.get();
        CfByteRingInit(&card_->receive);
        ASSERT_TRUE(CfPacketRingCreate(&context_->events, CF_EVENT_RING_SIZE));
        ASSERT_TRUE(CfPacketRingCreate(&context_->acl, 2000));
        ASSERT_TRUE(CfPacketRingCreate(&context_->control, CF_CONTROL_RING_SIZE));
    }
    // Table-driven tests also call TearDown and SetUp by hand between cases, so the pair must
    // leave a complete new state; the framework's own TearDown then frees the last one.
    void TearDown() override {
        CfPacketRingFree(&context_->events);
        CfPacketRingFree(&context_->acl);
        CfPacketRingFree(&context_->control);
        CfByteRingDelete(&card_->receive);
    }
    // Plays the part of the receive interrupt: puts the bytes at the write index, wrapping at
    // CF_BYTE_RING_SIZE, and then runs the parser once over all of them. There is no check for
    // room, so the bytes of one call, plus what the parser left unread before, must stay below the
    // ring's size.
    void Feed(const Bytes& bytes) {
        for (uint8_t b : bytes) {
            card_->receive.data[card_->receive.write] = b;
            card_->receive.write = (card_->receive.write + 1) % CF_BYTE_RING_SIZE;
        }
        CfReceiveParser(card_.get(), FALSE);
    }
    std::vector<Bytes> ReadAll(CfPacketRing* ring) {
        std::vector<Bytes> packets;
        BYTE out[400];
        while (DWORD n = CfReadPackets(ring, FALSE, out, sizeof out)) packets.emplace_back(out, out + n);
        return packets;
    }
    // Builds type, a zero byte and the payload length with its low byte first. An odd payload gets
    // a pad byte that the length does not count: 5 bytes of payload give 4 + 5 + 1 = 10 bytes with
    // a length of 5.
    static Bytes Frame(uint8_t type, Bytes payload) {
        Bytes f = {type, 0, static_cast<uint8_t>(payload.size()), static_cast<uint8_t>(payload.size() >> 8)};
        f.insert(f.end(), payload.begin(), payload.end());
        if (payload.size() & 1) f.push_back(0);
        return f;
    }
    static Bytes Join(std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    }

    std::unique_ptr<CfCardState> card_;
    std::unique_ptr<CfCardContext> context_;
};

TEST_F(CfwireParser, FramesAndNoise) {
    const Bytes event = {0x0E, 3, 1, 2, 3};
    const Bytes good = Frame(0x84, event);
    // All streams but the ACL one end in the good frame, so a parser that loses step shows up as a
    // missing event. The skipped types 0x81, 0x83 and 0x87 carry that same frame as their payload;
    // searching through them for a start byte would give extra events. In the second case the
    // bytes 0x59, 0x01 are the length 0x0159 = 345.
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> events;
        std::vector<Bytes> acl;
        DWORD control;
    } cases[] = {
        {"an odd event with its pad", good, {event}, {}, 0},
        {"length 345 is no frame", Join({{0x84, 0x00, 0x59, 0x01}, good}), {event}, {}, 0},
        {"an empty control frame", Join({{0x80, 0, 0, 0}, good}), {event}, {}, 1},
        {"noise before a frame", Join({{0x00, 0x7F, 0xFF, 0x84, 0x01}, good}), {event}, {}, 0},
        {"a stray start byte right before a frame", Join({{0x84}, good}), {event}, {}, 0},
        {"an ACL frame", Frame(0x82, {1, 0x20, 2, 0, 9, 9}), {}, {{1, 0x20, 2, 0, 9, 9}}, 0},
        {"frames without a ring are skipped whole",
         Join({Frame(0x81, good), Frame(0x83, good), Frame(0x85, {}), Frame(0x87, good), good}),
         {event},
         {},
         0},
        {"a control frame with payload", Join({Frame(0x80, {7, 0}), good}), {event}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Feed(c.stream);
        EXPECT_EQ(ReadAll(&context_->events), c.events);
        EXPECT_EQ(ReadAll(&context_->acl), c.acl);
        EXPECT_EQ(context_->stats.controlFrames, c.control);
        TearDown();  // a fresh parser and rings for the next case
        SetUp();
    }
}

TEST_F(CfwireParser, FramesSplitAcrossInterrupts) {
    Bytes frame = Frame(0x84, {0x0E, 4, 1, 2, 3, 4, 5});
    // The frame is 4 + 7 + 1 = 12 bytes, cut after 1 to 11 of them. At 11 just the pad is missing
    // and the event must still be held back. The fixture is not renewed between cuts, so each
    // finished frame must also leave the parser ready for the next.
    for (size_t cut = 1; cut < frame.size(); ++cut) {
        SCOPED_TRACE(cut);
        Feed(Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_TRUE(ReadAll(&context_->events).empty()) << "nothing until the pad is in";
        Feed(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(cut), frame.end()));
        EXPECT_EQ(ReadAll(&context_->events).size(), 1u);
    }
}

TEST_F(CfwireParser, WrapsBehindAMark) {
    CfPacketRing* ring = &context_->acl;
    // Leaves 300 bytes free at the end and 400 at the start. The entry needs just 10 bytes, so it
    // moves to the start because the ring asks for a whole frame's reserve in one piece, not
    // because of its own size.
    ring->write = static_cast<LONG>(ring->size - 300);
    ring->read = 400;
    Feed(Frame(0x82, {1, 0x20, 1, 0, 7}));
    EXPECT_EQ(ring->start[ring->size - 300], 0xFF) << "the mark where the entry would not fit";
    EXPECT_EQ(ring->start[0], 0x82) << "the entry at the start";
    // Head 4, payload 5 and pad 1: the next entry would begin at 10.
    EXPECT_EQ(ring->write, 4 + 5 + 1);
    // Puts the reader on the 0xFF mark, from which it has to jump to offset 0 to find the entry.
    ring->read = static_cast<LONG>(ring->size - 300);  // as if all before were read
    EXPECT_EQ(ReadAll(ring), std::vector<Bytes>{(Bytes{1, 0x20, 1, 0, 7})});
}

TEST_F(CfwireParser, AFullRingDropsTheFrameAndSkipsItsPayload) {
    CfPacketRing* ring = &context_->acl;
    ring->write = 100;
    ring->read = 300;  // 200 bytes of room: less than a frame's reserve
    // A complete event frame, 84 00 03 00 0E 01 42 00, hidden in the ACL payload. A parser that
    // looked for a start byte straight after the drop would deliver it as an event.
    Bytes inner = Frame(0x84, {0x0E, 1, 0x42});
    Bytes payload = {1, 0x20, static_cast<uint8_t>(inner.size()), 0};
    payload.insert(payload.end(), inner.begin(), inner.end());
    Feed(Frame(0x82, payload));
    EXPECT_EQ(context_->stats.dropped, 1u);
    EXPECT_TRUE(ReadAll(&context_->events).empty()) << "the lost frame's payload is not hunted through";
    // Equal indexes make the ring empty again. The next frame is then read from its first byte,
    // which shows that the skip ended exactly where the lost frame did.
    ring->write = 0;
    ring->read = 0;
    Feed(Frame(0x82, {1, 0x20, 0, 0}));
    EXPECT_EQ(ReadAll(ring).size(), 1u);
}

TEST_F(CfwireParser, ControlFramesAreCountedWithoutEnd) {
    // Nobody reads the control ring here, and still the count has to go on to 500 with no frame
    // booked as dropped.
    for (int i = 0; i < 500; ++i) Feed(Frame(0x80, {static_cast<uint8_t>(i), 0}));
    EXPECT_EQ(context_->stats.controlFrames, 500u);
    EXPECT_EQ(context_->stats.dropped, 0u);
}

TEST_F(CfwireParser, GatheringReadsTakeWholePayloads) {
    // Auto-reset, so the first successful wait uses up the signal. The last wait can then tell
    // whether the event was left set although the ring had become empty.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    context_->events.event = event;
    for (uint8_t length : {10, 20, 30}) {
        Bytes e(length, length);
        // Keeps the event's own length byte true: an event of 10 bytes has 8 after its two-byte
        // head.
        e[1] = static_cast<uint8_t>(length - 2);
        Feed(Frame(0x84, e));
    }
    BYTE out[64];
    // 10 + 20 = 30 bytes fit into 35; the third event would make it 60, so it is left whole for a
    // later read.
    EXPECT_EQ(CfReadPackets(&context_->events, TRUE, out, 35), 30u) << "the first two";
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "one remains";
    // One byte too small for the 30-byte event: nothing is returned and the event stays, as the
    // next read shows.
    EXPECT_EQ(CfReadPackets(&context_->events, TRUE, out, 29), 0u);
    EXPECT_EQ(CfReadPackets(&context_->events, TRUE, out, 64), 30u);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // TearDown still works on this ring, so it must not hold a handle that has been closed.
    context_->events.event = nullptr;
    CloseHandle(event);
}

// ---- Register faults (a card pulled out) ----------------------------------------

// UART registers in an I/O window: each read gives the next scripted value
// of its register, and faults once the script is used up; writes fault.
class ScriptedRegisters : public host_testing::IoWindowHandler {
public:
    explicit ScriptedRegisters(std::map<uint32_t, std::deque<uint8_t>> script) : script_(std::move(script)) {}
    bool Read(uint32_t offset, uint8_t* value) override {
        // Counted before the script is looked at, so a faulting read counts too. With one scripted
        // value, a callback that reads until the fault shows a count of 2.
        ++reads_[offset];
        // A register without a script gets an empty queue here and so faults at its first read.
        std::deque<uint8_t>& values = script_[offset];
        if (values.empty()) return false;
        *value = values.front();
        values.pop_front();
        return true;
    }
    bool Write(uint32_t offset, uint8_t) override {
        // The attempt is counted although it faults; this is how the test sees the single data
        // byte that the callback tried to send.
        ++writes_[offset];
        return false;
    }
    int reads(int reg) { return reads_[reg]; }
    int writes(int reg) { return writes_[reg]; }

private:
    std::map<uint32_t, std::deque<uint8_t>> script_;
    std::map<uint32_t, int> reads_, writes_;
};

// A faulting line-status read counts as "transmitter empty" (never as data
// ready), a faulting modem-status read as 0, and any other faulting access
// ends what the interrupt callback was doing.
TEST_F(CfwireParser, APulledCardEndsEachOperationQuietly) {
    struct Case {
        const char* name;
        uint8_t iir;     // what the one readable IIR read shows (0x01: none readable)
        DWORD queued;    // bytes waiting in the transmit ring
        int data_reads;  // of the data register
        int data_writes;
        DWORD line_status;  // counted line-status interrupts
    } cases[] = {
        {"nothing readable", 0x01, 0, 0, 0, 0},   {"received data", 0xC4, 0, 0, 0, 0},
        {"character time-out", 0xCC, 0, 0, 0, 0}, {"line status", 0xC6, 0, 0, 0, 1},
        {"transmitter empty", 0xC2, 5, 0, 1, 0},  {"modem status", 0xC0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<uint32_t, std::deque<uint8_t>> script;
        // With 0x01 in the table no value is scripted, so the callback's first IIR read already
        // faults and the expected count is 1 instead of 2.
        if (c.iir != 0x01) script[CF_REG_INTERRUPT_ID] = {c.iir};
        auto registers = std::make_shared<ScriptedRegisters>(script);
        host_testing::IoWindow window(CF_REGISTERS, registers);
        ASSERT_TRUE(window.ok());
        // The registers lie one byte apart, so an access through reg[k] reaches the handler with
        // offset k.
        for (int k = 0; k < CF_REGISTERS; ++k) card_->reg[k] = static_cast<BYTE*>(window.base()) + k;
        CfByteRingInit(&card_->transmit);
        // Moves the write index only: the ring then holds c.queued bytes whose values do not
        // matter, as the write of the first one faults.
        card_->transmit.write = c.queued;
        LONG ready = card_->readyCount;

        EXPECT_EQ(CfLineStatus(card_.get()), CF_LSR_TRANSMIT_EMPTY);
        EXPECT_EQ(CfModemStatus(card_.get()), 0);
        CfUartIsr(reinterpret_cast<UINT_PTR>(card_.get()));
        EXPECT_EQ(registers->reads(CF_REG_INTERRUPT_ID), c.iir == 0x01 ? 1 : 2) << "ends at the faulting IIR read";
        EXPECT_EQ(registers->reads(CF_REG_DATA), c.data_reads);
        EXPECT_EQ(registers->writes(CF_REG_DATA), c.data_writes);
        // The data write was tried and failed, so the byte must still count as unsent; the read
        // index may move only after a write that worked.
        EXPECT_EQ(card_->transmit.read, 0u) << "nothing taken from the ring";
        EXPECT_EQ(context_->stats.lineStatus, c.line_status);
        // A modem status interrupt still raises readyCount by one although the status itself read
        // as 0; the other causes leave it alone.
        EXPECT_EQ(card_->readyCount - ready, c.iir == 0xC0 ? 1 : 0);
        CfByteRingDelete(&card_->transmit);
        // The window ends with this pass of the loop, so no pointer into it may stay in the card
        // state.
        for (BYTE*& reg : card_->reg) reg = nullptr;
        TearDown();
        SetUp();
    }
}

// ---- The entry points' checks ----------------------------------------------------

// The context is checked before the actual-size pointer, and the actual
// size is 0 before the code is looked at.
TEST(CfwireControl, ContextThenActualSize) {
    cards_test::CfwireRig rig;
    std::string why;
    ASSERT_TRUE(rig.Prepare(&why)) << why;
    // Prepare leaves the driver unloaded, so the test calls the linked-in entry points itself,
    // with the active key that Prepare wrote.
    DWORD_PTR driver = BTD_Init(cards_test::CfwireRig::kActiveKey, nullptr);
    ASSERT_NE(driver, 0u);
    DWORD_PTR open = BTD_Open(driver, GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_NE(open, 0u);
    // One code is used for all rows, so the differing errors come from the context and the
    // actual-size pointer alone. The row with a valid open and a pointer is the one that gets as
    // far as the code.
    struct Case {
        const char* name;
        DWORD_PTR context;
        bool with_actual;
        DWORD error;
    } cases[] = {
        {"another context without the actual size", open + 1, false, ERROR_INVALID_HANDLE},
        {"another context", open + 1, true, ERROR_INVALID_HANDLE},
        {"the device context", driver, true, ERROR_INVALID_HANDLE},
        {"no actual size", open, false, ERROR_INVALID_PARAMETER},
        {"a code outside the set", open, true, ERROR_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker: it must still be 77 when the context is refused, and 0 when the code is
        // refused, because the size is cleared between those two checks.
        DWORD actual = 77;
        SetLastError(0);
        EXPECT_FALSE(BTD_IOControl(c.context, 0xA7100013, nullptr, 0, nullptr, 0, c.with_actual ? &actual : nullptr));
        EXPECT_EQ(GetLastError(), c.error);
        if (c.with_actual) {
            EXPECT_EQ(actual, c.error == ERROR_INVALID_HANDLE ? 77u : 0u);
        }
    }
    // The open is closed before the driver's context, which it belongs to, is ended.
    EXPECT_TRUE(BTD_Close(open));
    EXPECT_TRUE(BTD_Deinit(driver));
}

// ---- Card services binding and the card's slot --------------------------------

TEST(CfwireBinding, EntryPointsPerBuild) {
    host_testing::TempDeviceRoot root;
    using host_testing::PcmciaBuild;
    // Here module is the set of entry points that "pcmcia.dll" offers, and ce30 the set the driver
    // asks for. Binding is all or nothing: a mismatch, or a single absent entry point such as
    // CardGetStatus, makes it fail.
    struct Case {
        const char* name;
        PcmciaBuild module;
        std::vector<std::string> omit;
        BOOL ce30;
        bool binds;
    } cases[] = {
        {"Windows CE 4", PcmciaBuild::kCe4, {}, FALSE, true},
        {"Windows CE 3.0", PcmciaBuild::kCe30, {}, TRUE, true},
        {"CE 3.0 driver, CE 4 services", PcmciaBuild::kCe4, {}, TRUE, false},
        {"CE 4 driver, CE 3.0 services", PcmciaBuild::kCe30, {}, FALSE, false},
        {"an entry point never called is missing", PcmciaBuild::kCe4, {"CardGetStatus"}, FALSE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_testing::RegisterPcmciaModule(c.module, c.omit);
        CardServices services;
        EXPECT_EQ(CfBindCardServices(&services, c.ce30) != FALSE, c.binds);
        if (c.binds) {
            EXPECT_NE(services.registerClient, nullptr);
            EXPECT_NE(services.accessConfigurationRegister, nullptr);
            // Exactly one of the next two pointers is set: powerOn for a CE 4 binding, systemPower
            // for a CE 3.0 one. Callers therefore have to know the build before they use either.
            EXPECT_EQ(services.powerOn != nullptr, !c.ce30);
            EXPECT_EQ(services.systemPower != nullptr, c.ce30 != FALSE);
            CfUnbindCardServices(&services);
        } else {
            EXPECT_EQ(services.library, nullptr) << "unloaded again";
        }
    }
    // Replaces the last case's module, which lacks an entry point, so that it does not stay
    // registered after this test.
    host_testing::RegisterPcmciaModule();
}

TEST(CfwireSlot, FromTheLgxKeyOrTheActiveKeys) {
    struct Case {
        const char* name;
        cards_test::SlotValue where;
        bool found;
    } cases[] = {
        {"the LGX key", cards_test::SlotValue::kLgxKey, true},
        {"the second active key", cards_test::SlotValue::kActiveKey, true},
        {"nowhere", cards_test::SlotValue::kNowhere, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cards_test::CfwireOptions options;
        options.slot = c.where;
        // Socket 3 and function 1 differ from the rig's defaults of 1 and 0, so a slot that was
        // not taken from the registry cannot match by chance.
        options.socket = 3;
        options.function = 1;
        cards_test::CfwireRig rig(options);
        std::string why;
        ASSERT_TRUE(rig.Prepare(&why)) << why;
        // No driver runs in this test, so it sets up the LGX client itself before the lookup and
        // ends it again while the rig's LGX device is still loaded.
        ASSERT_EQ(LgxInit(cards_test::CfwireRig::kActiveKey, 0, nullptr), static_cast<DWORD>(LGX_OK));
        // Filled with values that no case expects, so a lookup that reports success without
        // writing the slot is caught.
        CARD_SOCKET_HANDLE slot = {0xEE, 0xEE};
        EXPECT_EQ(CfFindCardSlot(&slot) != FALSE, c.found);
        if (c.found) {
            EXPECT_EQ(slot.uSocket, 3);
            EXPECT_EQ(slot.uFunction, 1);
        }
        LgxDeinit();
    }
}

// The driver's end releases the card whatever opens are still counted.
TEST(CfwireDeinit, ReleasesTheCardWithOpensLeft) {
    cards_test::CfwireRig rig;
    std::string why;
    ASSERT_TRUE(rig.Prepare(&why)) << why;
    DWORD_PTR driver = BTD_Init(cards_test::CfwireRig::kActiveKey, nullptr);
    ASSERT_NE(driver, 0u);
    // The second Init gives the same context but counts as another use, so two Deinit calls are
    // needed before the card is released.
    EXPECT_EQ(BTD_Init(cards_test::CfwireRig::kActiveKey, nullptr), driver) << "one instance";
    // The two opens are not kept, because the test never closes them: the last Deinit has to
    // release the card all the same.
    ASSERT_NE(BTD_Open(driver, GENERIC_READ | GENERIC_WRITE, 0), 0u);
    ASSERT_NE(BTD_Open(driver, GENERIC_READ, 0), 0u);
    // Socket 1 is the default in CfwireOptions, which this rig leaves unchanged.
    EXPECT_TRUE(host_testing::GetSocketState(1).irq);
    EXPECT_TRUE(BTD_Deinit(driver));
    EXPECT_TRUE(host_testing::GetSocketState(1).irq) << "still in use by the first Init";
    EXPECT_TRUE(BTD_Deinit(driver));
    auto state = host_testing::GetSocketState(1);
    // The interrupt, the client registration and the memory or I/O windows must all be gone, and
    // the LGX client with them.
    EXPECT_FALSE(state.irq);
    EXPECT_EQ(state.clients, 0u);
    EXPECT_EQ(state.windows, 0u);
    EXPECT_EQ(LgxGlobalClient(), nullptr);
}

}  // namespace
