// The packet ring: n + 1 slots, the exact results of Put and the reads, and
// the data event that tells a reader to come (again).
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "packet_ring.h"
#include "uartlink_codes.h"

namespace {

// Checks a small packet ring through its result codes, the lengths it writes back and a named
// event. The fixture creates the event before the ring, which is given the same name, so both use
// one kernel object: the ring sets it and the tests watch it. The tests queue packets with Put and
// take them out with GetOne or GetMany, whose length argument carries the buffer size in and the
// byte count out. The order of event checks matters, because looking at the event also resets it.
class UartlinkPacketRing : public ::testing::Test {
protected:
    void SetUp() override {
        event_ = CreateEventW(nullptr, FALSE, FALSE, u"ring test event");
        ASSERT_EQ(ring_.Create(2, 8, u"ring test event"), static_cast<DWORD>(BTD_OK));
    }
    void TearDown() override { CloseHandle(event_); }
    // The event is auto-reset, so a true answer consumes the signal, and the next call is true
    // just when the event has been set again.
    bool Signalled() { return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0; }
    DWORD Put(std::vector<BYTE> packet) { return ring_.Put(packet.data(), static_cast<DWORD>(packet.size())); }

    PacketRing ring_;
    HANDLE event_ = nullptr;
};

TEST_F(UartlinkPacketRing, HoldsOneMorePacketThanAskedAndRefusesTheNext) {
    EXPECT_EQ(Put({1}), static_cast<DWORD>(BTD_OK));
    EXPECT_TRUE(Signalled()) << "a queued packet sets the event (opened by name)";
    EXPECT_EQ(Put({2, 2}), static_cast<DWORD>(BTD_OK));
    EXPECT_EQ(Put({3, 3, 3}), static_cast<DWORD>(BTD_OK));
    EXPECT_EQ(Put({4}), static_cast<DWORD>(BTD_E_RING_FULL));
    // The ring is full at this point, so getting the empty code rather than the full one shows
    // that the length is checked before the room.
    EXPECT_EQ(Put({}), static_cast<DWORD>(BTD_E_EMPTY));

    BYTE out[8];
    for (DWORD expected = 1; expected <= 3; ++expected) {
        DWORD length = sizeof out;
        ASSERT_EQ(ring_.GetOne(out, &length), static_cast<DWORD>(BTD_OK));
        EXPECT_EQ(length, expected);
        EXPECT_EQ(out[0], expected);
        EXPECT_EQ(Signalled(), expected < 3) << "set again while packets remain";
    }
    DWORD length = sizeof out;
    EXPECT_EQ(ring_.GetOne(out, &length), static_cast<DWORD>(BTD_E_RING_EMPTY));
    EXPECT_EQ(Put({5}), static_cast<DWORD>(BTD_OK)) << "the ring wraps";
}

TEST_F(UartlinkPacketRing, ASmallBufferKeepsThePacketAndTheEvent) {
    ASSERT_EQ(Put({7, 7, 7, 7}), static_cast<DWORD>(BTD_OK));
    // Uses up the signal from Put, so that the one seen below must come from the failed GetOne.
    Signalled();
    BYTE out[8] = {};
    DWORD length = 3;
    EXPECT_EQ(ring_.GetOne(out, &length), static_cast<DWORD>(BTD_E_TOO_SMALL));
    EXPECT_EQ(out[0], 0);
    EXPECT_TRUE(Signalled()) << "a reader that waits before trying again wakes";
    length = 4;
    EXPECT_EQ(ring_.GetOne(out, &length), static_cast<DWORD>(BTD_OK));
    EXPECT_EQ(length, 4u);
}

TEST_F(UartlinkPacketRing, GatheringStopsBeforeThePacketThatDoesNotFit) {
    ASSERT_EQ(Put({1, 1, 1}), static_cast<DWORD>(BTD_OK));
    ASSERT_EQ(Put({2, 2, 2}), static_cast<DWORD>(BTD_OK));
    ASSERT_EQ(Put({3, 3, 3, 3, 3}), static_cast<DWORD>(BTD_OK));
    BYTE out[16] = {};
    DWORD length = 2;
    EXPECT_EQ(ring_.GetMany(out, &length), static_cast<DWORD>(BTD_E_TOO_SMALL));
    // 3 + 3 bytes fit in 10, but the 5-byte packet would make 11, so it stays queued for the next
    // read.
    length = 10;
    ASSERT_EQ(ring_.GetMany(out, &length), static_cast<DWORD>(BTD_OK));
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::vector<BYTE>(out, out + 6), (std::vector<BYTE>{1, 1, 1, 2, 2, 2}));
    EXPECT_TRUE(Signalled());
    length = 10;
    ASSERT_EQ(ring_.GetMany(out, &length), static_cast<DWORD>(BTD_OK));
    EXPECT_EQ(length, 5u);
    // The check after the first read consumed the signal, so this shows that the read that emptied
    // the ring set no new one.
    EXPECT_FALSE(Signalled());
}

TEST_F(UartlinkPacketRing, LongPacketsAreCutToTheSlotAndAGoneRingRefuses) {
    ASSERT_EQ(Put(std::vector<BYTE>(20, 9)), static_cast<DWORD>(BTD_OK));
    BYTE out[32];
    DWORD length = sizeof out;
    ASSERT_EQ(ring_.GetOne(out, &length), static_cast<DWORD>(BTD_OK));
    EXPECT_EQ(length, 8u);
    ring_.Destroy();
    EXPECT_EQ(Put({1}), static_cast<DWORD>(BTD_E_NO_RING));
    EXPECT_EQ(ring_.GetOne(out, &length), static_cast<DWORD>(BTD_E_NO_RING));
}

}  // namespace
