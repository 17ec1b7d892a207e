// Device addresses and UUIDs.
#include <gtest/gtest.h>

#include "archive_helpers.h"
#include "parlex.h"

namespace {

using stack_test::Load;
using stack_test::Store;

// Checks device addresses and UUIDs by storing them to bytes, loading bytes back and comparing the
// results. An address travels as six bytes with its multi-byte parts least significant first,
// while a UUID travels as a size byte followed by its value, most significant byte first. A load
// that fails has to report the matching error code.
TEST(StackParlexAddress, SerialisesLapLowByteFirstThenUapThenNap) {
    CBdAddress address(0x012345, 0x5B, 0x0002);
    EXPECT_EQ(Store(address), (std::vector<BYTE>{0x45, 0x23, 0x01, 0x5B, 0x02, 0x00}));
    CBdAddress back;
    ASSERT_EQ(Load(back, {0x45, 0x23, 0x01, 0x5B, 0x02, 0x00}), 0u);
    EXPECT_EQ(back, address);
    EXPECT_EQ(back.GetLap(), 0x012345u);
    EXPECT_EQ(back.GetUap(), 0x5B);
    EXPECT_EQ(back.GetNap(), 0x0002);
}

TEST(StackParlexAddress, KeepsTheLowTwentyFourBitsOfTheLap) {
    CBdAddress address(0xFF012345, 0x5B, 0x0002);
    EXPECT_EQ(address.GetLap(), 0x012345u);
    BD_ADDR plain = address.GetAddress();
    EXPECT_EQ(plain.LAP, 0x012345u);
    EXPECT_EQ(CBdAddress(plain), address);
}

TEST(StackParlexAddress, ShortArchiveLeavesTheAddressUnchanged) {
    CBdAddress address(1, 2, 3);
    // Four bytes hold a whole LAP and UAP but no NAP, so a load that stored its parts as it read
    // them would fail the comparison below.
    EXPECT_EQ(Load(address, {0x45, 0x23, 0x01, 0x5B}), static_cast<DWORD>(ARC_ERR_END_OF_BUFFER));
    EXPECT_EQ(address, CBdAddress(1, 2, 3));
}

TEST(StackParlexUuid, ShortFormsEqualTheirBaseUuidExpansion) {
    // The short value fills the first four bytes, so 0x1105 gives 00 00 11 05 ahead of the fixed
    // base.
    const BYTE obexObjectPush[16] = {0x00, 0x00, 0x11, 0x05, 0x00, 0x00, 0x10, 0x00,
                                     0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
    CUuid long128;
    long128.SetUuid128(obexObjectPush);
    EXPECT_EQ(CUuid::FromUuid16(0x1105), long128);
    EXPECT_EQ(CUuid::FromUuid32(0x1105), CUuid::FromUuid16(0x1105));
    EXPECT_NE(CUuid::FromUuid16(0x1106), long128);
}

TEST(StackParlexUuid, RoundTripsEachForm) {
    const BYTE custom[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    CUuid forms[3] = {CUuid::FromUuid16(0x0100), CUuid::FromUuid32(0x12345678), CUuid()};
    forms[2].SetUuid128(custom);
    // The empty third entry means that the 128-bit form is checked by round trip only.
    const std::vector<BYTE> expected[3] = {{2, 0x01, 0x00}, {4, 0x12, 0x34, 0x56, 0x78}, {}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::vector<BYTE> bytes = Store(forms[i]);
        if (!expected[i].empty()) {
            EXPECT_EQ(bytes, expected[i]);
        }
        CUuid back;
        ASSERT_EQ(Load(back, bytes), 0u);
        EXPECT_EQ(back, forms[i]);
        // Equality ignores the form, so the size is compared separately.
        EXPECT_EQ(back.GetSize(), forms[i].GetSize());
    }
}

TEST(StackParlexUuid, RefusesAnUnknownSize) {
    CUuid uuid;
    // Three bytes follow the size of 3, so the refusal is about the size and not a short archive.
    EXPECT_EQ(Load(uuid, {3, 1, 2, 3}), static_cast<DWORD>(PARLEX_ERR_INVALID_DATA));
}

}  // namespace
