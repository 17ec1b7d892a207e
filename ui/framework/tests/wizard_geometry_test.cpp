// Where the wizard engine puts its buttons, header pictures and texts at
// each handheld screen, with pictures of the intro, an interior and the
// finish page (<build>/pictures/framework/wizard-<page>-<profile>.png).
#include <string>

#include "fixture_ids.h"
#include "framework_test_support.h"
#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"
#include "wizard_state.h"

namespace {

using framework_test::ClientRectOf;
using framework_test::FrameworkTest;

// Declines every message, so what the tests measure comes from the engine and the dialog template
// and not from page code.
BOOL CALLBACK PlainPage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

const NrvnWizardPage kPages[] = {{u"WIZ1", PlainPage, 0}};

struct Profile {
    int width;
    int height;
    int dpi;
    // In client pixels, and shared by all three buttons of the row.
    int button_top;
    // Left edges indexed by the offset from IDC_WIZ_CANCEL, so the three button ids have to stay
    // consecutive.
    int button_x[3];
    int button_width;
};

// The handheld's own screens are small: the buttons sit by the screen's
// size. At twice the resolution the same handheld screen has twice the
// pixels, and the row is twice as large.
const Profile kProfiles[] = {
    {240, 320, 96, 239, {2, 82, 160}, 78},
    {320, 240, 96, 159, {50, 135, 215}, 80},
    {480, 640, 192, 478, {4, 164, 320}, 156},
    {640, 480, 192, 318, {100, 270, 430}, 160},
};

// The rows in which the title's colour appears in the client area.
struct Rows {
    // Stays -1 when no pixel matches, which fails the callers' lower bounds instead of passing
    // unnoticed.
    int first = -1;
    // Starts above any real x so the first match replaces it. With no match it breaks the callers'
    // upper bounds.
    int left = 1 << 30;
};
// Captures the window and scans its client area pixel by pixel for the title's exact colour. A
// failed capture returns the untouched defaults, which the callers' range checks reject.
Rows TitleRows(HWND page) {
    Rows rows;
    host_testing::Picture picture;
    if (!host_testing::CaptureWindow(page, &picture)) return rows;
    RECT frame{};
    GetWindowRect(page, &frame);
    POINT origin{0, 0};
    ClientToScreen(page, &origin);
    RECT client{};
    GetClientRect(page, &client);
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x) {
            // The picture begins at the window's outer corner, so client coordinates are shifted
            // by the frame. With the window at (10, 20) and its client area starting at (12, 40),
            // client pixel (0, 0) is picture pixel (2, 20).
            uint32_t rgb = picture.At(origin.x - frame.left + x, origin.y - frame.top + y);
            if (rgb != 0x00009C) continue;  // blue 156, as the picture stores red-green-blue
            // The scan runs from the top down, so the first match is the topmost row. The left
            // edge needs the whole scan, because a lower row may reach further left.
            if (rows.first < 0) rows.first = y;
            if (x < rows.left) rows.left = x;
        }
    }
    return rows;
}

// On a large screen the row stays inside the page, in its order, where the
// page area would put it past the page's edges.
void ExpectButtonsInside(HWND page) {
    RECT client{};
    GetClientRect(page, &client);
    // Starting at 0 makes the first button's check mean that it does not begin left of the page.
    // After that, each button has to start at or after the right edge of the one before.
    int previous_right = 0;
    for (int i = 0; i < 3; ++i) {
        RECT rect = ClientRectOf(GetDlgItem(page, IDC_WIZ_CANCEL + i));
        EXPECT_GE(rect.left, previous_right) << "button " << i;
        EXPECT_LE(rect.right, client.right) << "button " << i;
        EXPECT_LE(rect.bottom, client.bottom) << "button " << i;
        EXPECT_GE(rect.top, client.bottom / 2) << "button " << i;
        previous_right = rect.right;
    }
}

class FrameworkWizardGeometry : public FrameworkTest {
protected:
    NrvnWizard Wizard() const {
        NrvnWizard wizard = framework_test::PairingWizard(kPages, 1);
        // Puts the engine's intro and finish pages around the single interior page, which gives
        // the three pages Walk expects.
        wizard.fIntroFinish = 1;
        wizard.pszFinishText = u"Your handheld and the device are paired.";
        return wizard;
    }

    // Walks intro, interior and finish page, writing a picture of each at
    // the screen now.
    void Walk(const std::function<void(HWND, const char*)>& check) {
        const host_testing::ScreenProfile profile = host_testing::CurrentScreen();
        host_testing::DialogScript script;
        for (const char* name : {"intro", "page", "finish"}) {
            // The actions are queued before the wizard starts, one for each page expected. They
            // run from inside the Nrvn_Wizard call below, as each page shows.
            script.OnDialog(u"Pairing", [=](HWND page) {
                SCOPED_TRACE(name);
                check(page, name);
                EXPECT_FALSE(host_testing::WriteWindowPicture(page, "framework", std::string("wizard-") + name, profile)
                                 .empty());
                // Set after the check and the picture, so neither of them includes this link text.
                if (std::string(name) == "finish") Nrvn_WizardSetFinishLink(u"Pair another device");
                // Pressing Next brings up the page for the next action. On the finish page it ends
                // the wizard, with the result 1 expected below.
                EXPECT_TRUE(host_testing::Click(GetDlgItem(page, IDC_WIZ_NEXT)));
            });
        }
        NrvnWizard wizard = Wizard();
        EXPECT_EQ(Nrvn_Wizard(&wizard), 1);
        // An action left over would mean that fewer than three pages were shown.
        EXPECT_EQ(script.pending_actions(), 0u);
    }
};

TEST_F(FrameworkWizardGeometry, ButtonsSitAlongTheBottomOfTheHandheldsScreen) {
    for (const Profile& profile : kProfiles) {
        // The screen is set before the program restarts, so that the wizard starts out under this
        // profile. It lasts for one turn of the loop.
        host_testing::ScopedScreen screen(profile.width, profile.height, profile.dpi);
        RestartProgram();
        SCOPED_TRACE(host_testing::ProfileName(host_testing::CurrentScreen()));
        Walk([&](HWND page, const char* name) {
            for (int i = 0; i < 3; ++i) {
                RECT rect = ClientRectOf(GetDlgItem(page, IDC_WIZ_CANCEL + i));
                EXPECT_EQ(rect.left, profile.button_x[i]) << "button " << i;
                EXPECT_EQ(rect.top, profile.button_top) << "button " << i;
                EXPECT_EQ(rect.right - rect.left, profile.button_width);
                // 24 pixels at 96 dots per inch and 48 at 192.
                EXPECT_EQ(rect.bottom - rect.top, 24 * profile.dpi / 96);
            }
            const std::string which(name);
            // Only the interior page can go back here: the intro has nothing before it, and the
            // finish page's Back stays disabled unless it is turned on.
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, IDC_WIZ_BACK)) != FALSE, which == "page");
            EXPECT_EQ(host_testing::ControlText(GetDlgItem(page, IDC_WIZ_NEXT)),
                      which == "finish" ? u"Finish" : u"&Next >");
            EXPECT_EQ(host_testing::ControlText(GetDlgItem(page, IDC_WIZ_BACK)), u"< &Back");
            EXPECT_EQ(host_testing::WindowText(page), u"Pairing");
            EXPECT_EQ(GetWindowLongW(page, GWL_EXSTYLE) & WS_EX_CAPTIONOKBTN, 0);
            if (which == "page") {
                // The frame's 13 pixels and the engine's 13 more.
                RECT placed = framework_test::DialogUnits(page, 4, 24, 140, 10);
                // The sum is 26 pixels at 96 dots per inch and 52 at 192.
                EXPECT_EQ(ClientRectOf(GetDlgItem(page, IDC_WIZ_PAGENAME)).top, placed.top - 26 * profile.dpi / 96);
            }
            // The ranges below are in pixels at 96 dots per inch; the test for twice the
            // resolution has its own.
            if (which == "intro" && profile.dpi == 96) {
                Rows rows = TitleRows(page);
                EXPECT_GE(rows.first, 70);
                EXPECT_LE(rows.first, 74);
                EXPECT_GE(rows.left, 4) << "a glyph may reach a pixel left of its box";
                EXPECT_LE(rows.left, 8);
            }
        });
    }
}

TEST_F(FrameworkWizardGeometry, AtTwiceTheResolutionPicturesAndTextsDouble) {
    for (const auto& [width, height] : {std::pair{480, 640}, std::pair{640, 480}}) {
        host_testing::ScopedScreen screen(width, height, 192);
        RestartProgram();
        SCOPED_TRACE(host_testing::ProfileName(host_testing::CurrentScreen()));
        Walk([&](HWND page, const char* name) {
            const auto& headers = nrvn::Wizard().headers;
            int cx = 0;
            int cy = 0;
            // A failed ASSERT leaves only this check. Walk still writes the picture and presses
            // Next, so the wizard does not hang on the page.
            ASSERT_TRUE(ImageList_GetIconSize(headers[nrvn::kShapePortrait], &cx, &cy));
            EXPECT_EQ(cx, 480);
            ASSERT_TRUE(ImageList_GetIconSize(headers[nrvn::kShapeLandscape], &cx, &cy));
            EXPECT_EQ(cx, 640);
            if (std::string(name) == "intro") {
                Rows rows = TitleRows(page);
                // Twice the range of 70 to 74 that is expected at 96 dots per inch.
                EXPECT_GE(rows.first, 140);
                EXPECT_LE(rows.first, 148);
                EXPECT_GE(rows.left, 8) << "a glyph may reach two pixels left of its box";
                EXPECT_LE(rows.left, 14);
            }
            ExpectButtonsInside(page);
        });
    }
}

TEST_F(FrameworkWizardGeometry, ASquareScreenTakesTheSquarePicture) {
    host_testing::ScopedScreen screen(240, 240, 96);
    RestartProgram();
    Walk([](HWND, const char*) {
        const auto& headers = nrvn::Wizard().headers;
        EXPECT_NE(headers[nrvn::kShapeSquare], nullptr);
        // The empty portrait slot shows that the square picture is used in place of the portrait
        // one, not loaded beside it.
        EXPECT_EQ(headers[nrvn::kShapePortrait], nullptr);
    });
}

}  // namespace

namespace {

// These screens have the pixel sizes of the last two profiles in kProfiles, but at 96 dots per
// inch. Only the order of the buttons and the page's bounds are checked, not exact places.
TEST_F(FrameworkWizardGeometry, OnALargeScreenAt96DotsPerInchTheButtonsStayOnThePage) {
    for (const auto& [width, height] : {std::pair{480, 640}, std::pair{640, 480}}) {
        host_testing::ScopedScreen screen(width, height, 96);
        RestartProgram();
        SCOPED_TRACE(host_testing::ProfileName(host_testing::CurrentScreen()));
        Walk([](HWND page, const char*) { ExpectButtonsInside(page); });
    }
}

}  // namespace
