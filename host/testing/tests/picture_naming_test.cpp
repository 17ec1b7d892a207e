// Pictures of every program are named alike: <program>/<dialog>-<W>x<H>@<dpi>.png
// under the build's pictures folder, for each of the handheld's screens.
#include <gtest/gtest.h>

#include <filesystem>

#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"

namespace {

TEST(HostTestingPictures, APictureIsNamedForItsProgramDialogAndProfile) {
    const std::filesystem::path path = host_testing::PicturePath("phoneguide", "model", {480, 640, 192});
    EXPECT_EQ(path.filename(), "model-480x640@192.png");
    // Built from PictureRoot(), so the test holds wherever the build keeps its pictures.
    EXPECT_EQ(path.parent_path(), std::filesystem::path(host_testing::PictureRoot()) / "phoneguide");
}

TEST(HostTestingPictures, APictureWrittenIntoAFolderNotYetMadeMakesIt) {
    const std::filesystem::path folder = std::filesystem::path(host_testing::PictureRoot()) / "naming-test-fresh";
    // An interrupted run may have left the folder behind, and then the write would not have to
    // make it.
    std::filesystem::remove_all(folder);
    // The two pixels differ, so swapping them on the way out or back fails the comparison.
    host_testing::Picture picture{2, 1, {0x00FF0000u, 0x0000FF00u}};
    // Neither the folder nor "inner" exists, so the write has to make two levels.
    const std::string path = (folder / "inner" / "dot.png").string();
    ASSERT_TRUE(host_testing::WritePng(path, picture));
    host_testing::Picture back;
    ASSERT_TRUE(host_testing::ReadPng(path, &back));
    EXPECT_EQ(back.pixels, picture.pixels);
    std::filesystem::remove_all(folder);
}

TEST(HostTestingPictures, EveryHandheldScreenHasItsOwnName) {
    std::vector<std::string> names;
    for (const auto& profile : host_testing::HandheldScreens()) names.push_back(host_testing::ProfileName(profile));
    // Pins the format, the set and the order together; a profile added to HandheldScreens() has to
    // be added here too.
    EXPECT_EQ(names,
              (std::vector<std::string>{"240x320@96", "320x240@96", "240x240@96", "480x640@192", "640x480@192"}));
}

TEST(HostTestingPictures, FurtherProfilesFollowTheHandheldScreens) {
    auto screens = host_testing::HandheldScreensAnd({{480, 480, 192}});
    // Stops the test on a wrong size, so back() and front() are not called on an empty list.
    ASSERT_EQ(screens.size(), host_testing::HandheldScreens().size() + 1);
    EXPECT_EQ(host_testing::ProfileName(screens.back()), "480x480@192");
    EXPECT_EQ(host_testing::ProfileName(screens.front()), "240x320@96");
}

TEST(HostTestingPictures, AScopedScreenTakesTheProfileAndGivesTheOldOneBack) {
    // Whatever profile is current serves as the old one; the test assumes no particular start.
    const host_testing::ScreenProfile before = host_testing::CurrentScreen();
    {
        host_testing::ScopedScreen screen(host_testing::ScreenProfile{240, 240, 96});
        EXPECT_EQ(host_testing::ProfileName(host_testing::CurrentScreen()), "240x240@96");
    }
    // The name holds width, height and dpi, so equal names mean that all three came back.
    EXPECT_EQ(host_testing::ProfileName(host_testing::CurrentScreen()), host_testing::ProfileName(before));
}

}  // namespace
