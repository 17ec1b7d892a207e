// Phoneguide with a phone on the air between handhelds: another handheld
// (the handheld tool in a process of its own) offers dial-up networking as
// a phone-class device and bonds with PIN 1234. The wizard finds it, makes
// it the favourite phone, fails to bond with a wrong PIN and then bonds.
#include "host_testing/air_peers.h"
#include "phoneguide_rig.h"

namespace {

using namespace phoneguide;
using namespace phoneguide_test;
using host_testing::SheetButton;

const char16_t kAirPhone[] = u"00.AE.48.00.D0.01";

class PhoneguideAir : public ::testing::Test {
protected:
    void SetUp() override {
        // The phone: a cellular phone offering dial-up networking on channel 1.
        ASSERT_TRUE(air.Start("00:AE:48:00:D0:01", "Dweln's Phone", "0x500204", {"1", "--service", "0x1103"}, "1234"));
    }

    host_testing::TempDeviceRoot root;
    host_testing::AirPeers air{u"00:AE:48:00:51:52", u"Phoneguide PDA"};  // this process
    host_testing::QuorlScript quorl;
    host_testing::MessageBoxScript boxes;
};

TEST_F(PhoneguideAir, FindsThePhoneMakesItTheFavouriteAndBondsWithTheRightPin) {
    PhoneguideRun run;
    ASSERT_TRUE(run.Next());
    ASSERT_TRUE(run.ChooseModel(0));  // "<not in this list>": every step, bonding included
    for (int page : {kPrepare1, kPasskey, kPrepare2}) {
        ASSERT_TRUE(run.Next());
        ASSERT_EQ(run.Page(), page);
    }
    quorl.Pick(kAirPhone);
    ASSERT_TRUE(run.Next());
    ASSERT_EQ(run.Page(), kBonding);
    auto pickers = quorl->Pickers();
    ASSERT_EQ(pickers.size(), 1u);
    ASSERT_EQ(pickers[0].devices.size(), 1u);
    EXPECT_EQ(pickers[0].devices[0].name, u"Dweln's Phone");
    EXPECT_EQ(FavoritePhone(), kAirPhone);

    quorl.Pin(u"9999");  // wrong: partial success, and Back to try again
    ASSERT_TRUE(run.Next());
    EXPECT_EQ(run.Title(), u"Partial Success!");
    ASSERT_TRUE(run.Back());
    ASSERT_EQ(run.Page(), kBonding);
    quorl.Pin(u"1234");
    ASSERT_TRUE(run.Next());
    EXPECT_EQ(run.Title(), u"Congratulations!");
    EXPECT_EQ(host_testing::ControlText(run.Item(IDC_RESULT_TEXT)),
              u"Your PDA and Dweln's Phone are now configured for wireless connections with each other.\nTap the "
              u"Finish button to exit the Wizard.");
    ASSERT_EQ(quorl->PinPrompts().size(), 2u);
    EXPECT_EQ(quorl->PinPrompts()[1].address, kAirPhone);
    EXPECT_TRUE(boxes.boxes().empty());
    ASSERT_TRUE(run.Press(SheetButton::kFinish));
    EXPECT_EQ(run.WaitExit(), 0u);
    EXPECT_EQ(FavoritePhone(), kAirPhone);
}

}  // namespace
