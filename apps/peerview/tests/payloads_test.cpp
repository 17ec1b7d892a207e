// What the device window accepts from other programs' payloads.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "payloads.h"

namespace {

// Turns a text into the bytes a sender would pass. The vector is filled with zeros and the copy
// leaves the last two untouched, which makes the terminator: 17 characters give 36 bytes, or 34
// without it.
std::vector<BYTE> Payload(const std::u16string& text, bool terminator = true) {
    std::vector<BYTE> bytes((text.size() + (terminator ? 1 : 0)) * sizeof(WCHAR), 0);
    memcpy(bytes.data(), text.data(), text.size() * sizeof(WCHAR));
    return bytes;
}

TEST(PeerviewPayloads, OnlyAddressShapedTextsAreAddresses) {
    struct Case {
        const char16_t* text;
        bool address;
    };
    // Hex digits of either case are accepted. Several of the refused texts have the right length
    // of 17 and fail on one detail only: the separators, a backslash in the last place or a letter
    // beyond f.
    const Case cases[] = {
        {u"00.11.22.33.44.55", true},   {u"AB.cd.EF.01.23.45", true},
        {u"00.11.22.33.44.5", false},   {u"00.11.22.33.44.555", false},
        {u"00-11-22-33-44-55", false},  {u"00.11.22.33.44.5\\", false},
        {u"..\\Devices\\x.y.z", false}, {u"", false},
        {u"0g.11.22.33.44.55", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsAddressText(c.text), c.address) << std::u16string(c.text).size();
}

TEST(PeerviewPayloads, AnAddressMustEndWithinThePayload) {
    WCHAR address[PEERVIEW_ADDRESS_CHARS];
    std::vector<BYTE> whole = Payload(u"00.11.22.33.44.55");
    EXPECT_TRUE(ReadPayloadAddress(whole.data(), static_cast<DWORD>(whole.size()), address));
    EXPECT_EQ(std::u16string(address), u"00.11.22.33.44.55");
    // The zero bytes are still in the vector but outside the stated 34, so the reader must stop at
    // the size it is given.
    EXPECT_FALSE(ReadPayloadAddress(whole.data(), static_cast<DWORD>(whole.size() - 2), address))
        << "the terminator lies beyond cbData";
    std::vector<BYTE> unterminated = Payload(u"00.11.22.33.44.55.66.77.88", false);
    EXPECT_FALSE(ReadPayloadAddress(unterminated.data(), static_cast<DWORD>(unterminated.size()), address));
    // A plausible size must not lead to a read through the null pointer.
    EXPECT_FALSE(ReadPayloadAddress(nullptr, 36, address));
    // An odd address within a byte array that is not aligned for wide characters.
    std::vector<BYTE> shifted(1, 0);
    // One byte in front moves the text to an odd offset, so it has to be read without assuming
    // alignment.
    shifted.insert(shifted.end(), whole.begin(), whole.end());
    EXPECT_TRUE(ReadPayloadAddress(shifted.data() + 1, static_cast<DWORD>(whole.size()), address));
}

TEST(PeerviewPayloads, AFavouriteChangeNeedsTheWholeRecordAndTerminatedFields) {
    FavoriteChangedData sent;
    memset(&sent, 0, sizeof(sent));
    // Only the 17 characters are copied; the terminator comes from the memset above.
    memcpy(sent.NewAddress, u"00.11.22.33.44.55", 17 * sizeof(WCHAR));
    FavoriteChangedData read;
    // Even one byte short of the struct is refused.
    EXPECT_FALSE(ReadFavoriteChange(&sent, sizeof(sent) - 1, &read));
    ASSERT_TRUE(ReadFavoriteChange(&sent, sizeof(sent), &read));
    EXPECT_TRUE(IsAddressField(read.NewAddress));
    // An empty previous address does not make the record unreadable. Each field is judged on its
    // own, so the caller must test the one it wants to use.
    EXPECT_FALSE(IsAddressField(read.PreviousAddress)) << "empty";
    // Every element is overwritten, the last one too, so the check has to stop at the field's end.
    for (WCHAR& c : read.PreviousAddress) c = u'1';
    EXPECT_FALSE(IsAddressField(read.PreviousAddress)) << "no terminator in the field";
}

}  // namespace
