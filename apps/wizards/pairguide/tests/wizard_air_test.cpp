// Pairguide pairing with another handheld on the air: a printer (the
// handheld tool in a process of its own, listening with a PIN) is found by
// the wizard's search, becomes the favourite printer, and is bonded after a
// wrong PIN and then the right one; the link key is kept.
#include "host_testing/air_peers.h"
#include "peerstore.h"
#include "quorl.h"
#include "wizard_rig.h"

namespace {

using namespace pairguide_test;

const char16_t kPrinter[] = u"00.AE.48.00.C0.03";

class PairguideAir : public ::testing::Test {
protected:
    void SetUp() override {
        WriteDeviceFile(u"\\windows\\PWG.txt", kTwoPageConfig);
        // The other handheld: on the air as an imaging device, waiting for a bond with PIN 1234.
        ASSERT_TRUE(air.Start("00:AE:48:00:C0:03", "Office Printer", "0x040680", {"1"}, "1234"));
    }

    host_testing::TempDeviceRoot root;
    // This process, as the handheld tool makes its own.
    host_testing::AirPeers air{u"00:AE:48:00:51:51", u"Wizard PDA"};
};

TEST_F(PairguideAir, FindsThePrinterMakesItTheFavouriteAndBondsWithTheRightPin) {
    WizardRig rig(false);
    rig.Start(u"2 \\windows\\PWG.txt");
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    ASSERT_EQ(rig.Page(), u"SEARCH");

    rig.quorl.Pick(kPrinter);
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    ASSERT_EQ(rig.Page(), u"BOND");
    auto pickers = rig.quorl->Pickers();
    ASSERT_EQ(pickers.size(), 1u);
    ASSERT_EQ(pickers[0].devices.size(), 1u);
    EXPECT_EQ(pickers[0].devices[0].name, u"Office Printer");
    WCHAR favorite[PEERSTORE_ADDRESS_CHARS] = {}, name[PEERSTORE_NAME_CHARS] = {};
    ASSERT_EQ(GetFavoriteDevice(FAVORITE_PRINTER, favorite, name), 1);
    EXPECT_EQ(std::u16string(favorite), kPrinter);
    EXPECT_EQ(std::u16string(name), u"Office Printer");

    rig.quorl.Pin(u"9999");  // wrong: partial success, and Back to try again
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    EXPECT_EQ(rig.Page(), u"PAGE_FAILURE");
    EXPECT_NE(rig.EditText().find(u"Your printer was found, but Bonding failed."), std::u16string::npos);
    ASSERT_TRUE(rig.Press(IDC_WIZ_BACK));
    ASSERT_EQ(rig.Page(), u"BOND");

    rig.quorl.Pin(u"1234");
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    EXPECT_EQ(rig.Page(), u"PAGE_FINISH");
    ASSERT_EQ(rig.quorl->PinPrompts().size(), 2u);
    EXPECT_EQ(rig.quorl->PinPrompts()[1].address, kPrinter);

    QrDeviceInfo info = {};
    std::u16string address = kPrinter;
    std::copy(address.begin(), address.end(), info.szAddress);
    DWORD bonded = 0;
    ASSERT_EQ(QuorlInit(), 0u);
    ASSERT_EQ(QrGetBondedStatus(&info, &bonded), 0u);
    EXPECT_EQ(bonded, 1u);
    QuorlDeinit();
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));  // Finish
    EXPECT_TRUE(rig.WaitClosed());
}

}  // namespace
