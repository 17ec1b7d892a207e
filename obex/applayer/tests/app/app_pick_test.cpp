// The device pick on the air: Quorl's picker (answered by the test's
// script) lists a far handheld serving Object Push from a program on the
// server layer; the pick becomes the target the client connects to.
#include <gtest/gtest.h>
#include <obapp.h>
#include <obapp_pick.h>
#include <quorl.h>
#include <stdlib.h>

#include <string>

#include <host_testing/air_bytes.h>
#include <host_testing/air_settings.h>
#include <host_testing/device.h>
#include <host_testing/quorl_script.h>
#include <host_testing/window_driver.h>

#include <host_testing/air_process.h>
#include "app_client_program.h"
#include "../last_pick.h"
#include "app_test_files.h"
#include "recording_hooks.h"

namespace obapp_test {
namespace {

// The text form below is the same address with nap first, then uap, then lap: 00.AE, 48, 00.B0.02.
// The two must be changed together, since tests pick by the text and compare the target by the
// numbers.
const host_testing::AirAddress kFar{0x00B002, 0x48, 0x00AE};
const std::u16string kFarText = u"00.AE.48.00.B0.02";

class ObexAppPickTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
        RecordingHooks::Instance().Clear();
        // The far handheld serves Object Push only.
        far = std::make_unique<host_testing::AirProcess>(
            std::vector<std::string>{OBEXAPP_SERVER_HANDHELD, farRoot.path().string(), "0",
                                     host_testing::FormatAirAddress(kFar)},
            std::map<std::string, std::string>{{"HANDHELD_AIR_DIR", rendezvous.path().string()}});
        // The far handheld has to be serving before a test opens the picker, or it might not be
        // listed. Its output is added to the failure message, as it runs in a process of its own.
        ASSERT_TRUE(far->WaitForLine("READY")) << far->Output();
        ASSERT_TRUE(program.Start());
        ASSERT_EQ(QuorlInit(), 0u);
    }
    // Runs before the members are destroyed, so Quorl is shut down while the `quorl` script still
    // exists.
    void TearDown() override { QuorlDeinit(); }

    // Sets up two of the three states the tests tell apart: a key without a LastPick value, and a
    // key with one. Not calling it leaves the third, no key. The value is stored with its
    // terminator and sized in bytes, so a 17-character address takes 18 * 2 = 36.
    static void CreateObexKey(const WCHAR* lastPick = nullptr) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kObexKey, 0, nullptr, 0, 0, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (lastPick)
            RegSetValueExW(key, u"LastPick", 0, REG_SZ, reinterpret_cast<const BYTE*>(lastPick),
                           static_cast<DWORD>((wcslen(lastPick) + 1) * sizeof(WCHAR)));
        RegCloseKey(key);
    }

    host_testing::TempDeviceRoot device;
    host_testing::TempFolder rendezvous, farRoot;
    std::unique_ptr<host_testing::AirProcess> far;
    AppClientProgram program;
    host_testing::QuorlScript quorl;
};

TEST_F(ObexAppPickTest, PickIsRememberedAndReachesThePeer) {
    CreateObexKey();
    // The answer is scripted before the pick, because the picker runs inside OBAPP_PickDevice.
    quorl.Pick(kFarText);
    ObexTpTarget target{};
    ASSERT_EQ(OBAPP_PickDevice(nullptr, FALSE, &target), OBAPP_PICK_DONE);
    EXPECT_EQ(target.kind, OBTRANSPORT_BLUETOOTH);
    EXPECT_EQ(target.lap, kFar.lap);
    EXPECT_EQ(target.uap, kFar.uap);
    EXPECT_EQ(target.nap, kFar.nap);
    EXPECT_EQ(target.channel, 1u);  // the far handheld's Object Push channel
    EXPECT_EQ(LastPick(), kFarText);

    // The picker was asked for object-transfer devices offering Object Push.
    ASSERT_EQ(quorl->Pickers().size(), 1u);
    ASSERT_EQ(quorl->Pickers()[0].devices.size(), 1u);
    EXPECT_EQ(quorl->Pickers()[0].devices[0].address, kFarText);

    ASSERT_TRUE(WriteDeviceFile(u"\\picked.txt", Text("to the pick")));
    ASSERT_TRUE(program.ConnectTo(target));
    ASSERT_TRUE(program.RunOperation([] { return OBAPP_StartPut(0, 0, u"picked.txt", u"", 0); }));
    // The line comes from the far process itself, which proves that the picked address and channel
    // lead to it.
    EXPECT_TRUE(far->WaitForLine("RECEIVED picked.txt"));
}

TEST_F(ObexAppPickTest, TheLastPickIsListedFirst) {
    // A second handheld serving Object Push, remembered as the last pick.
    const host_testing::AirAddress second{0x00C003, 0x48, 0x00AE};
    host_testing::TempFolder secondRoot;
    host_testing::AirProcess other(
        {OBEXAPP_SERVER_HANDHELD, secondRoot.path().string(), "0", host_testing::FormatAirAddress(second)},
        {{"HANDHELD_AIR_DIR", rendezvous.path().string()}});
    ASSERT_TRUE(other.WaitForLine("READY")) << other.Output();
    CreateObexKey(u"00.AE.48.00.C0.03");
    quorl.Pick();  // the first listed
    ObexTpTarget target{};
    ASSERT_EQ(OBAPP_PickDevice(nullptr, FALSE, &target), OBAPP_PICK_DONE);
    // The scripted pick takes whatever is listed first, so getting the second handheld shows that
    // the remembered address was moved to the front. The count of two below shows that the other
    // one is still offered.
    EXPECT_EQ(target.lap, second.lap);
    ASSERT_EQ(quorl->Pickers().size(), 1u);
    ASSERT_EQ(quorl->Pickers()[0].devices.size(), 2u);
    EXPECT_EQ(quorl->Pickers()[0].devices[0].address, u"00.AE.48.00.C0.03");
}

TEST_F(ObexAppPickTest, CancelledPickerLeavesTheLastPick) {
    CreateObexKey(u"00.11.22.33.44.55");
    quorl.CancelPicker();
    ObexTpTarget target{};
    EXPECT_EQ(OBAPP_PickDevice(nullptr, FALSE, &target), OBAPP_PICK_NOTHING_PICKED);
    // An address that no device here has, so finding it unchanged shows that a cancelled pick
    // writes nothing.
    EXPECT_EQ(LastPick(), u"00.11.22.33.44.55");
}

TEST_F(ObexAppPickTest, PeerWithoutTheServiceCannotBePicked) {
    CreateObexKey();
    quorl.Pick(kFarText);
    ObexTpTarget target{};
    // TRUE asks for File Transfer, which the far handheld does not offer. It is left out of the
    // list, and the scripted pick of its address finds nothing to take.
    EXPECT_EQ(OBAPP_PickDevice(nullptr, TRUE, &target), OBAPP_PICK_NOTHING_PICKED);  // no File Transfer there
    ASSERT_EQ(quorl->Pickers().size(), 1u);
    EXPECT_TRUE(quorl->Pickers()[0].devices.empty());
    // The key exists but has no value: a pick that yields nothing is not remembered.
    EXPECT_EQ(LastPick(), u"(no value)");
}

TEST_F(ObexAppPickTest, PickerFailureIsShownAndAnswersFour) {
    // Has to exist before the pick, so that the message box is answered and recorded by the script
    // instead of waiting for a user.
    host_testing::MessageBoxScript boxes;
    quorl->FailCall("QrGetDevice", QR_ERR_STACK_DOWN, 1);
    ObexTpTarget target{};
    EXPECT_EQ(OBAPP_PickDevice(nullptr, FALSE, &target), OBAPP_PICK_PICKER_FAILED);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"QrGetDevice() failed.");
    EXPECT_EQ(boxes.boxes()[0].caption, u"Status");
    // MB_OK is zero, so MB_TOPMOST alone means a box with just an OK button and no icon.
    EXPECT_EQ(boxes.boxes()[0].type, UINT(MB_TOPMOST));
}

TEST_F(ObexAppPickTest, WithoutTheObexKeyThePickIsNotRememberedButUsed) {
    quorl.Pick(kFarText);
    ObexTpTarget target{};
    // Filled with x and without a terminator, so the string comparison at the end holds only if
    // the call ends the name itself. With room for 5, that is at most 4 characters and the zero.
    WCHAR name[5] = {u'x', u'x', u'x', u'x', u'x'};
    ASSERT_EQ(OBAPP_PickDevice(nullptr, FALSE, name, 5, &target), OBAPP_PICK_DONE);
    EXPECT_EQ(target.lap, kFar.lap);
    // The pick succeeds without creating the missing key.
    EXPECT_EQ(LastPick(), u"(no key)");
    // The folder browser's form: the device's name, cut to the buffer.
    EXPECT_EQ(std::u16string(name), quorl->Pickers()[0].devices[0].name.substr(0, 4));
}

}  // namespace
}  // namespace obapp_test
