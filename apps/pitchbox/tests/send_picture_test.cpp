// Pictures of the send dialog at every handheld screen profile, taken
// while a card is on its way.
#include <string>
#include <vector>

#include <host_testing/dialog_driver.h>
#include <host_testing/dialog_layout.h>
#include <host_testing/gdi.h>
#include <host_testing/screen_driver.h>

#include "pitchbox_test_support.h"

namespace pitchbox_test {
namespace {

using PitchboxPicture = PitchboxTest;

std::string ProfileName(const host_testing::ScreenProfile& profile) {
    return std::to_string(profile.width) + "x" + std::to_string(profile.height) + "-" + std::to_string(profile.dpi);
}

constexpr int kCardAnimation = 1045;  // the icon static the card animation shows its frames in

TEST_F(PitchboxPicture, SendDialogAtEveryScreenProfile) {
    StartFar();
    const DWORD oid = Save({{"FirstName", u"Ann"}, {"LastName", u"Lee"}});
    for (const host_testing::ScreenProfile& profile : host_testing::HandheldScreens()) {
        SCOPED_TRACE(ProfileName(profile));
        host_testing::ScopedScreen screen(profile.width, profile.height, profile.dpi);
        quorl.Pick(kFarText);
        std::string picture;
        RECT frame{};
        host_testing::DialogScript script;
        script.OnDialog(u"Send Contacts", [&](HWND dialog) {
            // Painted, with the connect under way and the card animation's
            // first frame shown: its thread posts the frame, which is taken
            // alone so the send does not run on meanwhile.
            HWND animation = GetDlgItem(dialog, kCardAnimation);
            MSG frame_message{};
            EXPECT_TRUE(host_testing::WaitUntil([&] {
                return SendMessageW(animation, STM_GETIMAGE, IMAGE_ICON, 0) != 0 ||
                       PeekMessageW(&frame_message, animation, STM_SETIMAGE, STM_SETIMAGE, PM_REMOVE) != 0;
            }));
            if (frame_message.message == STM_SETIMAGE) DispatchMessageW(&frame_message);
            host_testing::PumpUntilIdle();
            GetWindowRect(dialog, &frame);
            picture = host_testing::WriteWindowPicture(dialog, "pitchbox", "send", ProfileName(profile));
            if (profile.dpi == 96) {
                EXPECT_EQ(host_testing::LayoutFaults(dialog), std::vector<std::string>{});
            }
        });
        Send({oid});
        EXPECT_FALSE(picture.empty());
        // The dialog lies on the screen whole.
        EXPECT_GE(frame.left, 0);
        EXPECT_GE(frame.top, 0);
        EXPECT_LE(frame.right, profile.width);
        EXPECT_LE(frame.bottom, profile.height);
    }
}

}  // namespace
}  // namespace pitchbox_test
