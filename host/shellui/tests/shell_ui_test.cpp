// The Pocket PC shell's window calls: menu bars from resources, empty or
// failing, at each screen profile; dialog set-up; activation; file
// information.
#include <gtest/gtest.h>
#include <windows.h>
#include <aygshell.h>
#include <shellapi.h>

#include "host_testing/common_controls_driver.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/gdi.h"
#include "host_testing/menu_script.h"
#include "host_testing/screen_driver.h"
#include "host_testing/window_driver.h"
#include "ui_ids.h"

namespace {

// Each test gets its own dialog as the parent for menu bars, and the sample library that holds
// their resources.
class HostShellUi : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = LoadLibraryW(u"\\Windows\\CommonUiSampleRes.dll");
        // A fatal failure here skips the test's body, but TearDown still runs, then with an empty
        // rig_.
        ASSERT_NE(library_, nullptr) << GetLastError();
        rig_ = std::make_unique<host_testing::DialogRig>(
            host_testing::DialogTemplateWriter(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 100, 100, u"Main"));
    }
    void TearDown() override {
        // The dialog goes first, while the library its menu bars were loaded from is still there.
        rig_.reset();
        FreeLibrary(library_);
    }
    // Everything not set here is zero, hwndMB included, so a null hwndMB after a call means that
    // no bar was handed back.
    SHMENUBARINFO Info(UINT id, DWORD flags = 0) {
        SHMENUBARINFO mbi{};
        mbi.cbSize = sizeof(mbi);
        mbi.hwndParent = rig_->dialog();
        mbi.dwFlags = flags;
        mbi.nToolBarId = id;
        mbi.hInstRes = library_;
        return mbi;
    }
    HINSTANCE library_ = nullptr;
    std::unique_ptr<host_testing::DialogRig> rig_;
};

TEST_F(HostShellUi, MenuBarFromItsResource) {
    SHMENUBARINFO mbi = Info(IDR_MENUBAR);
    ASSERT_TRUE(SHCreateMenuBar(&mbi));
    HWND bar = mbi.hwndMB;
    EXPECT_EQ(SHFindMenuBar(rig_->dialog()), bar);
    const std::vector<host_testing::BarButtonView> buttons = host_testing::BarButtons(bar);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0].text, u"New");
    EXPECT_FALSE(buttons[0].menu);
    EXPECT_EQ(buttons[1].text, u"Menu");
    EXPECT_TRUE(buttons[1].menu);
    HMENU menu = SHGetMenu(bar);
    ASSERT_NE(menu, nullptr);
    // SHGetSubMenu takes the button's command id, GetSubMenu a position counted from 0. A button
    // without a pop-up, such as New, gives null.
    EXPECT_EQ(SHGetSubMenu(bar, IDM_MENU), GetSubMenu(menu, 1)) << "the button's pop-up is the menu's second";
    EXPECT_EQ(SHGetSubMenu(bar, IDM_NEW), nullptr);

    // Drops whatever the dialog has received so far, so the list compared below holds just the two
    // commands made here.
    rig_->Clear();
    ASSERT_TRUE(host_testing::PressBarButton(bar, IDM_NEW));
    // The choice has to be arranged before the menu opens.
    host_testing::PopupMenuScript script;
    script.Choose(IDM_DETAILS);
    ASSERT_TRUE(host_testing::OpenBarMenu(bar, u"Menu"));
    host_testing::PumpUntilIdle();
    // Each pair is a command id and its notification code. BN_CLICKED is itself 0, so the ids and
    // their order tell the button from the menu item, not the codes.
    EXPECT_EQ(rig_->Commands(), (std::vector<std::pair<int, int>>{{IDM_NEW, BN_CLICKED}, {IDM_DETAILS, 0}}));
    // Comes last, as nothing after it may use the dialog.
    DestroyWindow(rig_->dialog());
    EXPECT_FALSE(IsWindow(bar)) << "the bar goes with its window";
}

TEST_F(HostShellUi, EmptyBadAndFailingMenuBars) {
    // An empty bar needs no resource, so the id is 0.
    SHMENUBARINFO empty = Info(0, SHCMBF_EMPTYBAR);
    ASSERT_TRUE(SHCreateMenuBar(&empty));
    EXPECT_TRUE(host_testing::BarButtons(empty.hwndMB).empty());
    EXPECT_EQ(SHGetMenu(empty.hwndMB), nullptr);

    SHMENUBARINFO bad = Info(IDR_BADBAR);
    EXPECT_FALSE(SHCreateMenuBar(&bad)) << "the resource holds fewer buttons than it says";
    EXPECT_EQ(bad.hwndMB, nullptr);
    SHMENUBARINFO missing = Info(999);
    EXPECT_FALSE(SHCreateMenuBar(&missing));

    // Set only now, after the calls above, because it counts calls: 1 makes just the next
    // SHCreateMenuBar fail, with this error.
    host_testing::MenuBarFailure failure(1, ERROR_NOT_ENOUGH_MEMORY);
    SHMENUBARINFO failed = Info(IDR_MENUBAR);
    EXPECT_FALSE(SHCreateMenuBar(&failed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // The same structure is used again, so a failed call must leave its input fields usable.
    EXPECT_TRUE(SHCreateMenuBar(&failed)) << "only the next call fails";
}

// Along the bottom of the screen, 26 pixels at 96 dots per inch, at each profile.
TEST_F(HostShellUi, MenuBarGeometryAtEachScreenProfile) {
    for (const auto& p : host_testing::HandheldScreens()) {
        SCOPED_TRACE(testing::Message() << p.width << "x" << p.height << "@" << p.dpi);
        host_testing::ScopedScreen screen(p.width, p.height, p.dpi);
        SHMENUBARINFO mbi = Info(IDR_MENUBAR);
        ASSERT_TRUE(SHCreateMenuBar(&mbi));
        RECT r{};
        GetWindowRect(mbi.hwndMB, &r);
        // Multiplied before dividing, as 26 / 96 alone would be 0 in whole numbers. At 192 dots
        // per inch this gives 26 * 192 / 96 = 52.
        const int height = 26 * p.dpi / 96;
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.right, p.width);
        EXPECT_EQ(r.bottom, p.height);
        EXPECT_EQ(r.bottom - r.top, height);
        // Turning swaps the sides: a 240 x 320 screen becomes 320 x 240, so the bar's right edge
        // is expected at the old height and its bottom at the old width.
        host_testing::RotateScreen();
        GetWindowRect(mbi.hwndMB, &r);
        EXPECT_EQ(r.right, p.height) << "turned, the bar keeps to the bottom";
        EXPECT_EQ(r.bottom, p.width);
        // The dialog is shared by all rounds, so each one takes its own bar away.
        DestroyWindow(mbi.hwndMB);
    }
}

// Full screen leaves the menu bar's band along the bottom (26 pixels at 96
// dots per inch), unless the dialog asks for no menu bar; the band stays when
// the screen turns.
// A full-screen dialog fills the work area; with a menu bar, made before
// SHInitDialog or after it, or asked for, it stops above the bar's band.
TEST_F(HostShellUi, InitDialogSizesAboveTheMenuBarAndAddsDone) {
    enum class Bar { kNone, kBefore, kAfter };
    // `band` is the height in pixels that must stay free below the dialog, 26 * dpi / 96, or 0
    // when it fills the whole work area. Turning the screen keeps the dpi, so the same value is
    // checked again afterwards.
    struct Case {
        int width, height, dpi;
        DWORD size_flag;
        Bar bar;
        int band;
    };
    // With kBefore, SHInitDialog finds the visible bar and leaves its band at once. With kAfter it
    // first fills the work area, and the dialog is shortened to the new bar's top: on 640 x 480
    // from 480 to 454. SHIDIF_EMPTYMENU reserves the band with no bar at all.
    // SHIDIF_FULLSCREENNOMENUBAR takes the dialog off the list KeepAboveMenuBar looks in, so a
    // later bar does not shorten it.
    const Case cases[] = {
        {240, 320, 96, SHIDIF_SIZEDLGFULLSCREEN, Bar::kBefore, 26},
        {640, 480, 96, SHIDIF_SIZEDLGFULLSCREEN, Bar::kAfter, 26},
        {480, 640, 192, SHIDIF_SIZEDLGFULLSCREEN, Bar::kAfter, 52},
        {320, 240, 96, SHIDIF_SIZEDLG, Bar::kBefore, 26},
        {240, 320, 96, SHIDIF_SIZEDLGFULLSCREEN, Bar::kNone, 0},
        {480, 640, 192, SHIDIF_SIZEDLG, Bar::kNone, 0},
        {240, 320, 96, SHIDIF_SIZEDLG | SHIDIF_EMPTYMENU, Bar::kNone, 26},
        {240, 320, 96, SHIDIF_FULLSCREENNOMENUBAR, Bar::kNone, 0},
        {480, 640, 192, SHIDIF_FULLSCREENNOMENUBAR, Bar::kAfter, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.dpi) + " bar " +
                     std::to_string(static_cast<int>(c.bar)));
        host_testing::ScopedScreen screen(c.width, c.height, c.dpi);
        // Raised first, so that SHIDIF_SIPDOWN has something to lower.
        host_testing::SetInputPanel(true);
        // Stays zero when the case has no bar, which is how the end of the round knows there is
        // none to destroy.
        SHMENUBARINFO bar{};
        bar.cbSize = sizeof(bar);
        bar.hwndParent = rig_->dialog();
        bar.dwFlags = SHCMBF_EMPTYBAR;
        if (c.bar == Bar::kBefore) {
            ASSERT_TRUE(SHCreateMenuBar(&bar));
        }
        // SHIDIM_FLAGS says that the flags count; without it SHInitDialog returns TRUE and does
        // nothing.
        SHINITDLGINFO info{SHIDIM_FLAGS, rig_->dialog(), SHIDIF_DONEBUTTON | c.size_flag | SHIDIF_SIPDOWN};
        ASSERT_TRUE(SHInitDialog(&info));
        if (c.bar == Bar::kAfter) {
            ASSERT_TRUE(SHCreateMenuBar(&bar));
        }
        RECT work{}, at{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        GetWindowRect(rig_->dialog(), &at);
        EXPECT_EQ(at.top, work.top);
        EXPECT_EQ(at.bottom, work.bottom - c.band);
        EXPECT_EQ(at.right, c.width);
        EXPECT_FALSE(host_testing::InputPanelUp());
        // SHIDIF_DONEBUTTON gave the dialog WS_EX_CAPTIONOKBTN, and that button is the one pressed
        // here.
        ASSERT_TRUE(host_testing::PressCaptionOk(rig_->dialog()));
        // Only the last command is compared, since the rig is not cleared between rounds.
        EXPECT_EQ(rig_->Commands().back(), (std::pair<int, int>{IDOK, BN_CLICKED}));
        host_testing::RotateScreen();
        // Read again, because the work area changes with the turn.
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        GetWindowRect(rig_->dialog(), &at);
        EXPECT_EQ(at.right, c.height) << "turned, the dialog fills the new width";
        EXPECT_EQ(at.bottom, work.bottom - c.band);
        // A bar left behind would be found by SHFindMenuBar in the next round and give a band to a
        // case that expects none.
        if (bar.hwndMB != nullptr) DestroyWindow(bar.hwndMB);
    }
    // The window is checked before the flags, so a null dialog fails even with no flags set.
    SHINITDLGINFO bad{SHIDIM_FLAGS, nullptr, 0};
    EXPECT_FALSE(SHInitDialog(&bad));
}

// SHDoneButton puts the ok of a window without a caption on the top bar
// and takes it away; a tap on it there is IDOK.
TEST(HostShellUiDone, TheDoneButtonComesAndGoesOnTheTopBar) {
    // The screen is set before the rig is made, so the window is created on a 240 x 320 screen.
    host_testing::ScopedScreen screen(240, 320);
    host_testing::DialogRig rig(
        host_testing::DialogTemplateWriter(WS_POPUP | WS_VISIBLE, 0, 0, 0, 160, 200, u"Full screen"));
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Starting at work.top keeps the window clear of the top bar, where the button is to be seen
    // and tapped.
    MoveWindow(rig.dialog(), work.left, work.top, work.right - work.left, work.bottom - work.top, TRUE);
    SetForegroundWindow(rig.dialog());
    // The ok at the top bar's right end, a few pixels in from it.
    const POINT ok{GetSystemMetrics(SM_CXSCREEN) - work.top / 2, work.top / 2};
    // The order matters: the second case hides the button that the first one put there.
    const struct {
        DWORD state;
        std::vector<std::pair<int, int>> commands;
    } kCases[] = {{SHDB_SHOW, {{IDOK, BN_CLICKED}}}, {SHDB_HIDE, {}}};
    for (const auto& c : kCases) {
        rig.Clear();
        // No messages are pumped between this call and the capture, so the button must be painted,
        // or painted away, by SHDoneButton itself.
        ASSERT_TRUE(SHDoneButton(rig.dialog(), c.state));
        EXPECT_EQ((GetWindowLongW(rig.dialog(), GWL_EXSTYLE) & WS_EX_CAPTIONOKBTN) != 0, c.state == SHDB_SHOW);
        // Shown at once: the button's frame and label in the bar's ink.
        const host_testing::Picture screen_now = host_testing::CaptureScreen();
        const COLORREF ink = GetSysColor(COLOR_CAPTIONTEXT);
        // A COLORREF keeps red in its lowest byte, while the picture's pixels are compared with
        // red in the highest: RGB(255, 0, 0) is 0x0000FF as a COLORREF and 0xFF0000 here.
        const uint32_t want = (GetRValue(ink) << 16) | (GetGValue(ink) << 8) | GetBValue(ink);
        int inked = 0;
        // Looks at the bar's full height, from 12 pixels left of the tap point to the screen's
        // right edge. A single pixel in the ink counts as shown, and hidden means none at all, so
        // nothing else in that corner may use this colour.
        for (int y = 0; y < work.top; ++y)
            for (int x = ok.x - 12; x < screen_now.width; ++x) inked += screen_now.At(x, y) == want ? 1 : 0;
        EXPECT_EQ(inked > 0, c.state == SHDB_SHOW) << c.state;
        // Tapped in both cases: with the button hidden, the same spot must send no command.
        host_testing::Stylus().Tap(ok.x, ok.y);
        host_testing::PumpUntilIdle();
        EXPECT_EQ(rig.Commands(), c.commands) << c.state;
    }
    EXPECT_FALSE(SHDoneButton(rig.dialog(), 0x10)) << "no such state";
    EXPECT_FALSE(SHDoneButton(nullptr, SHDB_SHOW));
}

TEST_F(HostShellUi, ExtraControlsAndActivation) {
    // Registers the WC_SIPPREF class, without which the window below could not be created.
    ASSERT_TRUE(SHInitExtraControls());
    HWND sip = CreateWindowExW(0, WC_SIPPREF, u"", WS_CHILD, 0, 0, 0, 0, rig_->dialog(), nullptr, nullptr, nullptr);
    EXPECT_NE(sip, nullptr);
    SHACTIVATEINFO sai{};
    sai.cbSize = sizeof(sai);
    host_testing::SetInputPanel(true);
    // Copies the panel's state into fSipUp; the function does so for SPI_SETSIPINFO only.
    EXPECT_TRUE(SHHandleWMSettingChange(rig_->dialog(), SPI_SETSIPINFO, 0, &sai));
    EXPECT_EQ(sai.fSipUp, 1u);
    // Leaving stores the raised panel in fSipOnDeactivation. The panel is then lowered, as another
    // window might do, and activation has to raise it again from the stored value.
    EXPECT_TRUE(SHHandleWMActivate(rig_->dialog(), WA_INACTIVE, 0, &sai, 0));
    EXPECT_EQ(sai.fActive, 0u);
    host_testing::SetInputPanel(false);
    EXPECT_TRUE(SHHandleWMActivate(rig_->dialog(), WA_ACTIVE, 0, &sai, 0));
    EXPECT_TRUE(host_testing::InputPanelUp()) << "the panel comes back as the window left it";
    // Without the structure there is no remembered state, so the call fails and leaves the panel
    // alone.
    EXPECT_FALSE(SHHandleWMActivate(rig_->dialog(), WA_ACTIVE, 0, nullptr, 0));
}

TEST_F(HostShellUi, FileInfoByNameAndAttributes) {
    // `icon` is an index in the system image lists: 0 closed folder, 1 open folder, 2 plain page,
    // 5 vCard. The rows cover an extension in capitals, a name with no extension, and a dot in a
    // folder's name, which must not be taken for one.
    struct Case {
        const char16_t* path;
        DWORD attributes;
        UINT flags;
        int icon;
        const char16_t* type;
    } cases[] = {
        {u"\\My Documents", FILE_ATTRIBUTE_DIRECTORY, 0, 0, u"Folder"},
        {u"\\My Documents", FILE_ATTRIBUTE_DIRECTORY, SHGFI_OPENICON, 1, u"Folder"},
        {u"\\card.VCF", 0, 0, 5, u"vCard File"},
        {u"\\notes", 0, 0, 2, u"File"},
        {u"\\a.b\\readme", 0, 0, 2, u"File"},
    };
    for (const Case& c : cases) {
        SHFILEINFO info{};
        // SHGFI_USEFILEATTRIBUTES answers from the name and attributes given, so none of these
        // paths has to exist.
        const DWORD_PTR list = SHGetFileInfo(c.path, c.attributes, &info, sizeof(info),
                                             c.flags | SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON |
                                                 SHGFI_TYPENAME | SHGFI_DISPLAYNAME);
        EXPECT_NE(list, 0u);
        EXPECT_EQ(info.iIcon, c.icon);
        EXPECT_EQ(std::u16string(info.szTypeName), c.type);
    }
    SHFILEINFO info{};
    // Large is what comes without SHGFI_SMALLICON. The lists are kept by icon size, so the two
    // handles differ because the screen's large and small icon sizes do.
    const DWORD_PTR large =
        SHGetFileInfo(u"\\x.txt", 0, &info, sizeof(info), SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX);
    const DWORD_PTR small = SHGetFileInfo(u"\\x.txt", 0, &info, sizeof(info),
                                          SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    EXPECT_NE(large, small) << "two system image lists";
    // Without SHGFI_USEFILEATTRIBUTES the file itself is looked up, so a missing one gives 0.
    EXPECT_EQ(SHGetFileInfo(u"\\no such file", 0, &info, sizeof(info), SHGFI_DISPLAYNAME), 0u);
    EXPECT_EQ(SHGetFileInfo(u"\\x.txt", 0, &info, 8, SHGFI_USEFILEATTRIBUTES), 0u) << "a short structure";
}

}  // namespace
