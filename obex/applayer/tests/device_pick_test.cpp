// The device pick against a picker that answers whatever address text the
// test gives it: Quorl's own picker only ever hands back well-formed texts,
// so the pick's refusal of a malformed one is reached through this stand-in
// of QrGetDevice, linked in place of the library.
#include <gtest/gtest.h>
#include <obapp_pick.h>
#include <quorl.h>

#include <ostream>
#include <string>

#include <host_testing/device.h>
#include <host_testing/text.h>
#include <host_testing/window_driver.h>

#include "last_pick.h"

namespace {

// What the stand-in picker answers: this address text, channel 9.
std::u16string g_pickedText;

}  // namespace

extern "C" __declspec(dllexport) DWORD QrGetDevice(QrDeviceRequest* request, QrDeviceInfo* info, DWORD* count) {
    request->dwPicked = 1;
    const size_t units = sizeof(info->szAddress) / sizeof(WCHAR);
    for (size_t i = 0; i < units; ++i) info->szAddress[i] = i < g_pickedText.size() ? g_pickedText[i] : 0;
    info->bChannel = 9;
    if (count != nullptr) *count = 1;
    return 0;
}

namespace {

using obapp_test::kObexKey;
using obapp_test::LastPick;

struct BadAddressCase {
    const char* name;
    std::u16string text;
    std::u16string remembered;  // the text the pick leaves as "LastPick"
};

void PrintTo(const BadAddressCase& c, std::ostream* out) { *out << c.name; }

class ObexAppPickParse : public ::testing::TestWithParam<BadAddressCase> {
protected:
    void SetUp() override {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kObexKey, 0, nullptr, 0, 0, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    host_testing::TempDeviceRoot device;
};

// A text that is no address: the user is told, the answer is 2 and the
// target is left as it was; the pick is still remembered as it came.
TEST_P(ObexAppPickParse, AMalformedAddressTextIsShownAndAnswersTwo) {
    g_pickedText = GetParam().text;
    host_testing::MessageBoxScript boxes;
    ObexTpTarget target{};
    target.channel = 0x77;
    EXPECT_EQ(OBAPP_PickDevice(nullptr, FALSE, &target), OBAPP_PICK_BAD_ADDRESS);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"Unable to parse address.");
    EXPECT_EQ(boxes.boxes()[0].caption, u"Status");
    EXPECT_EQ(boxes.boxes()[0].type, UINT(MB_TOPMOST));
    EXPECT_EQ(boxes.boxes()[0].owner, nullptr);
    EXPECT_EQ(target.kind, 0);
    EXPECT_EQ(target.channel, 0x77);
    EXPECT_EQ(LastPick(), GetParam().remembered);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ObexAppPickParse,
    ::testing::Values(BadAddressCase{"Empty", u"", u""},
                      BadAddressCase{"FiveGroups", u"00.AE.48.00.B0", u"00.AE.48.00.B0"},
                      BadAddressCase{"ColonSeparators", u"00:AE:48:00:B0:02", u"00:AE:48:00:B0:02"},
                      BadAddressCase{"NotHex", u"00.AE.48.00.B0.0G", u"00.AE.48.00.B0.0G"},
                      BadAddressCase{"OneTooLong", u"00.AE.48.00.B0.021", u"00.AE.48.00.B0.021"},
                      // The whole field without a terminator: cut to the field.
                      BadAddressCase{"Unterminated", u"00.AE.48.00.B0.02.0304", u"00.AE.48.00.B0.02.0"}),
    [](const ::testing::TestParamInfo<BadAddressCase>& info) { return std::string(info.param.name); });

// The same stand-in with a good text: the target is filled, so the cases
// above fail for their texts alone.
TEST(ObexAppPickParseGood, AWellFormedTextBecomesTheTarget) {
    host_testing::TempDeviceRoot device;
    g_pickedText = u"00.0a.3A.12.34.56";
    ObexTpTarget target{};
    ASSERT_EQ(OBAPP_PickDevice(nullptr, TRUE, &target), OBAPP_PICK_DONE);
    EXPECT_EQ(target.kind, OBTRANSPORT_BLUETOOTH);
    EXPECT_EQ(target.nap, 0x000A);
    EXPECT_EQ(target.uap, 0x3A);
    EXPECT_EQ(target.lap, 0x123456u);
    EXPECT_EQ(target.channel, 9);
}

}  // namespace
