// Every route through the wizard: for each phone model, Next from page to
// page with a phone on the scripted air that the user picks; the phone
// becomes the favourite phone and the result page says how far it got.
#include "host_testing/device_rig.h"
#include "phoneguide_rig.h"

namespace {

using namespace phoneguide;
using namespace phoneguide_test;
using host_testing::SheetButton;

struct Route {
    int model;
    std::vector<int> pages;  // after the selection page, up to the result
    const char16_t* result;  // its title
};

void PrintTo(const Route& route, std::ostream* out) { *out << "model " << route.model; }

// Bonding over the scripted air fails; the phones that bond on their first
// dial-up connection skip it and count as bonded.
const Route kRoutes[] = {
    {0, {kPrepare1, kPasskey, kPrepare2, kBonding, kResult}, u"Partial Success!"},
    {1, {kPrepare1, kPasskey, kPrepare2, kResult}, u"Partial Success!"},
    {2, {kPrepare1, kPrepare2, kBonding, kResult}, u"Partial Success!"},
    {3, {kPrepare1, kPrepare2, kBonding, kResult}, u"Partial Success!"},
    {4, {kPrepare1, kPrepare2, kBonding, kResult}, u"Partial Success!"},
    {5, {kPrepare1, kPrepare2, kBonding, kAutomatic, kResult}, u"Congratulations!"},
    {6, {kFindPasskey, kResult}, u"Partial Success!"},
    {7, {kPrepare1, kPrepare2, kBonding, kAutomatic, kResult}, u"Congratulations!"},
    {8, {kPrepare1, kPrepare2, kBonding, kAutomatic, kResult}, u"Congratulations!"},
    {9, {kPrepare1, kPrepare2, kBonding, kAutomatic, kResult}, u"Congratulations!"},
    {10, {kPrepare, kPasskey, kResult}, u"Partial Success!"},
    {11, {kPrepare1, kPrepare2, kBonding, kResult}, u"Partial Success!"},
    {12, {kPrepare1, kPrepare2, kBonding, kResult}, u"Partial Success!"},
};

class PhoneguideRoutes : public ::testing::TestWithParam<Route> {
protected:
    host_testing::TempDeviceRoot root;
    host_testing::StackScript stack;
    host_testing::QuorlScript quorl;
    host_testing::MessageBoxScript boxes;
};

TEST_P(PhoneguideRoutes, LeadToTheResultWithThePhoneAsTheFavourite) {
    const Route& route = GetParam();
    AddPhone(stack, kPhone);
    PhoneguideRun run;
    ASSERT_TRUE(run.Next());
    ASSERT_EQ(run.Page(), kSelect);
    EXPECT_EQ(host_testing::ControlText(run.Item(IDC_MODELS)), u"Nokia 6310");
    ASSERT_TRUE(run.ChooseModel(route.model));
    std::vector<int> pages;
    for (int page = kSelect; page != kResult && pages.size() < 8;) {
        const Step step = StepOf(static_cast<Page>(page), route.model);
        if (step == Step::kSearch && page != kSelect) quorl.Pick(kPhone.address);
        if (step == Step::kBond) quorl.Pin(u"1234");
        EXPECT_TRUE(run.Enabled(SheetButton::kBack)) << page;
        ASSERT_TRUE(run.Next()) << page;
        page = run.Page();
        pages.push_back(page);
        if (page != kResult) {
            // Each instruction page shows its model's text, or nothing.
            const bool text = TextOf(static_cast<Page>(page), route.model) != 0;
            EXPECT_EQ(run.Body().empty(), !text) << page;
        }
    }
    EXPECT_EQ(pages, route.pages);
    EXPECT_EQ(run.Title(), route.result);
    EXPECT_EQ(FavoritePhone(), kPhone.address);
    // The phone port dials the favourite phone on its dial-up channel.
    const std::u16string port = u"\\Software\\Norvane Labs\\Bluetooth\\Norvane BT Phone";
    EXPECT_EQ(host_testing::RegistryString(HKEY_LOCAL_MACHINE, port, u"Remote Address"),
              std::u16string(kPhone.address));
    EXPECT_EQ(host_testing::RegistryString(HKEY_LOCAL_MACHINE, port, u"Mode"), std::u16string(u"client"));
    EXPECT_EQ(host_testing::RegistryDword(HKEY_LOCAL_MACHINE, port, u"PORTWEAVE Channel"), kDialUpChannel);
    ASSERT_EQ(quorl->Pickers().size(), 1u);
    EXPECT_EQ(quorl->Pickers()[0].prompt, u"phone");
    EXPECT_TRUE(boxes.boxes().empty());
    const bool success = std::u16string(route.result) == u"Congratulations!";
    EXPECT_EQ(run.Enabled(SheetButton::kBack), !success);
    ASSERT_TRUE(run.Press(SheetButton::kFinish));
    EXPECT_EQ(run.WaitExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Models, PhoneguideRoutes, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return "model" + std::to_string(info.param.model); });

}  // namespace
