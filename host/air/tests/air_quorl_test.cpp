// Quorl with this process as a handheld on the air between handhelds and
// two more handhelds beside it: the picker lists what the air finds (class
// and service filters, the preselection first, the channel from the peer's
// SDP record), bonding with a right and a wrong PIN keeps the link key in
// the registry, a handheld asking to pair gets the PIN this one's user gives
// in the PIN prompt, and the accessible mode decides whether others find it.
#include <stdlib.h>

#include "air/address_text.h"
#include "air/settings.h"
#include "air/tcp_air.h"
#include "air_test_support.h"
#include "host_testing/quorl_script.h"
#include "quorl.h"
#include "sdp_records.h"
#include "host_testing/device.h"

namespace {

using namespace air_test;
using namespace host::air;

constexpr DWORD kPhoneClass = 0x500204;  // telephony, object transfer; phone, cellular
const char16_t kAlpha[] = u"00.AE.48.00.A0.01";
const char16_t kBravo[] = u"00.AE.48.00.B0.02";

// One stack per process: the suite puts this handheld on the air first.
class StackQuorlAirTest : public ::testing::Test {
protected:
    static inline TempFolder* device = nullptr;
    static inline TempFolder* rendezvous = nullptr;

    static void SetUpTestSuite() {
        device = new TempFolder;
        rendezvous = new TempFolder;
        ::setenv("HANDHELD_AIR_DIR", rendezvous->path().c_str(), 1);
        host_testing::UseDeviceRoot(device->path());
        WriteAirDword(u"Enabled", 1);
        WriteAirString(u"Address", u"00:AE:48:00:51:51");
        WriteAirString(u"Name", u"Picker");
    }

    static void TearDownTestSuite() {
        if (TcpAir* air = CurrentAir()) air->Stop();  // the stack itself lives on to the end
        delete rendezvous;
        delete device;
    }

    void SetUp() override {
        // Alpha is a phone offering Object Push on 4; Bravo a handheld
        // offering Object Push on 7 and File Transfer on 9.
        alpha = std::make_unique<Handheld>(*rendezvous, 0x00A001, u"Alpha",
                                           [](AirSettings& s) { s.local.classOfDevice = kPhoneClass; });
        alpha->host.records.push_back(stack_test::ObexRecord(0x1105, 4, u"OPP"));
        bravo = std::make_unique<Handheld>(*rendezvous, 0x00B002, u"Bravo");
        bravo->host.records.push_back(stack_test::ObexRecord(0x1105, 7, u"OPP"));
        bravo->host.records.push_back(stack_test::ObexRecord(0x1106, 9, u"FTP"));
        ASSERT_EQ(QuorlInit(), 0u);
        ASSERT_NE(CurrentAir(), nullptr);
    }
    void TearDown() override { QuorlDeinit(); }

    static QrDeviceInfo InfoFor(const char16_t* address) {
        QrDeviceInfo info{};
        std::u16string text = address;
        std::copy(text.begin(), text.end(), info.szAddress);
        return info;
    }

    host_testing::QuorlScript quorl;
    std::unique_ptr<Handheld> alpha;
    std::unique_ptr<Handheld> bravo;
};

TEST_F(StackQuorlAirTest, PickerListsTheHandheldsOnTheAirThatOfferTheService) {
    QrDeviceRequest request{};
    request.dwClassFilter = QR_CLASS_OBJECT_SERVICE;
    request.dwServiceClass = 0x1105;
    request.pszPreselect = kBravo;
    quorl.Pick(kBravo);
    QrDeviceInfo info{};
    DWORD count = 0;
    ASSERT_EQ(QrGetDevice(&request, &info, &count), 0u);
    ASSERT_EQ(request.dwPicked, 1u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::u16string(info.szAddress), kBravo);
    EXPECT_EQ(std::u16string(info.szName), u"Bravo");
    EXPECT_EQ(info.bChannel, 7u);
    auto shown = quorl->Pickers().at(0).devices;
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].address, kBravo);  // the preselection first
    EXPECT_EQ(shown[1].address, kAlpha);
    EXPECT_EQ(shown[1].name, u"Alpha");
    EXPECT_EQ(shown[1].channel, 4u);

    // File Transfer: only Bravo; phones only: only Alpha; cancelled: nothing picked.
    request.dwServiceClass = 0x1106;
    request.pszPreselect = nullptr;
    quorl.Pick();
    ASSERT_EQ(QrGetDevice(&request, &info, &count), 0u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(std::u16string(info.szAddress), kBravo);
    EXPECT_EQ(info.bChannel, 9u);
    request.dwClassFilter = QR_CLASS_PHONE;
    request.dwServiceClass = 0x1105;
    quorl.CancelPicker();
    ASSERT_EQ(QrGetDevice(&request, &info, &count), 0u);
    EXPECT_EQ(request.dwPicked, 0u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(quorl->Pickers().at(2).devices.at(0).address, kAlpha);
}

TEST_F(StackQuorlAirTest, BondingNeedsTheRightPinAndKeepsTheLinkKey) {
    bravo->air->SetPairingPin("1234");
    QrDeviceInfo info = InfoFor(kBravo);
    DWORD bonded = 9;
    ASSERT_EQ(QrGetBondedStatus(&info, &bonded), 0u);
    EXPECT_EQ(bonded, 0u);
    quorl.Pin(u"4321");
    EXPECT_EQ(QrPerformBonding(nullptr, &info), static_cast<DWORD>(QR_ERR_BONDING_FAILED));
    ASSERT_EQ(QrGetBondedStatus(&info, &bonded), 0u);
    EXPECT_EQ(bonded, 0u);
    quorl.Pin(u"1234");
    EXPECT_EQ(QrPerformBonding(nullptr, &info), 0u);
    ASSERT_EQ(QrGetBondedStatus(&info, &bonded), 0u);
    EXPECT_EQ(bonded, 1u);
    // Kept where the air keeps link keys, and on the peer too.
    EXPECT_TRUE(RegistryKeyStore().Load(bravo->host.LocalDevice().address).has_value());
    EXPECT_TRUE(bravo->keys->Load(CurrentAir()->Local().address).has_value());
    // A device that went away cannot be bonded.
    alpha->Stop();
    QrDeviceInfo gone = InfoFor(kAlpha);
    quorl.Pin(u"1234");
    EXPECT_EQ(QrPerformBonding(nullptr, &gone), static_cast<DWORD>(QR_ERR_UNREACHABLE));
    RegistryKeyStore().Forget(bravo->host.LocalDevice().address);
}

// The other way round: a handheld asks this one to pair, and this
// handheld's user gives the PIN in the PIN prompt.
TEST_F(StackQuorlAirTest, APairingRequestAsksThisHandheldsUserForThePin) {
    const CBdAddress self = CurrentAir()->Local().address;
    const CBdAddress bravoAddress = bravo->host.LocalDevice().address;
    quorl.Pin(u"2468");
    EXPECT_EQ(bravo->air->Pair(self, "2468"), PairStatus::kOk);
    auto prompts = quorl->PinPrompts();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].owner, nullptr);
    EXPECT_EQ(prompts[0].address, kBravo);
    EXPECT_EQ(prompts[0].name, u"Bravo");
    // Kept where the air keeps link keys, and on the peer too.
    EXPECT_TRUE(RegistryKeyStore().Load(bravoAddress).has_value());
    EXPECT_TRUE(bravo->keys->Load(self).has_value());
    DWORD bonded = 0;
    QrDeviceInfo info = InfoFor(kBravo);
    ASSERT_EQ(QrGetBondedStatus(&info, &bonded), 0u);
    EXPECT_EQ(bonded, 1u);
    RegistryKeyStore().Forget(bravoAddress);

    // A wrong PIN and a cancelled prompt bond nobody.
    quorl.Pin(u"1111");
    EXPECT_EQ(alpha->air->Pair(self, "2468"), PairStatus::kMismatch);
    quorl.CancelPin();
    EXPECT_EQ(alpha->air->Pair(self, "2468"), PairStatus::kRefused);
    EXPECT_EQ(quorl->PinPrompts().size(), 3u);
    EXPECT_FALSE(RegistryKeyStore().Load(alpha->host.LocalDevice().address).has_value());
    EXPECT_FALSE(alpha->keys->Load(self).has_value());
}

// Left to the user and not answered, the prompt gives up within the time
// the asking device waits, so the pairing ends refused.
TEST_F(StackQuorlAirTest, AnUnansweredPinPromptIsCancelledInTime) {
    quorl.LeaveDialogsToTheUser();
    host_testing::ScaledClock fast(1000);  // the prompt's 30 seconds pass in moments
    EXPECT_EQ(bravo->air->Pair(CurrentAir()->Local().address, "2468"), PairStatus::kRefused);
    EXPECT_EQ(quorl->PinPrompts().size(), 1u);
    EXPECT_FALSE(bravo->keys->Load(CurrentAir()->Local().address).has_value());
}

TEST_F(StackQuorlAirTest, AccessibleModeDecidesWhetherOthersFindThisHandheld) {
    CBdAddress self = CurrentAir()->Local().address;
    auto found = [&] {
        for (const auto& device : alpha->air->Discover())
            if (device.address == self) return true;
        return false;
    };
    ASSERT_EQ(QrResetAccessibleMode(), 0u);
    EXPECT_FALSE(found());
    EXPECT_TRUE(alpha->air->Reachable(self));  // still connectable
    ASSERT_EQ(QrSetAccessibleMode(), 0u);
    EXPECT_TRUE(found());
}

}  // namespace
