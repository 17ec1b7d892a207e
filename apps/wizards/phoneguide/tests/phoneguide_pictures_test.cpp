// Pictures of every page at each screen profile, written to
// <build>/pictures/phoneguide/<page>-<W>x<H>@<dpi>.png for people to look at.
#include <cstdlib>

#include "host_testing/gdi.h"
#include "host_testing/dialog_layout.h"
#include "host_testing/picture_checks.h"
#include "host_testing/screen_driver.h"
#include "phoneguide_rig.h"

namespace {

using namespace phoneguide;
using namespace phoneguide_test;
using host_testing::SheetButton;

// A page's body text lies whole above the sheet's buttons without the page
// scrolling: the text scrolls inside it.
void ExpectBodyWhole(HWND page, const char* name) {
    HWND body = GetDlgItem(page, IDC_BODY);
    if (body == nullptr || !IsWindowVisible(body)) return;
    EXPECT_EQ(GetWindowLongW(page, GWL_STYLE) & WS_VSCROLL, 0) << name << ": the page scrolls";
    RECT client{}, rect{};
    GetClientRect(page, &client);
    GetWindowRect(body, &rect);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_LE(rect.bottom, client.bottom) << name;
    EXPECT_GE(rect.top, 0) << name;
    // Its right edge a margin (4 dialog units) from the page's, at every width.
    RECT margin{4, 0, 0, 0};
    MapDialogRect(page, &margin);
    EXPECT_EQ(rect.right, client.right - margin.left) << name << ": the body reaches the right edge";
}

// The title's font grows with the screen's resolution, as the page's own
// font does (18 pixels at 96 dots per inch; a title that would not fit its
// box takes a little less).
void ExpectTitleScaled(HWND page, int dpi, const char* name) {
    LOGFONTW font{};
    auto handle = reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(page, IDC_TITLE), WM_GETFONT, 0, 0));
    ASSERT_NE(handle, nullptr) << name;
    ASSERT_EQ(GetObjectW(handle, sizeof(font), &font), static_cast<int>(sizeof(font)));
    EXPECT_LE(font.lfHeight, 18 * dpi / 96) << name;
    EXPECT_GE(font.lfHeight, 15 * dpi / 96) << name;
}

// The page's icon and picture (where it has one) grow with the screen's
// resolution as its dialog units do: the picture is drawn 228 x 80 and the
// icon 16 x 16 for 96 dots per inch.
void ExpectImagesScaled(HWND page, int dpi, const char* name) {
    const int scale = dpi > 96 ? 2 : 1;
    auto icon = reinterpret_cast<HICON>(SendMessageW(GetDlgItem(page, IDC_PAGE_ICON), STM_GETIMAGE, IMAGE_ICON, 0));
    ICONINFO info{};
    ASSERT_TRUE(icon != nullptr && GetIconInfo(icon, &info)) << name;
    BITMAP look{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(look), &look);
    EXPECT_EQ(look.bmWidth, 16 * scale) << name << ": the icon";
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    HWND picture = GetDlgItem(page, IDC_PAGE_PICTURE);
    if (picture == nullptr) return;
    auto bitmap = reinterpret_cast<HBITMAP>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(bitmap, nullptr) << name;
    ASSERT_EQ(GetObjectW(bitmap, sizeof(look), &look), static_cast<int>(sizeof(look))) << name;
    EXPECT_EQ(look.bmWidth, 228 * scale) << name << ": the picture";
    EXPECT_EQ(std::abs(look.bmHeight), 80 * scale) << name << ": the picture";
}

class PhoneguidePictures : public ::testing::TestWithParam<host_testing::ScreenProfile> {
protected:
    host_testing::TempDeviceRoot root;
};

TEST_P(PhoneguidePictures, EveryPage) {
    const host_testing::ScreenProfile& profile = GetParam();
    host_testing::ScopedScreen screen(profile);
    host_testing::StackScript stack;
    host_testing::QuorlScript quorl;
    host_testing::MessageBoxScript boxes;
    AddPhone(stack, kPhone);
    PhoneguideRun run;
    auto shoot = [&](const char* page) {
        // The sheet's buttons are in view and the page's controls within reach
        // (a page laid out for portrait scrolls in landscape).
        EXPECT_EQ(host_testing::ControlsOutOfSight(run.sheet()), std::vector<std::string>{}) << page;
        EXPECT_EQ(host_testing::ControlsOutOfSight(run.page()), std::vector<std::string>{}) << page;
        EXPECT_EQ(host_testing::TextsCutOff(run.page()), std::vector<std::string>{}) << page;
        EXPECT_EQ(host_testing::ControlsCutAtTheFoot(run.page()), std::vector<std::string>{}) << page;
        EXPECT_EQ(host_testing::PictureFaults(run.sheet(), "phoneguide", page, profile), std::vector<std::string>{})
            << page;
        EXPECT_EQ(host_testing::LayoutFaults(run.page()), std::vector<std::string>{}) << page;
        ExpectBodyWhole(run.page(), page);
        ExpectTitleScaled(run.page(), profile.dpi, page);
        ExpectImagesScaled(run.page(), profile.dpi, page);
    };
    auto go = [&](bool next, int page) {
        ASSERT_TRUE(next ? run.Next() : run.Back());
        ASSERT_EQ(run.Page(), page);
    };
    shoot("136-welcome");
    if (profile.width < 640) {
        // A work area narrower than 640 leaves the sheet where the shell put it.
        RECT work{}, sheet{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        GetWindowRect(run.sheet(), &sheet);
        EXPECT_EQ(sheet.left, work.left);
        EXPECT_EQ(sheet.top, work.top);
    }
    go(true, kSelect);
    shoot("173-select");
    ASSERT_TRUE(run.ChooseModel(10));
    go(true, kPrepare);
    shoot("216-prepare");
    go(true, kPasskey);
    shoot("211-passkey");
    go(false, kPrepare);
    go(false, kSelect);
    ASSERT_TRUE(run.ChooseModel(6));
    go(true, kFindPasskey);
    shoot("217-find-passkey");
    go(false, kSelect);
    ASSERT_TRUE(run.ChooseModel(0));
    go(true, kPrepare1);
    shoot("210-prepare-part1");
    go(true, kPasskey);
    go(true, kPrepare2);
    shoot("212-prepare-part2");
    quorl.CancelPicker();
    go(true, kResult);
    shoot("214-unsuccessful");
    go(false, kPrepare2);
    quorl.Pick(kPhone.address);
    go(true, kBonding);
    shoot("213-bonding");
    quorl.Pin(u"1234");
    go(true, kResult);
    shoot("214-partial-success");
    for (int page : {kBonding, kPrepare2, kPasskey, kPrepare1, kSelect}) go(false, page);
    ASSERT_TRUE(run.ChooseModel(7));
    go(true, kPrepare1);
    go(true, kPrepare2);
    quorl.Pick(kPhone.address);
    go(true, kBonding);
    go(true, kAutomatic);
    shoot("215-automatic");
    go(true, kResult);
    shoot("214-congratulations");
    ASSERT_TRUE(run.Press(SheetButton::kFinish));
    EXPECT_EQ(run.WaitExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Profiles, PhoneguidePictures, ::testing::ValuesIn(host_testing::HandheldScreens()),
                         [](const auto& info) { return wizards_test::ProfileTestName(info.param); });

}  // namespace
