// Pictures of the main window in each view at each screen profile
// (<build>/pictures/peerview/<view>-<profile>.png).
#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"
#include "peerview_test_support.h"

namespace peerview_test {
namespace {

using PeerviewPictures = PeerviewTest;

TEST_F(PeerviewPictures, TheMainWindowInEachViewAtEachScreenProfile) {
    StoreDevice(kAddressA, u"Office phone",
                {.device_class = 1, .paired = 1, .default_dev = FAVORITE_HEADSET, .icon = 1});
    StoreDevice(kAddressB, u"Laser printer", {.device_class = 4, .icon = 4});
    StoreDevice(kAddressC, u"Desk computer", {.device_class = 2, .icon = 2});
    for (const auto& profile : host_testing::HandheldScreens()) {
        host_testing::ScopedScreen screen(profile.width, profile.height, profile.dpi);
        std::string name =
            std::to_string(profile.width) + "x" + std::to_string(profile.height) + "@" + std::to_string(profile.dpi);
        SCOPED_TRACE(name);
        Start();
        EXPECT_EQ(Labels().size(), 3u);
        EXPECT_FALSE(host_testing::WriteWindowPicture(window(), "peerview", "icons", name).empty());
        Command(IDM_VIEW_DETAILS);
        EXPECT_FALSE(host_testing::WriteWindowPicture(window(), "peerview", "details", name).empty());
        Command(IDM_VIEW_ICONS);
        EXPECT_EQ(Close(), 0u);
    }
}

}  // namespace
}  // namespace peerview_test
