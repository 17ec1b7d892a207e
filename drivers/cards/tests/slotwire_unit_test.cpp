// Slotwire's parts, and its entry points linked into the test: the tagged
// allocator, the byte rings, the chunk rule, and start-up (every variation
// of the card, and a failure at every step leaving nothing behind).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "byte_ring.h"
#include "host_testing/device_rig.h"
#include "lgx_client.h"
#include "sdio_transport.h"
#include "slotwire_rig.h"
#include "tagged_alloc.h"
#include "type_a.h"

extern "C" {
// Declared by hand, so these must be kept equal to the driver's definitions: C linkage carries no
// parameter types, and a mismatch would still link.
DWORD_PTR BTD_Init(LPCWSTR activeKey, LPCVOID);
BOOL BTD_Deinit(DWORD_PTR context);
}

namespace {

using host_testing::Bytes;
using host_testing::SdOperation;
using host_testing::SdStep;
using host_testing::TypeACardConfig;
using host_testing::TypeACardDefaults;

// Attaches the tagged allocator around each test, so the counts start afresh. A derived fixture
// that overrides TearDown has to release whatever it holds first and call this one last.
class SlotwireAlloc : public ::testing::Test {
protected:
    void SetUp() override { TaggedAllocAttach(); }
    void TearDown() override { TaggedAllocDetach(); }
};

TEST_F(SlotwireAlloc, CountsPerTagAndFreesOnlyItsOwnBlocks) {
    void* ring = TaggedAlloc(TAG_RING, 100);
    // This tag has no counter of its own, so its 30 bytes are looked up under TAG_UNKNOWN below.
    void* other = TaggedAlloc(TAG4('X', 'Y', 'Z', 'W'), 30);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(static_cast<BYTE*>(ring)[99], 0) << "zero-filled";
    DWORD blocks, bytes;
    TaggedAllocCounts(TAG_RING, &blocks, &bytes);
    EXPECT_EQ(blocks, 1u);
    EXPECT_EQ(bytes, 100u);
    TaggedAllocCounts(TAG_UNKNOWN, &blocks, &bytes);
    EXPECT_EQ(bytes, 30u) << "a tag without a slot shares NKNU";

    TaggedFree(ring);
    TaggedFree(ring);  // a second free does nothing
    // The pointer goes into the middle of the array, so 16 bytes of known zeros lie in front of it
    // if the allocator looks there for a block header.
    BYTE foreign[32] = {};
    TaggedFree(foreign + 16);  // nor does a pointer it never handed out
    TaggedAllocCounts(TAG_RING, &blocks, &bytes);
    // Zero, not a wrapped-around DWORD, shows that the second free did not count down again. The
    // one live block left is the 30-byte one.
    EXPECT_EQ(blocks, 0u);
    EXPECT_EQ(TaggedAllocLiveBlocks(), 1u);
    TaggedFree(other);
    EXPECT_EQ(TaggedAllocLiveBlocks(), 0u);
}

// Runs without the fixture, so nothing is attached: the live count stays 0 even while the block is
// held, and TaggedFree must still accept the block.
TEST(SlotwireAllocDetached, IsAPlainHeapAllocation) {
    void* block = TaggedAlloc(TAG_RING, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(TaggedAllocLiveBlocks(), 0u);
    TaggedFree(block);
}

TEST(SlotwireChunks, NoShortTails) {
    // A full block is taken unless it would leave a short tail, in which case the remainder is
    // halved, rounding down. Sending 515 with a limit of 512 would leave 3, so the chunk is 515 /
    // 2 = 257 and 258 follow. Sending 1030 leaves 518 after a full block, which is long enough, so
    // 512 stands. With 4 left and a limit of 1, half would be 2, above the limit, so the chunk
    // stays 1.
    struct Case {
        DWORD left, max;
        bool sending;
        DWORD chunk;
    } cases[] = {
        {513, 512, true, 256},   // 256 + 257 instead of 512 + 1
        {515, 512, true, 257},   // no 3-byte tail when sending
        {515, 512, false, 512},  // receiving minds only 1-byte tails
        {513, 512, false, 256}, {100, 512, true, 100}, {1030, 512, true, 512},
        {5, 4, true, 2},        {4, 1, true, 1},  // halving would pass the largest block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "/" << c.max << (c.sending ? " send" : " receive"));
        EXPECT_EQ(TypeAChunk(c.left, c.max, c.sending), c.chunk);
    }
}

// Ring tests run with the tagged allocator attached, under a suite name of their own.
class SlotwireRing : public SlotwireAlloc {};

TEST_F(SlotwireRing, KeepsWholePacketsAndNeverFillsCompletely) {
    ByteRing ring;
    ASSERT_TRUE(ring.Create(16, kEventShape));
    // In the event shape the second byte counts the bytes after the two-byte head, so these
    // packets are 2 + 3 = 5, 2 + 4 = 6 and 5 bytes long.
    Bytes a = {0x0E, 3, 1, 2, 3}, b = {0x0F, 4, 1, 2, 3, 4}, c = {0x10, 3, 7, 8, 9};
    EXPECT_TRUE(ring.Put(a.data(), 5, TRUE));
    EXPECT_TRUE(ring.Put(b.data(), 6, TRUE));
    // Packets a and b use 11 of the 16 bytes. Filling the last 5 is refused, so a ring of 16 holds
    // at most 15 bytes.
    EXPECT_FALSE(ring.Put(c.data(), 5, TRUE)) << "5 bytes of room: a packet must be smaller than the room";
    EXPECT_FALSE(ring.Put(c.data(), 0, TRUE));
    BYTE out[32];
    DWORD copied;
    // A buffer smaller than the first packet gets an error and the packet stays queued: the next
    // Take still returns all of a.
    EXPECT_EQ(ring.Take(out, 4, FALSE, &copied), RING_READ_TOO_SMALL);
    // With FALSE a Take hands out one packet, even though b would also fit in the 32 bytes. With
    // TRUE, as below, it takes as many whole packets as fit.
    EXPECT_EQ(ring.Take(out, sizeof out, FALSE, &copied), RING_READ_OK);
    EXPECT_EQ(Bytes(out, out + copied), a);
    // Wraps around the end.
    EXPECT_TRUE(ring.Put(c.data(), 5, TRUE));
    // Both packets together need 6 + 5 = 11 bytes, one more than the 10 offered. The result is b
    // alone, never b with a part of c.
    EXPECT_EQ(ring.Take(out, 10, TRUE, &copied), RING_READ_OK);
    EXPECT_EQ(Bytes(out, out + copied), b) << "the next packet does not fit the rest";
    EXPECT_EQ(ring.Take(out, sizeof out, TRUE, &copied), RING_READ_OK);
    EXPECT_EQ(Bytes(out, out + copied), c);
    EXPECT_EQ(ring.Take(out, sizeof out, FALSE, &copied), RING_READ_EMPTY);
}

TEST_F(SlotwireRing, SetsItsEventWhilePacketsRemain) {
    ByteRing ring;
    ASSERT_TRUE(ring.Create(64, kAclShape));
    // An auto-reset event: each successful wait clears it. The second wait below can therefore
    // succeed only if the event was set again after the first, which is what Take has to do while
    // a packet remains.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ring.SwapEvent(event);
    // The ACL head is four bytes, with the payload length low byte first in the last two: 0x0002,
    // so 4 + 2 = 6 bytes.
    Bytes acl = {0x01, 0x20, 0x02, 0x00, 0xAA, 0xBB};
    ring.Put(acl.data(), 6, TRUE);
    ring.Put(acl.data(), 6, FALSE);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    BYTE out[8];
    DWORD copied;
    ring.Take(out, sizeof out, FALSE, &copied);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "one left";
    ring.Take(out, sizeof out, FALSE, &copied);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // The ring outlives the handle, as it is destroyed at the end of the test, so it has to let go
    // of the event before the handle is closed.
    ring.SwapEvent(nullptr);
    CloseHandle(event);
}

TEST(SlotwirePacketLength, AgreesWithTheHead) {
    Bytes event = {0x0E, 2, 1, 2};
    EXPECT_EQ(PacketLength(kEventShape, event.data(), 4), 4u);
    // Zero means that the packet is not complete yet: three of four bytes have arrived here, and
    // in the next line even the length byte is absent.
    EXPECT_EQ(PacketLength(kEventShape, event.data(), 3), 0u);
    EXPECT_EQ(PacketLength(kEventShape, event.data(), 1), 0u);
    // Both length bytes are 1, giving 0x0101 = 257 and a packet of 261 bytes. A reader that
    // ignored the high byte would answer 5.
    Bytes acl = {0x01, 0x20, 0x01, 0x01};
    acl.resize(4 + 0x101);
    EXPECT_EQ(PacketLength(kAclShape, acl.data(), static_cast<DWORD>(acl.size())), acl.size());
}

// ---- Start-up through BTD_Init -------------------------------------------------

class SlotwireStartUp : public SlotwireAlloc {
protected:
    // A failed ASSERT in a helper leaves just the helper, so the calling test goes on after a
    // failed Prepare and may report further errors.
    void Prepare(cards_test::SlotwireOptions options = {}) {
        rig_ = std::make_unique<cards_test::SlotwireRig>(std::move(options));
        std::string why;
        ASSERT_TRUE(rig_->Prepare(&why)) << why;
    }
    // Calls the entry point directly instead of going through the rig's LoadDriver, so the driver
    // shares this process's allocator counts and globals and the tests can inspect them. The
    // result is 0 when start-up is refused.
    DWORD_PTR Init() { return BTD_Init(cards_test::SlotwireRig::kActiveKey, nullptr); }
    // After a refused start-up nothing of the driver is left.
    void ExpectNothingLeft() {
        // Asks the card model too, so call this while rig_ still exists, and after BTD_Deinit if
        // the start-up succeeded.
        EXPECT_EQ(TaggedAllocLiveBlocks(), 0u);
        EXPECT_EQ(LgxGlobalClient(), nullptr);
        EXPECT_FALSE(rig_->card()->InterruptConnected());
    }
    // Gives the values written to one register, in order. Comparing the whole vector checks the
    // number of writes as well as their values.
    std::vector<uint8_t> RegisterWrites(uint8_t function, uint8_t address) {
        std::vector<uint8_t> values;
        for (const SdOperation& op : rig_->card()->Operations())
            if (op.step == SdStep::kRegisterWrite && op.function == function && op.address == address)
                values.push_back(op.value);
        return values;
    }
    void TearDown() override {
        // The rig goes first, so the LGX device and the card are shut down while the allocator is
        // still attached. After a test that has already reset the rig this does nothing.
        rig_.reset();
        SlotwireAlloc::TearDown();
    }
    std::unique_ptr<cards_test::SlotwireRig> rig_;
};

TEST_F(SlotwireStartUp, BringsTheCardUp) {
    Prepare();
    DWORD_PTR context = Init();
    ASSERT_NE(context, 0u);
    auto* card = rig_->card();
    EXPECT_EQ(card->ClientName(), u"SD Bluetooth - A");
    EXPECT_EQ(card->ClientFlags(), 1u);
    auto features = card->Features();
    ASSERT_GE(features.size(), 2u);
    // The data are two little-endian DWORDs, 3 and 200.
    EXPECT_EQ(features[0].second, (Bytes{3, 0, 0, 0, 200, 0, 0, 0})) << "enable: 3 tries, 200 ms apart";
    EXPECT_EQ(card->Interface().InterfaceMode, SD_INTERFACE_SD_MMC_1BIT) << "Force1Bit";
    EXPECT_EQ(RegisterWrites(1, TYPE_A_REG_HANDSHAKE), std::vector<uint8_t>{0});
    EXPECT_EQ(RegisterWrites(1, TYPE_A_REG_RECEIVE_CONTROL), std::vector<uint8_t>{0});
    EXPECT_EQ(RegisterWrites(1, TYPE_A_REG_INTERRUPT_ENABLE), std::vector<uint8_t>{1});
    EXPECT_TRUE(RegisterWrites(1, TYPE_A_REG_MODE).empty()) << "a Type-A card needs no mode";
    EXPECT_TRUE(card->InterruptConnected());
    const std::u16string active = cards_test::SlotwireRig::kActiveKey;
    // The rig wrote the driver key's path here, so start-up must have replaced it. The PnpId below
    // comes from the BTLoaderPnpID value that the rig stored in the driver key.
    EXPECT_EQ(host_testing::RegistryString(HKEY_LOCAL_MACHINE, active, u"Key"), u"Drivers\\PCMCIA");
    EXPECT_EQ(host_testing::RegistryString(HKEY_LOCAL_MACHINE, active, u"PnpId"), u"SDIO\\VID_0104&PID_0001");

    // The refused second start must leave the first instance working: its context is still
    // accepted by the BTD_Deinit that follows.
    EXPECT_EQ(Init(), 0u) << "one instance";
    EXPECT_TRUE(BTD_Deinit(context));
    ExpectNothingLeft();
    // The context is stale by now. It has to be recognised as such and reported through the last
    // error, not used again.
    EXPECT_FALSE(BTD_Deinit(context));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(SlotwireStartUp, CardVariations) {
    // Each case changes a fresh copy of the defaults, so a result can be put down to that one
    // change.
    auto with = [](auto change) {
        TypeACardConfig config = TypeACardDefaults();
        change(config);
        return config;
    };
    // Builds a function extension tuple, zero except for byte 0, which is 1 unless the list
    // overrides it, as the card extension case does. The block size is read from bytes 12 and 13,
    // low byte first: {12, 64} gives 64 and {13, 8} gives 8 * 256 = 2048. A size of 13 cuts off
    // the high byte. Listed positions must lie below size, as nothing checks them.
    auto funce = [](std::initializer_list<std::pair<int, uint8_t>> bytes, size_t size = 28) {
        Bytes t(size, 0);
        t[0] = 1;
        for (auto [at, v] : bytes) t[at] = v;
        return t;
    };
    // A missing retry tuple is accepted and leaves acknowledge mode on, but one with a wrong
    // length or value refuses the card. Where starts is false the last three fields are not
    // checked.
    struct Case {
        const char* name;
        TypeACardConfig card;
        bool starts;
        bool acknowledge;
        DWORD max_block;
        bool mode_written;
    } cases[] = {
        {"Type-A", TypeACardDefaults(), true, true, 512, false},
        {"Type-B selects Type-A", with([](auto& c) { c.interface_code = SDIO_STANDARD_BT_TYPE_B; }), true, true, 512,
         true},
        {"other interface", with([](auto& c) { c.interface_code = 5; }), false, false, 0, false},
        {"no retry tuple", with([](auto& c) { c.tuples.erase(SD_CISTPL_SDIO_STD); }), true, true, 512, false},
        {"no acknowledgement", TypeACardDefaults(false), true, false, 512, false},
        {"retry byte 2", with([](auto& c) { c.tuples[SD_CISTPL_SDIO_STD][2] = 2; }), false, false, 0, false},
        {"retry tuple too short", with([](auto& c) {
             c.tuples[SD_CISTPL_SDIO_STD] = {2, 0};
         }),
         false, false, 0, false},
        {"retry tuple too long", with([](auto& c) { c.tuples[SD_CISTPL_SDIO_STD] = Bytes(37, 0); }), false, false, 0,
         false},
        {"no function extension", with([](auto& c) { c.tuples.erase(SD_CISTPL_FUNCE); }), false, false, 0, false},
        {"card extension", with([&](auto& c) {
             c.tuples[SD_CISTPL_FUNCE] = funce({{0, 0}, {12, 64}});
         }),
         false, false, 0, false},
        {"extension too short", with([&](auto& c) {
             c.tuples[SD_CISTPL_FUNCE] = funce({{12, 64}}, 13);
         }),
         false, false, 0, false},
        {"block 0", with([&](auto& c) { c.tuples[SD_CISTPL_FUNCE] = funce({}); }), false, false, 0, false},
        {"block 64", with([&](auto& c) {
             c.tuples[SD_CISTPL_FUNCE] = funce({{12, 64}});
         }),
         true, true, 64, false},
        {"block 2048 is cut to 512", with([&](auto& c) {
             c.tuples[SD_CISTPL_FUNCE] = funce({{13, 8}});
         }),
         true, true, 512, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cards_test::SlotwireOptions options;
        options.card = c.card;
        Prepare(options);
        DWORD_PTR context = Init();
        EXPECT_EQ(context != 0, c.starts);
        if (context != 0) {
            // The context is the transport's address, so the pointer may be used only until
            // BTD_Deinit below.
            auto* transport = reinterpret_cast<SdioTransport*>(context);
            EXPECT_EQ(transport->AcknowledgeMode() != 0, c.acknowledge);
            EXPECT_EQ(transport->MaxBlock(), c.max_block);
            EXPECT_EQ(!RegisterWrites(1, TYPE_A_REG_MODE).empty(), c.mode_written);
            EXPECT_EQ(RegisterWrites(1, TYPE_A_REG_HANDSHAKE).size(), c.acknowledge ? 1u : 0u);
            BTD_Deinit(context);
        }
        // Applies to both outcomes: after a refused start-up and after a normal shutdown nothing
        // may remain.
        ExpectNothingLeft();
        rig_.reset();
    }
}

// The start-up's bus operations, in order, for cards and tunings that take
// different turns.
TEST_F(SlotwireStartUp, StartUpSequence) {
    // Turns each operation into text so that a mismatch prints as a readable list. A step without
    // a case of its own is shown by its number instead of being dropped, so an unexpected
    // operation still breaks the comparison.
    auto describe = [](const SdOperation& op) {
        char text[64];
        switch (op.step) {
            case SdStep::kRegisterClient:
                return std::string("register client");
            case SdStep::kSetFeature:
                snprintf(text, sizeof text, "feature %u", op.address);
                break;
            case SdStep::kInfoQuery:
                snprintf(text, sizeof text, "info %u", op.address);
                break;
            case SdStep::kGetTuple:
                snprintf(text, sizeof text, "tuple 0x%02X", op.address);
                break;
            case SdStep::kRegisterRead:
                snprintf(text, sizeof text, "read %u:0x%02X", op.function, op.address);
                break;
            case SdStep::kRegisterWrite:
                snprintf(text, sizeof text, "write %u:0x%02X=0x%02X", op.function, op.address, op.value);
                break;
            case SdStep::kConnectInterrupt:
                return std::string("connect interrupt");
            default:
                snprintf(text, sizeof text, "step %d", static_cast<int>(op.step));
                break;
        }
        return std::string(text);
    };
    // Differs from the default card twice: the interface code adds the write to 1:0x20, and the
    // absence of acknowledgement removes the accesses to 0x12 and the write to 0x10.
    TypeACardConfig type_b = TypeACardDefaults(false);
    type_b.interface_code = SDIO_STANDARD_BT_TYPE_B;
    // Each change of the bus interface is a separate feature 4: one for the forced 1-bit mode, a
    // second for the clock, none when the card stays at 4 bits. In all three sequences the
    // interrupt is connected before 1:0x14 is set to 1, so a handler is in place before the card
    // may interrupt.
    struct Case {
        const char* name;
        TypeACardConfig card;
        std::vector<std::pair<std::u16string, DWORD>> tuning;
        std::vector<std::string> sequence;
    } cases[] = {
        {"Type-A card, defaults",
         TypeACardDefaults(),
         {},
         {"register client", "feature 0", "info 7", "info 5", "feature 4", "tuple 0x91", "tuple 0x91",
          "write 1:0x12=0x00", "read 1:0x12", "tuple 0x22", "tuple 0x22", "connect interrupt", "write 1:0x10=0x00",
          "write 1:0x14=0x01"}},
        {"1-bit forced, then the clock set",
         TypeACardDefaults(),
         {{u"OverrideClockRate", 10000000}},
         {"register client", "feature 0", "info 7", "info 5", "feature 4", "feature 4", "tuple 0x91", "tuple 0x91",
          "write 1:0x12=0x00", "read 1:0x12", "tuple 0x22", "tuple 0x22", "connect interrupt", "write 1:0x10=0x00",
          "write 1:0x14=0x01"}},
        {"Type-B card without acknowledgement, 4-bit, 1-bit while idle",
         type_b,
         {{u"Force1Bit", 0}, {u"Card1BitWhileIdle", 1}},
         {"register client", "feature 0", "info 7", "info 5", "write 1:0x20=0x00", "tuple 0x91", "tuple 0x91",
          "tuple 0x22", "tuple 0x22", "connect interrupt", "write 0:0x07=0x80", "write 1:0x14=0x01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cards_test::SlotwireOptions options;
        options.card = c.card;
        options.tuning = c.tuning;
        Prepare(options);
        DWORD_PTR context = Init();
        ASSERT_NE(context, 0u);
        std::vector<std::string> sequence;
        // Read before BTD_Deinit, so no operation of the shutdown gets into the list.
        for (const SdOperation& op : rig_->card()->Operations()) sequence.push_back(describe(op));
        EXPECT_EQ(sequence, c.sequence);
        BTD_Deinit(context);
        rig_.reset();
    }
}

// In acknowledge mode the handshake register is read up to three times,
// 100 ms apart, until the card clears bit 0; a card still busy is used.
TEST_F(SlotwireStartUp, HandshakeReadsUntilTheCardIsReady) {
    // One read more than the busy ones, but at most three, with 100 ms between two reads. One busy
    // read gives 2 reads and 100 ms; five give 3 reads and 200 ms, and start-up succeeds all the
    // same.
    struct Case {
        int busy_reads;
        size_t reads;
        uint64_t waited_ms;
    } cases[] = {{0, 1, 0}, {1, 2, 100}, {2, 3, 200}, {5, 3, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.busy_reads);
        cards_test::SlotwireOptions options;
        options.card.handshake_busy_reads = c.busy_reads;
        Prepare(options);
        host_testing::ManualClock clock;
        uint64_t start = clock.NowMs();
        std::atomic<DWORD_PTR> context{0};
        std::atomic<bool> done{false};
        // Init waits on the manual clock, which moves only when this test advances it, so it needs
        // a thread of its own. The context is stored before done is set, and the join comes before
        // either result is checked.
        std::thread init([&] {
            context = Init();
            done = true;
        });
        EXPECT_TRUE(clock.AdvanceUntil([&] { return done.load(); }, 10));
        init.join();
        EXPECT_NE(context.load(), 0u);
        EXPECT_EQ(clock.NowMs() - start, c.waited_ms);
        size_t reads = 0;
        // Each comparison adds 0 or 1. The write to the same register that precedes the reads is
        // not counted.
        for (const SdOperation& op : rig_->card()->Operations())
            reads += op.step == SdStep::kRegisterRead && op.address == TYPE_A_REG_HANDSHAKE;
        EXPECT_EQ(reads, c.reads);
        if (context != 0) BTD_Deinit(context);
        rig_.reset();
    }
}

TEST_F(SlotwireStartUp, BusWidthAndClockTuning) {
    // card_width is what the card offers and width what start-up must settle on. Force1Bit is on
    // when it is not tuned, so the clock override case ends at 1 bit too. Idle switching shows up
    // as 0x80 in the bus control register and leaves the mode itself at 4 bits.
    struct Case {
        const char* name;
        std::vector<std::pair<std::u16string, DWORD>> tuning;
        SD_INTERFACE_MODE card_width;
        SD_INTERFACE_MODE width;
        ULONG clock;
        bool idle_1bit;
    } cases[] = {
        {"defaults: 4-bit card made 1-bit", {}, SD_INTERFACE_SD_4BIT, SD_INTERFACE_SD_MMC_1BIT, 25000000, false},
        {"4-bit kept", {{u"Force1Bit", 0}}, SD_INTERFACE_SD_4BIT, SD_INTERFACE_SD_4BIT, 25000000, false},
        {"4-bit, 1-bit while idle",
         {{u"Force1Bit", 0}, {u"Card1BitWhileIdle", 1}},
         SD_INTERFACE_SD_4BIT,
         SD_INTERFACE_SD_4BIT,
         25000000,
         true},
        {"1-bit card ignores idle switching",
         {{u"Force1Bit", 0}, {u"Card1BitWhileIdle", 1}},
         SD_INTERFACE_SD_MMC_1BIT,
         SD_INTERFACE_SD_MMC_1BIT,
         25000000,
         false},
        {"clock override",
         {{u"OverrideClockRate", 10000000}},
         SD_INTERFACE_SD_4BIT,
         SD_INTERFACE_SD_MMC_1BIT,
         10000000,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cards_test::SlotwireOptions options;
        options.card.bus_width = c.card_width;
        options.tuning = c.tuning;
        Prepare(options);
        DWORD_PTR context = Init();
        ASSERT_NE(context, 0u);
        EXPECT_EQ(rig_->card()->Interface().InterfaceMode, c.width);
        EXPECT_EQ(rig_->card()->Interface().ClockRate, c.clock);
        EXPECT_EQ(rig_->card()->Register(0, SD_IO_REG_BUS_CONTROL), c.idle_1bit ? 0x80 : 0x00);
        BTD_Deinit(context);
        rig_.reset();
    }
}

TEST_F(SlotwireStartUp, RegistryProblemsRefuseTheCard) {
    struct Case {
        const char* name;
        std::u16string key;
        LPCWSTR value;
    } cases[] = {
        {"no driver key", cards_test::SlotwireRig::kClientKey, u"Key"},
        {"no device handle", cards_test::SlotwireRig::kClientKey, u"ClientInfo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prepare writes a complete registry and loads the LGX device; one value is then taken
        // away before Init runs. A fresh rig per case keeps the two removals from adding up.
        Prepare();
        HKEY key;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.key.c_str(), 0, 0, &key), ERROR_SUCCESS);
        RegDeleteValueW(key, c.value);
        RegCloseKey(key);
        EXPECT_EQ(Init(), 0u);
        ExpectNothingLeft();
        rig_.reset();
    }
}

// Each bus operation of the start-up fails in turn, once (register accesses
// are tried again and survive a data error) and for good.
TEST_F(SlotwireStartUp, AFailureAtEveryStepLeavesNothing) {
    Prepare();
    DWORD_PTR context = Init();
    ASSERT_NE(context, 0u);
    // A clean run gives the number of operations to fail, taken before BTD_Deinit so that the
    // shutdown is not counted. For the default card the sequence above has 14. The check for more
    // than 10 keeps the loops from passing without having tested anything.
    const uint64_t steps = rig_->card()->OperationCount();
    BTD_Deinit(context);
    rig_.reset();
    ASSERT_GT(steps, 10u);
    struct Mode {
        const char* name;
        SD_API_STATUS status;
        uint64_t count;
    } modes[] = {{"one data error", SD_API_STATUS_CRC_ERROR, 1},
                 {"for good", SD_API_STATUS_DEVICE_NOT_RESPONDING, UINT32_MAX}};
    for (const Mode& mode : modes) {
        for (uint64_t step = 0; step < steps; ++step) {
            SCOPED_TRACE(testing::Message() << mode.name << " at operation " << step);
            Prepare();
            // The default card repeats the same operations each time, so the same step number hits
            // the same operation in both modes. Those before it succeed; a count of 1 spoils just
            // that one, the large count also every later one.
            rig_->card()->FailOperations(SdStep::kAny, step, mode.count, mode.status);
            context = Init();
            // The failed operation is recorded like the others, so the list reaches at least as
            // far as step.
            SdOperation failed = rig_->card()->Operations()[step];
            bool retried =
                mode.count == 1 && (failed.step == SdStep::kRegisterRead || failed.step == SdStep::kRegisterWrite);
            if (retried) {
                EXPECT_NE(context, 0u) << "a register access is tried again";
            }
            // A single error outside a register access may end either way, so no result is
            // demanded for it. What has to hold in every run is the clean-up, checked below after
            // a shutdown if the driver did start.
            if (mode.count != 1) {
                EXPECT_EQ(context, 0u);
            }
            if (context != 0) {
                EXPECT_TRUE(BTD_Deinit(context));
            }
            ExpectNothingLeft();
            rig_.reset();
        }
    }
}

}  // namespace
