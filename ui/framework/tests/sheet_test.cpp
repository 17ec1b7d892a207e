// Property sheets whose pages are framework dialogs: the variant each page
// takes, the sheet filling a small screen or fitted to its page on a large
// one, the page frame's answers, modeless sheets, pages added to a running
// sheet and the records' lifetime; and the command bar on a dialog.
#include <string>
#include <vector>

#include "fixture_ids.h"
#include "framework_test_support.h"
#include "host_testing/common_controls_driver.h"
#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"

namespace {

using framework_test::ClientRectOf;
using framework_test::DialogUnits;
using framework_test::FrameworkTest;
using framework_test::ProcScript;
using framework_test::RecordOf;
using host_testing::ScopedScreen;

// Builds sheets from pages that share one scripted dialog procedure; script_ collects the messages
// that reach it and supplies its answers. Show connects the parts: it registers the action, passes
// the pages to the framework and returns the framework's result.
class FrameworkSheet : public FrameworkTest {
protected:
    // The base fixture is set up first; then the shared procedure is pointed at script_, a member
    // that lasts as long as the test.
    void SetUp() override {
        FrameworkTest::SetUp();
        framework_test::UseScript(&script_);
    }
    // Gives the template's base name without a suffix; the framework writes the chosen variant
    // back, as "PAGEA" becomes "PAGEA_P" on a small screen. The lParam is a marker by which a test
    // can see that the framework replaced it.
    PROPSHEETPAGEW Page(const char16_t* base) {
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof(page);
        page.hInstance = resources();
        page.pszTemplate = base;
        page.pfnDlgProc = framework_test::ScriptedProc;
        page.lParam = 0x5151;
        return page;
    }
    // Leaves nPages at zero for Show to fill in. The caption must stay "Device", since Show finds
    // the sheet by it.
    PROPSHEETHEADERW Header(DWORD flags = 0) {
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof(header);
        header.dwFlags = flags;
        header.hInstance = resources();
        header.pszCaption = u"Device";
        return header;
    }
    // Shows the sheet of these pages; `action` runs on the sheet once it waits.
    INT_PTR Show(std::vector<PROPSHEETPAGEW>& pages, PROPSHEETHEADERW& header,
                 const std::function<void(HWND)>& action) {
        // The driver lives only as long as this call, so the action has to run before
        // Nrvn_PropertySheet returns.
        host_testing::DialogScript driver;
        driver.OnDialog(u"Device", action);
        // Header and pages are handed over by address and changed in place, which is why tests can
        // inspect both afterwards.
        header.nPages = static_cast<UINT>(pages.size());
        return Nrvn_PropertySheet(&header, pages.data());
    }

    ProcScript script_;
};

// PAGEA has no square variant and takes "P", while PAGEB shows "S" in the same sheet, so the
// variant is chosen page by page.
TEST_F(FrameworkSheet, ASmallScreenSheetFillsTheScreenWithEachPagesVariant) {
    ScopedScreen screen(240, 240);
    std::vector<PROPSHEETPAGEW> pages = {Page(u"PAGEA"), Page(u"PAGEB")};
    PROPSHEETHEADERW header = Header();
    auto counts = host_testing::CountGdiObjects();
    std::u16string first_template;
    INT_PTR result = Show(pages, header, [&](HWND sheet) {
        first_template = pages[0].pszTemplate;  // inside the page's record, which ends with the sheet
        HWND page = host_testing::CurrentPage(sheet);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(host_testing::ControlText(GetDlgItem(page, IDC_VARIANT)), u"P") << "no _S: a page takes _P";
        RECT window{};
        GetWindowRect(sheet, &window);
        RECT work{};
        // The sheet must match the work area, which can be smaller than the screen.
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        EXPECT_TRUE(EqualRect(&window, &work))
            << window.left << "," << window.top << "-" << window.right << "," << window.bottom;
        EXPECT_TRUE(host_testing::TapTab(host_testing::SheetTabs(sheet), 1));
        EXPECT_EQ(host_testing::ControlText(GetDlgItem(host_testing::CurrentPage(sheet), IDC_VARIANT)), u"S");
        EXPECT_TRUE(host_testing::PressSheetButton(sheet, host_testing::SheetButton::kOk));
    });
    // A modal sheet closed with OK returns a positive value; -1 would mean failure.
    EXPECT_GT(result, 0);
    // Header() passed no flags, so both bits were added to the caller's structure by the
    // framework.
    EXPECT_EQ(header.dwFlags & (PSH_MAXIMIZE | PSH_PROPSHEETPAGE),
              static_cast<DWORD>(PSH_MAXIMIZE | PSH_PROPSHEETPAGE));
    EXPECT_NE(header.pfnCallback, nullptr);
    EXPECT_EQ(first_template, u"PAGEA_P");
    EXPECT_EQ(pages[0].hInstance, resources());
    EXPECT_NE(pages[0].lParam, 0x5151) << "the record took the caller's value";
    // Compares with the count from before the sheet, so drawing objects kept by either page's
    // record would show up here.
    EXPECT_EQ(host_testing::DescribeGdiChange(counts, host_testing::CountGdiObjects()), "no change");
}

// On 640 x 480 the page takes its wide variant, and the sheet is measured around it instead of
// being maximized.
TEST_F(FrameworkSheet, ALargeScreenSheetIsSizedToItsPageAndCentred) {
    ScopedScreen screen(640, 480);
    std::vector<PROPSHEETPAGEW> pages = {Page(u"PAGEA")};
    PROPSHEETHEADERW header = Header();
    Show(pages, header, [](HWND sheet) {
        HWND page = host_testing::CurrentPage(sheet);
        EXPECT_EQ(host_testing::ControlText(GetDlgItem(page, IDC_VARIANT)), u"W");
        RECT sheet_rect{};
        RECT page_rect{};
        GetWindowRect(sheet, &sheet_rect);
        GetWindowRect(page, &page_rect);
        // The sheet makes room for its tabs and buttons around the page.
        RECT inside{};
        // The intersection equals the page's rectangle only when the page lies wholly inside the
        // sheet.
        IntersectRect(&inside, &sheet_rect, &page_rect);
        EXPECT_TRUE(EqualRect(&inside, &page_rect));
        // Half of the screen's width, so a sheet stretched across the screen fails.
        EXPECT_LT(sheet_rect.right - sheet_rect.left, 320);
        EXPECT_LT(sheet_rect.bottom - sheet_rect.top, 400);
        // Half of 640 is 320. A sheet from 200 to 440 has its middle at 640 / 2 = 320; two pixels
        // are allowed for rounding.
        EXPECT_LE(abs((sheet_rect.left + sheet_rect.right) / 2 - 320), 2) << "centred";
        host_testing::PressSheetButton(sheet, host_testing::SheetButton::kCancel);
    });
    EXPECT_EQ(header.dwFlags & PSH_MAXIMIZE, 0u);
}

// Sends messages straight to the page's window and looks at what the scripted procedure gets to
// see and what the frame answers by itself.
TEST_F(FrameworkSheet, ThePageFrameKeepsColoursAndCloseButtonsToItself) {
    std::vector<PROPSHEETPAGEW> pages = {Page(u"PAGEB")};
    PROPSHEETHEADERW header = Header();
    Show(pages, header, [&](HWND sheet) {
        HWND page = host_testing::CurrentPage(sheet);
        RECT label = ClientRectOf(GetDlgItem(page, IDC_VARIANT));
        // The template puts the label at 20 dialog units; the framework moves it 13 pixels above
        // that place.
        EXPECT_EQ(label.top, DialogUnits(page, 4, 20, 40, 10).top - 13) << "moved up";
        // An answer that would stand out if the frame passed the colour message on. Clearing the
        // list then drops the messages recorded while the page was created.
        script_.answers[WM_CTLCOLORSTATIC] = 77;
        script_.messages.clear();
        HDC dc = GetDC(page);
        SendMessageW(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_PLAINSTATIC)));
        // The message is sent once before a colour is set and once after, so both cases are
        // covered; with a colour, the frame answers with the background brush from the page's
        // record.
        Nrvn_SetTextColor(page, IDC_PLAINSTATIC, RGB(255, 0, 0));
        EXPECT_EQ(SendMessageW(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_PLAINSTATIC))),
                  reinterpret_cast<LRESULT>(RecordOf(page)->hbrBackground));
        ReleaseDC(page, dc);
        EXPECT_TRUE(script_.messages.empty()) << "a page's procedure never sees control colours";

        NMHDR apply{sheet, 0, PSN_APPLY};
        // Puts in a value that differs from PSNRET_NOERROR, so the check below passes only if
        // handling the notification overwrote it.
        SetWindowLongW(page, DWL_MSGRESULT, 99);
        SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
        EXPECT_EQ(GetWindowLongW(page, DWL_MSGRESULT), PSNRET_NOERROR);
        // The list holds exactly one entry, so the procedure got the notification once and nothing
        // else.
        EXPECT_EQ(script_.messages, std::vector<UINT>{WM_NOTIFY}) << "and then passed on";

        script_.messages.clear();
        // The click is aimed at a button with the id IDOK on the page itself, not at the sheet's
        // OK; the procedure must get no WM_COMMAND from it.
        EXPECT_TRUE(host_testing::Click(GetDlgItem(page, IDOK)));
        EXPECT_EQ(std::count(script_.messages.begin(), script_.messages.end(), static_cast<UINT>(WM_COMMAND)), 0);
        host_testing::PressSheetButton(sheet, host_testing::SheetButton::kCancel);
    });
}

// Even with PSH_MODELESS the call comes back after the sheet is gone: the returned window handle
// no longer names a window.
TEST_F(FrameworkSheet, AModelessSheetEndsWithItsPagesOrTheProgramsQuit) {
    std::vector<PROPSHEETPAGEW> pages = {Page(u"PAGEB")};
    PROPSHEETHEADERW header = Header(PSH_MODELESS);
    // Posted, not sent, so the press is handled by the message loop after this action has
    // returned.
    INT_PTR sheet = Show(pages, header, [](HWND sheet) { PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0); });
    EXPECT_NE(sheet, -1);
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(sheet)));

    // Pages and header are built anew because the first run changed them in place.
    pages = {Page(u"PAGEB")};
    header = Header(PSH_MODELESS);
    Show(pages, header, [](HWND) { PostQuitMessage(5); });
    MSG quit{};
    // Takes the quit message off the queue, so it can't end the message loop of a later test; its
    // wParam is the code given to PostQuitMessage.
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit is the program's to see";
    EXPECT_EQ(quit.wParam, 5u);
}

// Covers three additions to a running sheet: a page that gets shown, one that can't be made and
// one that is never opened.
TEST_F(FrameworkSheet, PagesAddedToARunningSheetKeepTheirRecordUntilTheyGo) {
    std::vector<PROPSHEETPAGEW> pages = {Page(u"PAGEA")};
    PROPSHEETHEADERW header = Header();
    auto counts = host_testing::CountGdiObjects();
    Show(pages, header, [&](HWND sheet) {
        PROPSHEETPAGEW more = Page(u"PAGEB");
        HPROPSHEETPAGE added = Nrvn_AddPropertySheetPage(sheet, &more);
        ASSERT_NE(added, nullptr);
        // After the call lParam points to the page's record, and the record holds the handle that
        // was returned.
        EXPECT_EQ(reinterpret_cast<NrvnPageRecord*>(more.lParam)->hPage, added);
        EXPECT_TRUE(host_testing::TapTab(host_testing::SheetTabs(sheet), 1));
        EXPECT_EQ(host_testing::ControlText(GetDlgItem(host_testing::CurrentPage(sheet), IDC_VARIANT)), u"P");
        // No variant of this template exists, so adding it returns null while the sheet goes on
        // running.
        PROPSHEETPAGEW missing = Page(u"NOPAGE");
        EXPECT_EQ(Nrvn_AddPropertySheetPage(sheet, &missing), nullptr);
        // This page's window is never created, so its record can't depend on the window's end to
        // be freed; the count after the sheet covers it.
        PROPSHEETPAGEW never_shown = Page(u"PAGEB");
        EXPECT_NE(Nrvn_AddPropertySheetPage(sheet, &never_shown), nullptr) << "its tab is never tapped";
        host_testing::PressSheetButton(sheet, host_testing::SheetButton::kOk);
    });
    EXPECT_EQ(host_testing::DescribeGdiChange(counts, host_testing::CountGdiObjects()), "no change");
}

// PAGEA is usable and comes first, so whatever was made for it has to be released when NOPAGE
// fails. The sheet isn't shown, and -1 comes back.
TEST_F(FrameworkSheet, APageWithoutAnyVariantFailsTheSheetAndFreesEveryRecord) {
    std::vector<PROPSHEETPAGEW> pages = {Page(u"PAGEA"), Page(u"NOPAGE")};
    PROPSHEETHEADERW header = Header();
    auto counts = host_testing::CountGdiObjects();
    EXPECT_EQ(
        Show(pages, header, [](HWND sheet) { host_testing::PressSheetButton(sheet, host_testing::SheetButton::kOk); }),
        -1);
    EXPECT_EQ(host_testing::DescribeGdiChange(counts, host_testing::CountGdiObjects()), "no change");
    EXPECT_TRUE(boxes_.boxes().empty()) << "sheets show no box";
}

// A control placed at top T first stands at T - 13; creating the bar moves it back to T, and
// fShifted is cleared to match.
TEST_F(FrameworkSheet, ACommandBarTakesTheDialogsTopAndTheControlsGoBackDown) {
    framework_test::RunDialog(resources(), u"ALL", &script_, [](HWND dialog) {
        RECT placed = DialogUnits(dialog, 4, 20, 40, 10);
        EXPECT_EQ(ClientRectOf(GetDlgItem(dialog, IDC_VARIANT)).top, placed.top - 13);
        EXPECT_EQ(Nrvn_CreateCommandBar(dialog, IDM_FIXTURE), 1);
        NrvnPageRecord* record = RecordOf(dialog);
        EXPECT_EQ(record->fShifted, 0u);
        EXPECT_EQ(record->idCommandBarMenu, static_cast<DWORD>(IDM_FIXTURE));
        // Stops here without a bar, since its window is measured below.
        ASSERT_NE(record->hwndCommandBar, nullptr);
        EXPECT_NE(record->hCommandBarMenu, nullptr);
        EXPECT_EQ(ClientRectOf(GetDlgItem(dialog, IDC_VARIANT)).top, placed.top);
        EXPECT_EQ(ClientRectOf(record->hwndCommandBar).top, 0) << "the bar stays at the top";
    });
}

}  // namespace
