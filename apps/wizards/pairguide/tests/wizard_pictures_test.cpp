// Pictures of every page at each screen profile, written to
// <build>/pictures/pairguide/<page>-<W>x<H>@<dpi>.png for people to look at.
#include <string>
#include <vector>

#include "host_testing/dialog_driver.h"
#include "host_testing/dialog_layout.h"
#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"
#include "wizard_rig.h"

namespace {

using namespace pairguide_test;

// Runs the whole walk once for each screen profile, with its own temporary device root each time.
class PairguidePictures : public ::testing::TestWithParam<host_testing::ScreenProfile> {
protected:
    host_testing::TempDeviceRoot root;
};

// A single wizard is led through all its pages, with failures and Back steps chosen so that each
// outcome page is reached. Every page is checked and pictured before the next press.
TEST_P(PairguidePictures, EveryPage) {
    const host_testing::ScreenProfile& profile = GetParam();
    // The screen has to take the profile's size and resolution before the wizard's window is made.
    host_testing::ScopedScreen screen(profile);
    WriteDeviceFile(u"\\windows\\PWG.txt", kTwoPageConfig);
    // Bonds the second device beforehand, so that picking it later leads straight to the success
    // page.
    KeepLinkKey(u"00AE48000002");
    // Taken before the rig exists; the inner block destroys the rig before the second count, so
    // whatever is left over shows as a change.
    const auto before = host_testing::CountGdiObjects();
    {
        WizardRig rig;
        rig.stack().AddDevice(0x000001, 0x48, 0x00AE, u"Acme Serial", 0x000500, {1});
        rig.stack().AddDevice(0x000002, 0x48, 0x00AE, u"Bonded Serial", 0x000500, {1});
        host_testing::TextOverPictureWatch overlaps;  // every page's texts on plain ground
        rig.Start(u"3 \\windows\\PWG.txt");
        auto shoot = [&](const char* page) {
            EXPECT_EQ(overlaps.Noted(), std::vector<std::string>{}) << page;
            // Cleared after each page, so that an overlap is reported for the page on which it
            // arose.
            overlaps.Clear();
            EXPECT_EQ(host_testing::ControlsOutOfSight(rig.hwnd()), std::vector<std::string>{}) << page;
            // The buttons grow with the screen's resolution, as the pages' text does.
            RECT next{};
            GetWindowRect(GetDlgItem(rig.hwnd(), IDC_WIZ_NEXT), &next);
            // The height is 24 at 96 dpi and scales with whole-number division: 32 at 128 dpi, 48
            // at 192.
            EXPECT_EQ(next.bottom - next.top, 24 * profile.dpi / 96) << page;
            EXPECT_FALSE(host_testing::WriteWindowPicture(rig.hwnd(), "pairguide", page, profile).empty());
            EXPECT_EQ(host_testing::LayoutFaults(rig.hwnd()), std::vector<std::string>{}) << page;
            EXPECT_EQ(host_testing::ControlsCutAtTheFoot(rig.hwnd()), std::vector<std::string>{}) << page;
            EXPECT_EQ(host_testing::WorkAreaUncovered(rig.hwnd()), std::vector<std::string>{}) << page;
        };
        shoot("welcome");
        {
            host_testing::DialogScript dialogs;
            // Registered before the command is posted, so the handler is ready when the dialog
            // opens. It ends by clicking OK, which lets the walk go on.
            dialogs.OnDialog(u"About Quendric", [&](HWND about) {
                EXPECT_FALSE(host_testing::WriteWindowPicture(about, "pairguide", "about", profile).empty());
                EXPECT_EQ(host_testing::LayoutFaults(about), std::vector<std::string>{});
                EXPECT_EQ(host_testing::ControlsCutAtTheFoot(about), std::vector<std::string>{});
                host_testing::Click(host_testing::FindControl(about, IDOK));
            });
            // Posted, not sent, so this call returns at once and the wait below can follow the
            // dialog.
            PostMessageW(rig.hwnd(), WM_COMMAND, MAKEWPARAM(IDM_ABOUT, 1), 0);  // as Ctrl+A gives it
            // Waits for the handler to have run, since the script goes out of scope right after
            // this.
            ASSERT_TRUE(host_testing::WaitUntil([&] { return dialogs.pending_actions() == 0; }));
        }
        ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
        shoot("device-choice");
        ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
        shoot("search");
        rig.quorl.CancelPicker();
        ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
        shoot("unsuccessful");
        ASSERT_TRUE(rig.Press(IDC_WIZ_BACK));
        rig.quorl.Pick(u"00.AE.48.00.00.01");
        ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
        shoot("bond");
        // No PIN has been given, so the bond fails and the partial success page appears.
        ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
        shoot("partial-success");
        // Two steps back are needed: from the failure page to BOND, then to the search.
        ASSERT_TRUE(rig.Press(IDC_WIZ_BACK));
        ASSERT_TRUE(rig.Press(IDC_WIZ_BACK));
        rig.quorl.Pick(u"00.AE.48.00.00.02");
        // The earlier pick already became the favourite, so this other device brings up the
        // question; its answer must be waiting.
        rig.boxes.Answer(IDYES);  // the new favourite
        ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
        ASSERT_EQ(rig.Page(), u"PAGE_FINISH");
        shoot("success");
    }
    // Everything the wizard made is gone with its window.
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
}

INSTANTIATE_TEST_SUITE_P(Profiles, PairguidePictures, ::testing::ValuesIn(host_testing::HandheldScreens()),
                         [](const auto& info) { return wizards_test::ProfileTestName(info.param); });

}  // namespace
