// Pictures of the main window in each view, and with its device menu open,
// at each screen profile (<build>/pictures/peerview/<view>-<W>x<H>@<dpi>.png).
#include "host_testing/dialog_layout.h"
#include "host_testing/gdi.h"
#include "host_testing/menu_script.h"
#include "host_testing/picture_checks.h"
#include "host_testing/screen_driver.h"
#include "host_testing/window_driver.h"
#include "peerview_test_support.h"

namespace peerview_test {
namespace {

using PeerviewPictures = PeerviewTest;

// The devices are stored once, ahead of the loop, and each profile starts a new run of the program
// on the same records. Every pass therefore has to leave things as the next one expects them:
// program closed, icon view chosen.
TEST_F(PeerviewPictures, TheMainWindowInEachViewAtEachScreenProfile) {
    StoreDevice(kAddressA, u"Office phone",
                {.device_class = 1, .paired = 1, .default_dev = FAVORITE_HEADSET, .icon = 1});
    StoreDevice(kAddressB, u"Laser printer", {.device_class = 8, .icon = 9});
    StoreDevice(kAddressC, u"Desk computer", {.device_class = 3, .icon = 3});
    for (const auto& profile : host_testing::HandheldScreens()) {
        // Lives until the end of the loop body, so the profile stays in force from Start through
        // Close.
        host_testing::ScopedScreen screen(profile);
        SCOPED_TRACE(host_testing::ProfileName(profile));
        Start();
        EXPECT_EQ(Labels().size(), 3u);
        // The faults come back as a list of texts. Comparing it with an empty list makes a failure
        // print what was wrong, where a bare true or false would not.
        EXPECT_EQ(host_testing::PictureFaults(window(), "peerview", "icons", profile), std::vector<std::string>{});
        {
            // The device menu open from the command bar, pictured in its window.
            host_testing::PopupMenuScript menus;
            // The picture has to be taken inside this callback, while the menu is still up. The
            // callback's own window argument is ignored because the picture wanted is that of the
            // main window.
            menus.ShowMenus([&](HWND) {
                EXPECT_FALSE(host_testing::WriteWindowPicture(window(), "peerview", "menu-device", profile).empty());
            });
            // A point 6 pixels from the bar's left edge and halfway down it, so the tap hits the
            // first item at any bar height. The stylus takes screen coordinates, hence the
            // conversion.
            const POINT title = host_testing::ScreenPointOf(bar(), 6, CommandBar_Height(bar()) / 2);
            host_testing::Stylus().Tap(title.x, title.y);
            // The tap is not known to be served when it returns, so the test waits for the one
            // menu before the script goes out of scope.
            EXPECT_TRUE(host_testing::WaitUntil([&] { return menus.shown().size() == 1; }));
        }
        Command(IDM_VIEW_DETAILS);
        EXPECT_EQ(host_testing::PictureFaults(window(), "peerview", "details", profile), std::vector<std::string>{});
        // Back to icons before closing, so the next profile's first picture, filed as "icons",
        // does not depend on whether the program remembers its view.
        Command(IDM_VIEW_ICONS);
        EXPECT_EQ(Close(), 0u);
    }
}

// One device of each kind, named for it, in both views: each icon shows
// what its index stands for.
TEST_F(PeerviewPictures, EveryKindOfDeviceWithItsIcon) {
    // The position in this array is the icon index stored with the name: "Phone" at 1 gets icon 1,
    // "Scanner" at 15 gets icon 15. Reordering the names would mislabel the pictures without
    // failing an expectation.
    constexpr const char16_t* kKinds[] = {
        u"Miscellaneous", u"Phone",   u"Laptop", u"Computer", u"Access point", u"Audio",   u"Peripheral", u"Modem",
        u"Car",           u"Printer", u"Other",  u"Handheld", u"Palm-sized",   u"Display", u"Camera",     u"Scanner"};
    for (DWORD i = 0; i < std::size(kKinds); ++i) {
        // Index 0 gives "a" and index 15 gives "p", so the addresses end in 0a to 0p. They only
        // need to differ, since each address is a record of its own.
        const char16_t digit[] = {static_cast<char16_t>(u'a' + i), 0};
        StoreDevice(std::u16string(u"00.11.22.33.44.0") + digit, kKinds[i], {.icon = i});
    }
    const host_testing::ScreenProfile profile{480, 640, 192};
    host_testing::ScopedScreen screen(profile);
    Start();
    ASSERT_EQ(Labels().size(), std::size(kKinds));
    EXPECT_FALSE(host_testing::WriteWindowPicture(window(), "peerview", "icons-kinds", profile).empty());
    Command(IDM_VIEW_DETAILS);
    EXPECT_FALSE(host_testing::WriteWindowPicture(window(), "peerview", "details-kinds", profile).empty());
    Command(IDM_VIEW_ICONS);
    EXPECT_EQ(Close(), 0u);
}

// More devices than a portrait screen holds: the icon view shows its bar,
// and the last device chosen by the keyboard scrolls into view.
TEST_F(PeerviewPictures, ManyDevicesInIconViewScrollByTheListsBar) {
    constexpr int kDevices = 14;
    for (int i = 0; i < kDevices; ++i) {
        const char16_t digit[] = {static_cast<char16_t>(u'a' + i), 0};
        // Icons cycle through 1 to 8: device 7 gets icon 8 and device 8 starts again at 1.
        StoreDevice(std::u16string(u"00.11.22.33.44.0") + digit, std::u16string(u"Phone ") + digit,
                    {.device_class = 1, .icon = static_cast<DWORD>(1 + i % 8)});
    }
    const host_testing::ScreenProfile profile{240, 320, 96};
    host_testing::ScopedScreen screen(profile);
    Start();
    ASSERT_EQ(Labels().size(), static_cast<size_t>(kDevices));
    EXPECT_FALSE(host_testing::WriteWindowPicture(window(), "peerview", "icons-many", profile).empty());
    EXPECT_NE(ListViewStyle() & WS_VSCROLL, 0u);
    RECT client{};
    GetClientRect(list(), &client);
    // SendMessageW returns once the list has handled the key, so the scrolled position can be read
    // straight away.
    SendMessageW(list(), WM_KEYDOWN, VK_END, 0);
    // LVM_GETITEMRECT reads the wanted kind of rectangle from the left member and then overwrites
    // the whole structure, so LVIR_BOUNDS must be put there first.
    RECT last{LVIR_BOUNDS};
    ASSERT_TRUE(SendMessageW(list(), LVM_GETITEMRECT, kDevices - 1, reinterpret_cast<LPARAM>(&last)));
    EXPECT_GE(last.top, 0);
    EXPECT_LE(last.bottom, client.bottom) << "the last device shows";
    // Rules out a pass in which the last item was visible without scrolling.
    EXPECT_GT(GetScrollPos(list(), SB_VERT), 0);
    EXPECT_FALSE(host_testing::WriteWindowPicture(window(), "peerview", "icons-many-end", profile).empty());
    EXPECT_EQ(Close(), 0u);
}

}  // namespace
}  // namespace peerview_test

namespace peerview_test {
namespace {

using PeerviewImages = PeerviewTest;

TEST_F(PeerviewImages, TheImageListsHoldTheSixteenIconsAndTheMarkAtTheScreensScale) {
    for (int dpi : {96, 192}) {
        host_testing::ScopedScreen screen(480, 640, dpi);
        SCOPED_TRACE(dpi);
        Start();
        // The scale is a whole factor: 96 dpi expects 16 and 32 pixel icons, 192 dpi expects 32
        // and 64.
        int k = dpi > 96 ? 2 : 1;
        struct Expect {
            int which;
            int size;
        };
        for (Expect expect : {Expect{LVSIL_SMALL, 16 * k}, Expect{LVSIL_NORMAL, 32 * k}}) {
            HIMAGELIST images = ListView_GetImageList(list(), expect.which);
            ASSERT_NE(images, nullptr);
            EXPECT_EQ(ImageList_GetImageCount(images), 17) << "icons 400 to 415 and the favourite mark";
            int cx = 0;
            int cy = 0;
            ImageList_GetIconSize(images, &cx, &cy);
            EXPECT_EQ(cx, expect.size);
            EXPECT_EQ(cy, expect.size);
        }
        EXPECT_EQ(Close(), 0u);
    }
}

TEST_F(PeerviewImages, ARunLeavesNoDrawingObjectsBehind) {
    StoreDevice(kAddressA, u"Headset", {.default_dev = FAVORITE_HEADSET, .icon = 7});
    host_testing::ScopedScreen screen(480, 640, 192);  // every icon scaled
    // Counted after the screen is set and before the program starts, so the difference covers just
    // the run: loading, scaling, both views and closing.
    host_testing::GdiCounts before = host_testing::CountGdiObjects();
    Start();
    Command(IDM_VIEW_DETAILS);
    EXPECT_EQ(Close(), 0u);
    host_testing::GdiCounts after = host_testing::CountGdiObjects();
    EXPECT_EQ(host_testing::DescribeGdiChange(before, after), "no change");
}

}  // namespace
}  // namespace peerview_test
