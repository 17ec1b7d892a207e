// Address texts of the device pick and the registry read it uses.
#include <gtest/gtest.h>

#include <string>

#include <host_testing/device.h>

#include "obapp_pick.h"

namespace {

// The refused rows give no nap, uap or lap. Those fields are then zero and are not compared.
struct AddressCase {
    const char16_t* text;
    bool parses;
    WORD nap;
    BYTE uap;
    DWORD lap;
};

// A text parses only with 17 characters, a dot after each pair of digits, and hexadecimal digits
// of either case. The first two groups form nap, the third uap and the last three lap, so
// 00.0a.3A.12.34.56 gives 0x000A, 0x3A and 0x123456.
TEST(ObexAppBdAddress, ParsesOnlyDottedHexTexts) {
    const AddressCase cases[] = {
        {u"00.0a.3A.12.34.56", true, 0x000A, 0x3A, 0x123456},
        {u"FF.ff.00.AB.cd.EF", true, 0xFFFF, 0x00, 0xABCDEF},
        {u"00.0a.3A.12.34.5", false},    // 16 characters
        {u"00.0a.3A.12.34.567", false},  // 18
        {u"00:0a:3A:12:34:56", false},   // other separators
        {u"00.0g.3A.12.34.56", false},   // not hexadecimal
        {u"00.0a.3A.12.34 56", false},
        {u"000.a.3A.12.34.56", false},  // dots elsewhere
        {u"", false},
    };
    for (const AddressCase& c : cases) {
        // The fields start as all ones, so a parse that reports success without filling them shows
        // up in the first row.
        ObexBdAddress address{0xFFFFFFFF, 0xFF, 0xFFFF};
        EXPECT_EQ(ParseBdAddress(c.text, &address) != 0, c.parses) << "case " << &c - cases;
        if (!c.parses) continue;
        EXPECT_EQ(address.nap, c.nap);
        EXPECT_EQ(address.uap, c.uap);
        EXPECT_EQ(address.lap, c.lap);
    }
    ObexBdAddress address{};
    EXPECT_FALSE(ParseBdAddress(nullptr, &address));
}

TEST(ObexAppBdAddress, ReadRegValueReadsOneValueOfAnOpenKey) {
    host_testing::TempDeviceRoot device;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Bluetooth\\OBEX", 0, nullptr, 0, 0, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const WCHAR text[] = u"00.0A.3A.12.34.56";
    // The size counts bytes with the terminator: 18 units, so 36 bytes.
    ASSERT_EQ(RegSetValueExW(key, u"LastPick", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)),
              ERROR_SUCCESS);
    WCHAR buffer[30] = {};
    EXPECT_TRUE(ReadRegValue(key, u"LastPick", reinterpret_cast<BYTE*>(buffer), sizeof(buffer)));
    EXPECT_EQ(std::u16string(buffer), text);
    EXPECT_FALSE(ReadRegValue(key, u"Missing", reinterpret_cast<BYTE*>(buffer), sizeof(buffer)));
    // Four units are 8 bytes and the value needs 36, so the read has to fail instead of handing
    // back a cut text.
    WCHAR small[4] = {};
    EXPECT_FALSE(ReadRegValue(key, u"LastPick", reinterpret_cast<BYTE*>(small), sizeof(small)));
    RegCloseKey(key);
}

}  // namespace
