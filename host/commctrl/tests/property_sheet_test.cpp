// Property sheets driven as a user would: modal sheets with tabs, OK, Apply
// and Cancel; modeless sheets with added pages and the callback's
// questions; wizards with Back, Next and Finish and the pages' answers.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <map>

#include "host_testing/common_controls_driver.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/screen_driver.h"
#include "host_testing/window_driver.h"
#include "ui_ids.h"

namespace {

using host_testing::CurrentPage;
using host_testing::PressSheetButton;
using host_testing::SheetButton;
using Log = std::vector<std::string>;

// What every page heard, as "page:NOTIFICATION", and what it answers.
Log heard;
// PageProc looks here at each notification, so a test can change an answer while its sheet is
// open. A key that is absent answers 0.
std::map<std::string, LONG_PTR> answers;  // by "page:NOTIFICATION"

// A code outside the table becomes "?", so an unexpected notification still shows in the log and
// breaks an exact comparison.
std::string CodeName(UINT code) {
    static const std::map<UINT, std::string> names = {
        {PSN_SETACTIVE, "SETACTIVE"},
        {PSN_KILLACTIVE, "KILLACTIVE"},
        {PSN_APPLY, "APPLY"},
        {PSN_RESET, "RESET"},
        {PSN_HELP, "HELP"},
        {PSN_WIZBACK, "WIZBACK"},
        {PSN_WIZNEXT, "WIZNEXT"},
        {PSN_WIZFINISH, "WIZFINISH"},
        {PSN_QUERYCANCEL, "QUERYCANCEL"},
    };
    auto it = names.find(code);
    return it == names.end() ? "?" : it->second;
}

// The name travels as the lParam of the page description, whose address PageProc stores in
// DWL_USER. Until WM_INITDIALOG has been handled that slot is zero and the name is empty.
std::string PageName(HWND page) {
    auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongW(page, DWL_USER));
    return psp ? reinterpret_cast<const char*>(psp->lParam) : "";
}

// Serves as the dialog procedure for the pages built by Page(). It logs what the page hears and
// then replies from answers, so one procedure can play a willing or a refusing page.
BOOL CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // For a property page, lParam points at its PROPSHEETPAGEW. It must be stored before the
        // next line, because PageName reads it back from the window.
        SetWindowLongW(page, DWL_USER, lParam);
        heard.push_back(PageName(page) + ":INIT");
        return TRUE;
    }
    if (message != WM_NOTIFY) return FALSE;
    const auto* nm = reinterpret_cast<const PSHNOTIFY*>(lParam);
    std::string entry = PageName(page) + ":" + CodeName(nm->hdr.code);
    // The suffix tells OK from Apply in the log. It is left out of the key used for answers, so
    // "general:APPLY" covers both.
    if (nm->hdr.code == PSN_APPLY) entry += nm->lParam ? "(ok)" : "(now)";
    heard.push_back(entry);
    if (nm->hdr.code == PSN_SETACTIVE) {
        // Page "one" offers Next alone, since nothing comes before it; other pages offer Back and
        // Next. This also runs for pages of tabbed sheets.
        PropSheet_SetWizButtons(GetParent(page), PageName(page) == "one" ? PSWIZB_NEXT : PSWIZB_BACK | PSWIZB_NEXT);
    }
    auto it = answers.find(PageName(page) + ":" + CodeName(nm->hdr.code));
    // A dialog procedure's return value just says that the message was handled; the sheet takes
    // the actual reply from DWL_MSGRESULT. Zero is written when no answer is set, so that an
    // earlier reply does not linger.
    SetWindowLongW(page, DWL_MSGRESULT, it == answers.end() ? 0 : it->second);
    return TRUE;
}

// Describes a page that uses PageProc. The name is kept as a bare pointer, so it must outlive the
// page; the tests pass string literals. With PSP_DLGINDIRECT the template comes from memory:
// callers pass id 0 and then set pResource, which shares its storage with pszTemplate.
PROPSHEETPAGEW Page(HINSTANCE library, int id, const char* name, DWORD flags = 0) {
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof(page);
    page.dwFlags = flags;
    page.hInstance = library;
    page.pszTemplate = MAKEINTRESOURCEW(id);
    page.pfnDlgProc = PageProc;
    page.lParam = reinterpret_cast<LPARAM>(name);
    return page;
}

// Gives each test a loaded resource library, empty logs and two ordinary pages. Tests that need
// other pages replace pages_ before they call Header.
class HostPropertySheet : public ::testing::Test {
protected:
    void SetUp() override {
        // The log and the answers are globals shared by the tests, so each test starts by emptying
        // them.
        heard.clear();
        answers.clear();
        library_ = LoadLibraryW(u"\\Windows\\CommonUiSampleRes.dll");
        ASSERT_NE(library_, nullptr) << GetLastError();
        pages_ = {Page(library_, IDD_GENERAL, "general", PSP_USETITLE), Page(library_, IDD_DETAILS, "details")};
        // PSP_USETITLE makes the sheet label this page's tab from the string resource and not from
        // the dialog template's caption.
        pages_[0].pszTitle = MAKEINTRESOURCEW(IDS_GENERAL_TITLE);
    }
    void TearDown() override { FreeLibrary(library_); }

    // The header points into pages_ and takes its count at this moment. Call it after pages_ is
    // final: growing or replacing the vector later would leave ppsp pointing at old storage.
    PROPSHEETHEADERW Header(DWORD flags, const char16_t* caption = u"Settings") {
        PROPSHEETHEADERW h{};
        h.dwSize = sizeof(h);
        h.dwFlags = PSH_PROPSHEETPAGE | flags;
        h.hInstance = library_;
        h.pszCaption = caption;
        h.nPages = static_cast<UINT>(pages_.size());
        h.ppsp = pages_.data();
        return h;
    }

    HINSTANCE library_ = nullptr;
    std::vector<PROPSHEETPAGEW> pages_;
};

// The dialog script is filled in first because PropertySheetW on a modal sheet returns when the
// sheet has ended, so the user's actions and the checks on the open sheet have to run inside the
// handler.
TEST_F(HostPropertySheet, ModalSheetChangesPagesAndAppliesEveryPageOnOk) {
    host_testing::DialogScript script;
    script.OnDialog(u"Settings", [](HWND sheet) {
        HWND tabs = host_testing::SheetTabs(sheet);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(TabCtrl_GetItemCount(tabs), 2);
        EXPECT_EQ(PageName(CurrentPage(sheet)), "general");
        EXPECT_FALSE(host_testing::SheetButtonEnabled(sheet, SheetButton::kApply)) << "nothing changed yet";
        // Tells the sheet that the page has unsaved changes, which is what enables Apply.
        PropSheet_Changed(sheet, CurrentPage(sheet));
        EXPECT_TRUE(host_testing::SheetButtonEnabled(sheet, SheetButton::kApply));
        ASSERT_TRUE(host_testing::TapTab(tabs, 1));
        EXPECT_EQ(PageName(CurrentPage(sheet)), "details");
        EXPECT_TRUE(IsWindowVisible(CurrentPage(sheet)));
        PressSheetButton(sheet, SheetButton::kOk);
    });
    PROPSHEETHEADERW h = Header(0);
    // A modal sheet closed with OK gives 1 here; the cancelled sheets in the tests below give 0.
    EXPECT_EQ(PropertySheetW(&h), 1);
    // The second page is made when its tab is first tapped, so its INIT follows the first page's
    // KILLACTIVE. OK asks the active page to let go before the APPLY round, which then runs in
    // page order and includes "details", although just "general" was marked as changed.
    EXPECT_EQ(heard, (Log{"general:INIT", "general:SETACTIVE", "general:KILLACTIVE", "details:INIT",
                          "details:SETACTIVE", "details:KILLACTIVE", "general:APPLY(ok)", "details:APPLY(ok)"}));
}

// Exercises two separate refusals by one page: TRUE to KILLACTIVE blocks the change of tab, and
// the invalid result to APPLY blocks the closing of the sheet.
TEST_F(HostPropertySheet, RefusedApplyKeepsTheSheetAndCancelResetsEveryPage) {
    answers["general:APPLY"] = PSNRET_INVALID_NOCHANGEPAGE;
    answers["general:KILLACTIVE"] = TRUE;
    host_testing::DialogScript script;
    script.OnDialog(u"Settings", [](HWND sheet) {
        HWND tabs = host_testing::SheetTabs(sheet);
        EXPECT_FALSE(host_testing::TapTab(tabs, 1)) << "the page refused to be left";
        EXPECT_EQ(PageName(CurrentPage(sheet)), "general");
        // This refusal has to go before OK is pressed. OK sends KILLACTIVE to the active page
        // first, so a page that still refused it would stop the sequence before APPLY.
        answers.erase("general:KILLACTIVE");
        PressSheetButton(sheet, SheetButton::kOk);
        EXPECT_TRUE(IsWindow(sheet)) << "a page refused its values";
        EXPECT_EQ(heard.back(), "general:APPLY(ok)");
        PressSheetButton(sheet, SheetButton::kCancel);
    });
    PROPSHEETHEADERW h = Header(0);
    EXPECT_EQ(PropertySheetW(&h), 0);
    // Comparing the last two entries leaves out the refused attempts before them. "details" was
    // not created, because the tap on its tab was refused, so it has nothing to reset.
    EXPECT_EQ(Log(heard.end() - 2, heard.end()), (Log{"general:QUERYCANCEL", "general:RESET"}))
        << "only pages made so far hear the reset";
}

// The callback's questions, in order.
std::vector<std::pair<UINT, bool>> callback_calls;
// Notes each message along with whether the sheet's window existed at that moment, and supplies a
// title that replaces the caption given in the header.
int CALLBACK SheetCallback(HWND hwnd, UINT message, LPARAM lParam) {
    callback_calls.emplace_back(message, hwnd != nullptr);
    if (message == PSCB_GETTITLE) {
        std::u16string title = u"Pocket title";
        std::copy(title.begin(), title.end() + 1, reinterpret_cast<WCHAR*>(lParam));
    }
    // The version question is answered with the version the code is built for; the other messages
    // get 0.
    return message == PSCB_GETVERSION ? COMCTL32_VERSION : 0;
}

// Runs the same checks at two sizes of one layout: 480 x 640 at 192 dpi is 240 x 320 at 96 dpi
// with each length doubled, so a size left unscaled shows up in the second pass.
TEST_F(HostPropertySheet, ModelessFullScreenSheetWithAnAddedPage) {
    callback_calls.clear();
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        SCOPED_TRACE(w);
        // Cleared in each pass so that heard.back() speaks of this sheet. callback_calls is left
        // to grow over both passes.
        heard.clear();
        host_testing::ScopedScreen screen(w, h, w == 240 ? 96 : 192);
        PROPSHEETHEADERW header = Header(PSH_MODELESS | PSH_MAXIMIZE | PSH_USECALLBACK);
        // Holds back the second page, which is added further down while the sheet is open.
        header.nPages = 1;
        header.pfnCallback = SheetCallback;
        // With PSH_MODELESS the call returns at once and its result is the sheet's window, not an
        // OK or Cancel code. A failure result of -1 is caught by the IsWindow check.
        HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
        ASSERT_TRUE(IsWindow(sheet));
        WCHAR caption[32];
        GetWindowTextW(sheet, caption, 32);
        EXPECT_EQ(std::u16string(caption), u"Pocket title");
        RECT work{}, at{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        GetWindowRect(sheet, &at);
        EXPECT_EQ(at.top, work.top);
        EXPECT_EQ(at.bottom, work.bottom);
        EXPECT_EQ(at.right - at.left, w);
        EXPECT_TRUE(GetWindowLongW(sheet, GWL_EXSTYLE) & WS_EX_CAPTIONOKBTN) << "OK in the caption";
        EXPECT_EQ(GetDlgItem(sheet, IDOK), nullptr);
        RECT tabs{}, client{};
        GetWindowRect(host_testing::SheetTabs(sheet), &tabs);
        GetClientRect(sheet, &client);
        POINT corner{client.right, client.bottom};
        // The tab rectangle is in screen coordinates, so the corner of the client area is
        // converted before the two are compared.
        ClientToScreen(sheet, &corner);
        EXPECT_EQ(tabs.bottom, corner.y) << "tabs along the bottom";

        HPROPSHEETPAGE added = CreatePropertySheetPageW(&pages_[1]);
        ASSERT_NE(added, nullptr);
        // Once the page is added the sheet owns the handle, so the test does not destroy it.
        EXPECT_TRUE(PropSheet_AddPage(sheet, added));
        // The handle takes precedence over the index. Going by index 0 would leave "general"
        // current, and the next check would fail.
        EXPECT_TRUE(PropSheet_SetCurSel(sheet, added, 0));
        EXPECT_EQ(PageName(CurrentPage(sheet)), "details");
        ASSERT_TRUE(host_testing::PressCaptionOk(sheet));
        EXPECT_EQ(CurrentPage(sheet), nullptr) << "the sheet ended; the program destroys it";
        EXPECT_EQ(heard.back(), "details:APPLY(ok)");
        DestroyWindow(sheet);
    }
    using Calls = std::vector<std::pair<UINT, bool>>;
    // The flag is whether a window was passed: the first three questions come before the sheet
    // exists, and just the last one has a window.
    const Calls once = {
        {PSCB_GETVERSION, false}, {PSCB_GETTITLE, false}, {PSCB_PRECREATE, false}, {PSCB_INITIALIZED, true}};
    // This must be fatal, because the next line builds a range from the first four entries. Those
    // come from the first pass; the second pass appends its own after them.
    ASSERT_GE(callback_calls.size(), 4u);
    EXPECT_EQ(Calls(callback_calls.begin(), callback_calls.begin() + 4), once);
}

// Covers the three kinds of reply to WIZNEXT: -1 stays on the page, a dialog id goes to the page
// with that template, and 0 goes to the next page in order. The answer for "two" is changed
// between presses to try each.
TEST_F(HostPropertySheet, WizardFollowsThePagesAnswers) {
    pages_ = {Page(library_, IDD_WIZ_ONE, "one"), Page(library_, IDD_WIZ_TWO, "two"),
              Page(library_, IDD_WIZ_THREE, "three")};
    answers["two:WIZNEXT"] = -1;  // not yet
    host_testing::DialogScript script;
    script.OnDialog(u"Setup", [](HWND sheet) {
        EXPECT_EQ(host_testing::SheetTabs(sheet), nullptr);
        EXPECT_FALSE(host_testing::SheetButtonEnabled(sheet, SheetButton::kBack));
        host_testing::PumpUntilIdle();  // the page's posted PSM_SETWIZBUTTONS
        EXPECT_TRUE(host_testing::SheetButtonEnabled(sheet, SheetButton::kNext));
        // Each page sets its buttons by a posted message: the loop serves it between presses.
        const auto press = [sheet](SheetButton b) {
            PressSheetButton(sheet, b);
            host_testing::PumpUntilIdle();
        };
        // Page "one" has no answer set, so its WIZNEXT is answered 0 and the wizard moves to
        // "two".
        press(SheetButton::kNext);
        EXPECT_EQ(PageName(CurrentPage(sheet)), "two");
        EXPECT_TRUE(host_testing::SheetButtonEnabled(sheet, SheetButton::kBack));
        press(SheetButton::kNext);
        EXPECT_EQ(PageName(CurrentPage(sheet)), "two") << "the page kept the wizard";
        answers["two:WIZNEXT"] = IDD_WIZ_THREE;
        press(SheetButton::kNext);
        EXPECT_EQ(PageName(CurrentPage(sheet)), "three");
        press(SheetButton::kBack);
        EXPECT_EQ(PageName(CurrentPage(sheet)), "two");
        answers["two:WIZNEXT"] = 0;
        press(SheetButton::kNext);
        // This has to follow the press above, which has already served the Back and Next request
        // posted by page "three" as it became active. Sent earlier, it would be overridden by that
        // request.
        PropSheet_SetWizButtons(sheet, PSWIZB_BACK | PSWIZB_FINISH);
        host_testing::PumpUntilIdle();
        EXPECT_TRUE(host_testing::SheetButtonEnabled(sheet, SheetButton::kFinish));
        EXPECT_FALSE(host_testing::SheetButtonEnabled(sheet, SheetButton::kNext)) << "Finish takes its place";
        // Pressed directly and not through the helper, since Finish ends the sheet and there is no
        // later step to pump messages for.
        PressSheetButton(sheet, SheetButton::kFinish);
    });
    PROPSHEETHEADERW h = Header(PSH_WIZARD, u"Setup");
    EXPECT_EQ(PropertySheetW(&h), 1);
    // The refused press shows as a WIZNEXT with no KILLACTIVE after it. Pages "two" and "three"
    // have a single INIT each, because a page that is visited again is reused. Finish sends
    // WIZFINISH with no KILLACTIVE.
    EXPECT_EQ(heard, (Log{"one:INIT", "one:SETACTIVE", "one:WIZNEXT", "one:KILLACTIVE", "two:INIT", "two:SETACTIVE",
                          "two:WIZNEXT", "two:WIZNEXT", "two:KILLACTIVE", "three:INIT", "three:SETACTIVE",
                          "three:WIZBACK", "three:KILLACTIVE", "two:SETACTIVE", "two:WIZNEXT", "two:KILLACTIVE",
                          "three:SETACTIVE", "three:WIZFINISH"}));
}

// A page that answers SETACTIVE with -1 is passed over in the direction of travel, so one press of
// Next leads from "one" to "three".
TEST_F(HostPropertySheet, SetActiveMinusOneSkipsThePageAndHelpGoesToTheCurrentPage) {
    pages_ = {Page(library_, IDD_WIZ_ONE, "one"), Page(library_, IDD_WIZ_TWO, "two"),
              Page(library_, IDD_WIZ_THREE, "three")};
    answers["two:SETACTIVE"] = -1;
    host_testing::DialogScript script;
    script.OnDialog(u"Setup", [](HWND sheet) {
        // Lets the first page's posted button request arrive, so that Next is enabled before it is
        // pressed.
        host_testing::PumpUntilIdle();
        PressSheetButton(sheet, SheetButton::kNext);
        EXPECT_EQ(PageName(CurrentPage(sheet)), "three");
        PressSheetButton(sheet, SheetButton::kHelp);
        EXPECT_EQ(heard.back(), "three:HELP");
        PressSheetButton(sheet, SheetButton::kCancel);
    });
    PROPSHEETHEADERW h = Header(PSH_WIZARD | PSH_HASHELP, u"Setup");
    EXPECT_EQ(PropertySheetW(&h), 0);
}

UINT released = 0;
// Counts releases of the page. The result 1 matters for the creation message, where 0 would forbid
// the page.
UINT CALLBACK PageCallback(HWND, UINT message, PROPSHEETPAGEW*) {
    if (message == PSPCB_RELEASE) ++released;
    return 1;
}

// Follows a page handle through its life without showing a sheet, then checks that descriptions
// with a wrong size are turned down.
TEST_F(HostPropertySheet, PagesAreReleasedOnceAndStaleHandlesRefused) {
    released = 0;
    UINT references = 0;
    // The two flags switch on the callback and the reference counter. The counter goes from 0 to 1
    // when the page is created and back to 0 when it is destroyed.
    PROPSHEETPAGEW page = Page(library_, IDD_GENERAL, "general", PSP_USECALLBACK | PSP_USEREFPARENT);
    page.pfnCallback = PageCallback;
    page.pcRefParent = &references;
    HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(references, 1u);
    EXPECT_TRUE(DestroyPropertySheetPage(handle));
    EXPECT_EQ(released, 1u);
    EXPECT_EQ(references, 0u);
    EXPECT_FALSE(DestroyPropertySheetPage(handle)) << "a page already gone";
    // A size too small for the structure makes creation fail with a null handle.
    page.dwSize = 4;
    EXPECT_EQ(CreatePropertySheetPageW(&page), nullptr);
    PROPSHEETHEADERW h = Header(0);
    h.dwSize = 8;
    // A failure gives -1, which keeps it apart from the 0 of a cancelled sheet. No dialog script
    // is needed, as no sheet opens.
    EXPECT_EQ(PropertySheetW(&h), -1);
}

}  // namespace

namespace {

// The template asks for a captioned pop-up window, which on its own would stand apart from the
// sheet. The checks need it to be a child placed at the sheet's client origin and sized again
// after the sheet is.
TEST_F(HostPropertySheet, PopUpPagesMoveWithTheirSheetAndAResizedSheetLaysThemOutAgain) {
    host_testing::DialogTemplateWriter writer(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 150, 100,
                                              u"Pop-up page");
    writer.Add(u"STATIC", u"Inside", 100, WS_VISIBLE, 4, 4, 60, 10);
    host_testing::DialogTemplate popup(writer);
    PROPSHEETPAGEW page = Page(library_, 0, "popup", PSP_DLGINDIRECT);
    // The page holds a pointer to the template's memory, so popup must stay alive until
    // PropertySheetW has returned.
    page.pResource = popup.get();
    pages_ = {page};
    host_testing::DialogScript script;
    script.OnDialog(u"Setup", [](HWND sheet) {
        // As a program sizes its sheet to the screen once it is made.
        MoveWindow(sheet, 10, 40, 220, 260, TRUE);
        // Fetched after the move, so the rectangles read below are those of the new layout.
        HWND shown = CurrentPage(sheet);
        EXPECT_TRUE(IsChild(sheet, shown));
        RECT client{}, at{}, next{};
        GetClientRect(sheet, &client);
        POINT origin{0, 0};
        // GetWindowRect reports screen positions while the client rectangle starts at 0,0. The
        // converted origin is the offset that joins the two, as in origin.x + client.right for the
        // right edge.
        ClientToScreen(sheet, &origin);
        GetWindowRect(shown, &at);
        EXPECT_EQ(at.left, origin.x);
        EXPECT_EQ(at.top, origin.y);
        EXPECT_EQ(at.right - at.left, client.right) << "the page fills the sheet's width";
        GetWindowRect(GetDlgItem(sheet, IDC_PSNEXT), &next);
        EXPECT_LE(next.right, origin.x + client.right);
        EXPECT_LE(next.bottom, origin.y + client.bottom);
        EXPECT_GE(next.top, at.bottom) << "the buttons below the page";
        PressSheetButton(sheet, SheetButton::kCancel);
    });
    PROPSHEETHEADERW h = Header(PSH_WIZARD, u"Setup");
    EXPECT_EQ(PropertySheetW(&h), 0);
}

// Pages made from pop-up templates are the sheet's children from the
// start: going from one to the next leaves the sheet the active window, its
// caption drawn active.
TEST_F(HostPropertySheet, PopUpPagesLeaveTheSheetActiveFromPageToPage) {
    host_testing::DialogTemplateWriter writer(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 150, 100,
                                              u"Pop-up page");
    // A tab stop gives the page a control that can take the focus.
    writer.Add(u"BUTTON", u"Choose", 100, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 4, 4, 60, 10);
    host_testing::DialogTemplate popup(writer);
    PROPSHEETPAGEW first = Page(library_, 0, "one", PSP_DLGINDIRECT),
                   second = Page(library_, 0, "two", PSP_DLGINDIRECT);
    // Both pages share one template in memory; they differ in name alone, which is how the log and
    // answers tell them apart.
    first.pResource = second.pResource = popup.get();
    pages_ = {first, second};
    host_testing::DialogScript script;
    script.OnDialog(u"Setup", [](HWND sheet) {
        EXPECT_EQ(GetActiveWindow(), sheet);
        ASSERT_TRUE(PressSheetButton(sheet, SheetButton::kNext));
        HWND shown = CurrentPage(sheet);
        // GetParent also returns the owner of a pop-up window, so this check would pass for a page
        // that is still a pop-up. The style check after it shows that the page really is a child.
        EXPECT_EQ(GetParent(shown), sheet);
        EXPECT_EQ(GetWindowLongW(shown, GWL_STYLE) & WS_POPUP, 0);
        EXPECT_EQ(GetActiveWindow(), sheet);
        // The active window is a matter of the calling thread, the foreground window of the whole
        // system, so both are checked.
        EXPECT_EQ(GetForegroundWindow(), sheet);
        PressSheetButton(sheet, SheetButton::kCancel);
    });
    PROPSHEETHEADERW h = Header(PSH_WIZARD, u"Setup");
    EXPECT_EQ(PropertySheetW(&h), 0);
}

}  // namespace

namespace {

// Converts a vertical distance from dialog units to pixels in the dialog's own font. One unit is
// an eighth of the base height: with a base height of 16 pixels, 4 units are 8 pixels.
int MapDialogRectTop(HWND dialog, int units) {
    RECT r{0, units, 0, units};
    MapDialogRect(dialog, &r);
    return r.top;
}

// A page laid out for a portrait screen, shown in a wizard that fills a
// landscape one: the page scrolls with a bar of its own, and its lowest
// control comes into view; the controls under the bar end at its edge.
TEST_F(HostPropertySheet, APageTallerThanItsPlaceScrollsAndAPageThatFitsDoesNot) {
    host_testing::ScopedScreen screen(320, 240, 96);
    // The height is chosen against the 240-pixel screen: with a base height of 13 pixels, for
    // example, 160 units are 260 pixels, while the 40 units of the second template are 65.
    host_testing::DialogTemplateWriter tall_writer(WS_CHILD | WS_CAPTION, 0, 0, 0, 200, 160, u"Tall");
    tall_writer.Add(u"STATIC", u"Top", 100, WS_VISIBLE, 4, 4, 192, 10);
    tall_writer.Add(u"BUTTON", u"Lowest", 101, WS_VISIBLE | BS_PUSHBUTTON, 4, 140, 60, 14);
    host_testing::DialogTemplate tall(tall_writer);
    host_testing::DialogTemplateWriter short_writer(WS_CHILD | WS_CAPTION, 0, 0, 0, 200, 40, u"Short");
    short_writer.Add(u"STATIC", u"Only", 100, WS_VISIBLE, 4, 4, 60, 10);
    host_testing::DialogTemplate fits(short_writer);
    PROPSHEETPAGEW first = Page(library_, 0, "tall", PSP_DLGINDIRECT);
    first.pResource = tall.get();
    PROPSHEETPAGEW second = Page(library_, 0, "short", PSP_DLGINDIRECT);
    second.pResource = fits.get();
    pages_ = {first, second};
    host_testing::DialogScript script;
    script.OnDialog(u"Setup", [](HWND sheet) {
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        RECT frame{};
        GetWindowRect(sheet, &frame);
        EXPECT_LE(frame.bottom - frame.top, work.bottom - work.top) << "never taller than the work area";
        HWND page = CurrentPage(sheet);
        ASSERT_NE(GetWindowLongW(page, GWL_STYLE) & WS_VSCROLL, 0);
        RECT view{}, lowest{}, top{};
        GetClientRect(page, &view);
        // Maps the rectangle as two points into screen coordinates, to match GetWindowRect.
        // Scrolling moves the controls and not the page, so this view stays valid for the later
        // checks.
        MapWindowPoints(page, nullptr, reinterpret_cast<POINT*>(&view), 2);
        GetWindowRect(GetDlgItem(page, 101), &lowest);
        EXPECT_GT(lowest.bottom, view.bottom) << "below the page at first";
        GetWindowRect(GetDlgItem(page, 100), &top);
        // The label is 192 units wide on a page of 200, so it would run under the bar if the page
        // did not narrow it.
        EXPECT_LE(top.right, view.right) << "the label ends at the bar";
        SendMessageW(page, WM_VSCROLL, SB_BOTTOM, 0);
        GetWindowRect(GetDlgItem(page, 101), &lowest);
        EXPECT_LE(lowest.bottom, view.bottom) << "scrolled into view";
        // Together with the check before it, this shows that the whole button is in view and has
        // not been scrolled past the top.
        EXPECT_GE(lowest.top, view.top);
        SendMessageW(page, WM_VSCROLL, SB_TOP, 0);
        GetWindowRect(GetDlgItem(page, 100), &top);
        // The label was placed 4 units down in the template, so at the top position its distance
        // from the view is that length in pixels.
        EXPECT_EQ(top.top - view.top, MapDialogRectTop(page, 4)) << "back at the top";
        PressSheetButton(sheet, SheetButton::kNext);
        EXPECT_EQ(GetWindowLongW(CurrentPage(sheet), GWL_STYLE) & WS_VSCROLL, 0) << "a page that fits has no bar";
        PressSheetButton(sheet, SheetButton::kCancel);
    });
    PROPSHEETHEADERW h = Header(PSH_WIZARD, u"Setup");
    EXPECT_EQ(PropertySheetW(&h), 0);
}

// The same tall page scrolled with the stylus on its own bar: an arrow moves
// it a line, the track below the thumb a page, the thumb dragged to the top
// brings it back.
TEST_F(HostPropertySheet, APagesOwnBarScrollsUnderTheStylus) {
    host_testing::ScopedScreen screen(320, 240, 96);
    // With a base height of 13 pixels, 300 units come to about 487 pixels, more than twice the
    // screen's height, which leaves range for a line and a page down.
    host_testing::DialogTemplateWriter tall_writer(WS_CHILD | WS_CAPTION, 0, 0, 0, 200, 300, u"Tall");
    tall_writer.Add(u"STATIC", u"Top", 100, WS_VISIBLE, 4, 4, 192, 10);
    tall_writer.Add(u"BUTTON", u"Lowest", 101, WS_VISIBLE | BS_PUSHBUTTON, 4, 280, 60, 14);
    host_testing::DialogTemplate tall(tall_writer);
    PROPSHEETPAGEW first = Page(library_, 0, "tall", PSP_DLGINDIRECT);
    first.pResource = tall.get();
    pages_ = {first};
    host_testing::DialogScript script;
    script.OnDialog(u"Setup", [](HWND sheet) {
        HWND page = CurrentPage(sheet);
        ASSERT_NE(GetWindowLongW(page, GWL_STYLE) & WS_VSCROLL, 0);
        RECT view{};
        GetClientRect(page, &view);
        const int width = GetSystemMetrics(SM_CXVSCROLL);
        // An arrow is as long as the bar is wide, unless the bar is too short for two of them,
        // when each takes half. With a width of 13, a bar of 180 pixels has arrows of 13 and a bar
        // of 20 has arrows of 10.
        const int arrow = std::min(width, static_cast<int>(view.bottom) / 2);
        // Reads the label's position from the screen each time, which shows whether the controls
        // moved and not just the bar's number.
        auto top_of = [page] {
            RECT r{};
            GetWindowRect(GetDlgItem(page, 100), &r);
            return r.top;
        };
        const int at_first = top_of();
        host_testing::Stylus stylus;
        auto tap = [&](int y) {
            // The bar lies outside the client area, starting at view.right, so half its width
            // further on is its middle. Here view stays in the page's client coordinates.
            const POINT p = host_testing::ScreenPointOf(page, view.right + width / 2, y);
            stylus.Tap(p.x, p.y);
            host_testing::PumpUntilIdle();
        };
        // Half an arrow above the bottom edge is the middle of the lower arrow.
        tap(view.bottom - arrow / 2);
        const int line = GetScrollPos(page, SB_VERT);
        EXPECT_GT(line, 0) << "a line down";
        EXPECT_EQ(top_of(), at_first - line) << "the controls move with the bar";
        // Two pixels above the lower arrow is the end of the track, below the thumb, which has
        // moved just one line from the top.
        tap(view.bottom - arrow - 2);
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        ASSERT_TRUE(GetScrollInfo(page, SB_VERT, &info));
        // The largest position is nMax - nPage + 1, and a page down stops there. With nMax 486 and
        // nPage 180 the limit is 307, so from a line of 10 the result is 190.
        EXPECT_EQ(info.nPos,
                  std::min(line + static_cast<int>(info.nPage), info.nMax - static_cast<int>(info.nPage) + 1))
            << "a page down";
        // The thumb, wherever it is now, dragged far above the bar.
        const int thumb = arrow + (static_cast<int>(view.bottom) - 2 * arrow) * info.nPos / (info.nMax + 1) + 2;
        // The grab point is the upper arrow plus the scrolled share of the track, and 2 pixels
        // more to land inside the thumb. With a bar of 180, arrows of 13, nPos 190 and nMax 486
        // that is 13 + 154 * 190 / 487 + 2 = 75. The drag ends well above the bar, so the position
        // stops at 0.
        stylus.Drag({host_testing::ScreenPointOf(page, view.right + width / 2, thumb),
                     host_testing::ScreenPointOf(page, view.right + width / 2, -200)});
        host_testing::PumpUntilIdle();
        EXPECT_EQ(GetScrollPos(page, SB_VERT), 0);
        EXPECT_EQ(top_of(), at_first) << "back at the top";
        PressSheetButton(sheet, SheetButton::kCancel);
    });
    PROPSHEETHEADERW h = Header(PSH_WIZARD, u"Setup");
    EXPECT_EQ(PropertySheetW(&h), 0);
}

// Tab through a page taller than its place: the page scrolls so that the
// control that takes the focus is in view, down and back up again.
TEST_F(HostPropertySheet, TabScrollsAPageToTheFocusedControl) {
    host_testing::ScopedScreen screen(320, 240, 96);
    host_testing::DialogTemplateWriter writer(WS_CHILD | WS_CAPTION, 0, 0, 0, 200, 160, u"Tall");
    writer.Add(u"EDIT", u"", 100, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 4, 4, 100, 12);
    writer.Add(u"BUTTON", u"Lowest", 101, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 4, 140, 60, 14);
    host_testing::DialogTemplate tall(writer);
    PROPSHEETPAGEW page_description = Page(library_, 0, "tall", PSP_DLGINDIRECT);
    page_description.pResource = tall.get();
    pages_ = {page_description};
    host_testing::DialogScript script;
    script.OnDialog(u"Setup", [](HWND sheet) {
        HWND page = CurrentPage(sheet);
        ASSERT_NE(GetWindowLongW(page, GWL_STYLE) & WS_VSCROLL, 0);
        RECT view{};
        GetClientRect(page, &view);
        MapWindowPoints(page, nullptr, reinterpret_cast<POINT*>(&view), 2);
        // A control counts as in view when both its top and bottom edges lie inside the page, so
        // one that is partly cut off does not pass.
        auto in_view = [&view](HWND control) {
            RECT r{};
            GetWindowRect(control, &r);
            return r.top >= view.top && r.bottom <= view.bottom;
        };
        HWND top = GetDlgItem(page, 100);
        HWND lowest = GetDlgItem(page, 101);
        SetFocus(top);
        // The button must start out of view, or finding it in view after Tab would prove nothing
        // about scrolling.
        ASSERT_FALSE(in_view(lowest));
        auto tab = [sheet] {
            // The key is given straight to IsDialogMessageW, as a message loop would do. It is
            // aimed at the focused control, with the sheet as the dialog, so Tab can pass from the
            // page to the sheet's own buttons.
            MSG key{GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {}};
            EXPECT_TRUE(IsDialogMessageW(sheet, &key));
        };
        tab();
        EXPECT_EQ(GetFocus(), lowest) << "Tab walks into the page";
        EXPECT_TRUE(in_view(lowest)) << "scrolled down to the focused control";
        // On through the sheet's own buttons and round to the page's first control.
        for (int presses = 0; presses < 8 && GetFocus() != top; ++presses) tab();
        // The loop gives up after 8 presses, so if the focus does not come round the test fails
        // here and does not hang.
        EXPECT_EQ(GetFocus(), top);
        EXPECT_TRUE(in_view(top)) << "scrolled back up to the focused control";
        PressSheetButton(sheet, SheetButton::kCancel);
    });
    PROPSHEETHEADERW h = Header(PSH_WIZARD, u"Setup");
    EXPECT_EQ(PropertySheetW(&h), 0);
}

// A full-screen sheet with more tabs than its narrow screen shows: the start
// page's tab and every page chosen by the program show, the arrows in the
// row along the bottom.
TEST_F(HostPropertySheet, APageChosenByTheProgramShowsItsTab) {
    host_testing::ScopedScreen screen(240, 320, 96);
    std::vector<PROPSHEETPAGEW> many;
    // Alternates the fixture's two pages: even indexes are "general", odd ones "details".
    for (int i = 0; i < 8; ++i) many.push_back(i % 2 ? pages_[1] : pages_[0]);
    PROPSHEETHEADERW header = Header(PSH_MODELESS | PSH_MAXIMIZE);
    header.nPages = static_cast<UINT>(many.size());
    // Replaces the pointer that Header set to pages_, together with the count above; changing one
    // without the other would make the sheet read the wrong number of pages.
    header.ppsp = many.data();
    header.nStartPage = 7;
    HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    ASSERT_TRUE(IsWindow(sheet));
    HWND tabs = host_testing::SheetTabs(sheet);
    RECT row{};
    GetClientRect(tabs, &row);
    const host_testing::TabRowView start = host_testing::ShownTabs(tabs);
    ASSERT_FALSE(IsRectEmpty(&start.arrows)) << "eight tabs do not fit 240 pixels";
    // A first tab above 0 means that the row has been scrolled to reach the start page, the last
    // of the eight.
    EXPECT_GT(start.first, 0);
    EXPECT_TRUE(start.whole[7]) << "the start page's tab";
    EXPECT_EQ(start.arrows.right, row.right);
    EXPECT_GE(start.arrows.top, row.bottom - 20) << "in the row along the bottom";
    // From tab 7 this order goes back to 0, forward to 5 and back to 2, so the row is tried in
    // both directions.
    for (int index : {0, 5, 2}) {
        // With a null handle the index decides, unlike the call by handle in the test with the
        // added page.
        EXPECT_TRUE(PropSheet_SetCurSel(sheet, nullptr, index));
        EXPECT_EQ(TabCtrl_GetCurSel(tabs), index);
        // The row is measured again after each choice, because start describes the tabs as they
        // were when the sheet opened.
        EXPECT_TRUE(host_testing::ShownTabs(tabs).whole[static_cast<size_t>(index)]) << index;
    }
    // A modeless sheet belongs to the program that opened it, so the test ends it itself, before
    // the vector its header points to goes out of scope.
    DestroyWindow(sheet);
}

}  // namespace
