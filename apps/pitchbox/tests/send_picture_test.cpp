// Pictures of the send dialog at every handheld screen profile, taken
// while a card is on its way (<build>/pictures/pitchbox/send-<W>x<H>@<dpi>.png).
#include <string>
#include <vector>

#include <host_testing/dialog_driver.h>
#include <host_testing/dialog_layout.h>
#include <host_testing/gdi.h>
#include <host_testing/picture_checks.h>
#include <host_testing/screen_driver.h>

#include "pitchbox_test_support.h"

namespace pitchbox_test {
namespace {

using PitchboxPicture = PitchboxTest;

TEST_F(PitchboxPicture, SendDialogAtEveryScreenProfile) {
    StartFar();
    const DWORD oid = Save({{"FirstName", u"Ann"}, {"LastName", u"Lee"}});
    for (const host_testing::ScreenProfile& profile : host_testing::HandheldScreens()) {
        SCOPED_TRACE(host_testing::ProfileName(profile));
        host_testing::ScopedScreen screen(profile);
        quorl.Pick(kFarText);
        std::string picture;
        RECT frame{};
        // The receiver holds still from the pick on: the dialog waits with
        // the connect under way until its picture is taken. (Against a
        // quick receiver its loop might never idle before the send ends.)
        host_testing::DialogScript script;
        script.OnDialogEnd(kPickerTitle, [&](HWND) { far->Pause(); });
        script.OnDialog(kSendTitle, [&](HWND dialog) {
            host_testing::PumpUntilIdle();  // painted
            GetWindowRect(dialog, &frame);
            EXPECT_EQ(host_testing::PictureFaults(dialog, "pitchbox", "send", profile), std::vector<std::string>{});
            picture = host_testing::PicturePath("pitchbox", "send", profile);
            far->Resume();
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
