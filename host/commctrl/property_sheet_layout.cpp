// The sheet's controls and layout: tabs above the pages (below them in a
// full-screen Pocket PC sheet), a row of buttons under them (OK, Cancel,
// Apply, Help; a wizard's Back, Next, Finish, Cancel, Help), all in pixels
// from fixed metrics scaled to the screen. A page taller than its place
// scrolls.
#include <algorithm>

#include "commctrl/property_sheet.h"
#include "commctrl/tab_control.h"
#include "dialogs/dialog_scroll.h"
#include "window/screen.h"

namespace host::commctrl {
namespace {

struct SheetButton {
    int id;
    const char16_t* text;
};

// Neither table sets positions: PlaceSheetControls finds the buttons by id and has its own order.
const SheetButton kSheetButtons[] = {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}, {IDC_PSAPPLY, u"&Apply"}};
const SheetButton kWizardButtons[] = {
    {IDC_PSBACK, u"< &Back"}, {IDC_PSNEXT, u"&Next >"}, {IDC_PSFINISH, u"Finish"}, {IDCANCEL, u"Cancel"}};

// At scale 1 the 26 units are a 3 unit gap, a 20 unit button and 3 units below it, matching the
// offsets in PlaceSheetControls.
int ButtonRowHeight() { return ScaleToScreen(26); }
int ButtonWidth() { return ScaleToScreen(50); }

// A full-screen sheet that is not a wizard has no button row: OK is in
// the caption, as on a Pocket PC.
bool HasButtonRow(const SheetRecord& s) { return IsWizard(s) || !(s.flags & PSH_MAXIMIZE); }

// Buttons start at the origin with their final size; PlaceSheetControls moves them into the row.
void MakeButton(HWND sheet, const SheetButton& b, HFONT font) {
    HWND button = CreateWindowExW(0, u"BUTTON", b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0,
                                  ButtonWidth(), ScaleToScreen(20), sheet,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), nullptr, nullptr);
    if (button && font) SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

}  // namespace

// Runs before LayOutSheet, which reserves room for tabs only if the tab control exists. A wizard
// gets none, so its tab handle stays null and its tab height counts as 0.
void CreateSheetControls(HWND sheet, SheetRecord& s) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(sheet, WM_GETFONT, 0, 0));
    if (!IsWizard(s)) {
        const DWORD bottom = (s.flags & PSH_MAXIMIZE) ? TCS_BOTTOM : 0;
        s.tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | bottom, 0, 0, 10, TabHeight(), sheet,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PSTAB)), nullptr, nullptr);
        for (size_t i = 0; i < s.pages.size(); ++i) {
            PageRecord* page = PageOf(s.pages[i]);
            // A page that is no longer live still gets a tab, with an empty title, so that tab
            // indexes keep matching page indexes.
            std::u16string title = page ? PageTitle(*page) : std::u16string();
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = title.data();
            SendMessageW(s.tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        }
    }
    if (HasButtonRow(s)) {
        if (IsWizard(s)) {
            for (const SheetButton& b : kWizardButtons) MakeButton(sheet, b, font);
        } else {
            for (const SheetButton& b : kSheetButtons) {
                if (b.id == IDC_PSAPPLY && (s.flags & PSH_NOAPPLYNOW)) continue;
                MakeButton(sheet, b, font);
            }
            if (HWND apply = GetDlgItem(sheet, IDC_PSAPPLY)) EnableWindow(apply, FALSE);  // until a page changes
        }
        // Help belongs to the button row, so a full-screen sheet that is not a wizard has no Help
        // button even with PSH_HASHELP.
        if (s.flags & PSH_HASHELP) MakeButton(sheet, {IDC_PSHELP, u"Help"}, font);
    }
}

void LayOutSheet(HWND sheet, SheetRecord& s, HWND first_page) {
    const int tabs = s.tab ? TabHeight() : 0;
    const int buttons = HasButtonRow(s) ? ButtonRowHeight() : 0;
    if (s.flags & PSH_MAXIMIZE) {
        // The whole work area, whatever the pages ask for.
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        MoveWindow(sheet, work.left, work.top, work.right - work.left, work.bottom - work.top, FALSE);
    } else {
        // The size used when there is no first page to measure.
        RECT page{0, 0, ScaleToScreen(200), ScaleToScreen(150)};
        if (first_page) GetWindowRect(first_page, &page);
        // The page's rectangle is in screen coordinates, so only its width and height count. A
        // page of 240 by 180 with tabs of 24 and buttons of 26 needs a client area of 240 by 230.
        RECT frame{0, 0, page.right - page.left, page.bottom - page.top + tabs + buttons};
        // Grows the client size to the whole window's. The left and top edges can turn negative,
        // so the size is taken below as differences between edges.
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(sheet, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(sheet, GWL_EXSTYLE)));
        // Never taller than the work area: a page that does not fit then scrolls.
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // Only the height is limited. If the frame needs 320 and the work area has 294, the page
        // loses the 26, since the tabs and buttons keep their heights.
        const int height = std::min<int>(frame.bottom - frame.top, work.bottom - work.top);
        RECT at{};
        GetWindowRect(sheet, &at);
        MoveWindow(sheet, at.left, at.top, frame.right - frame.left, height, FALSE);
    }
    // Must follow the move, because placement reads the sheet's new client area.
    PlaceSheetControls(sheet, s);
}

void PlaceSheetControls(HWND sheet, SheetRecord& s) {
    const int tabs = s.tab ? TabHeight() : 0;
    const int buttons = HasButtonRow(s) ? ButtonRowHeight() : 0;
    const bool tabs_below = (s.flags & PSH_MAXIMIZE) && !IsWizard(s);
    RECT client{};
    GetClientRect(sheet, &client);
    const int page_top = tabs_below ? 0 : tabs;
    // With a client height of 230, tabs of 24 above and buttons of 26, pages run from 24 to 204.
    // In a full-screen sheet 320 high with the same tabs and no buttons, they run from 0 to 296
    // and the tabs start at 296.
    const int page_bottom = static_cast<int>(client.bottom) - buttons - (tabs_below ? tabs : 0);
    // In a sheet too short for its tabs and buttons, the page area shrinks to zero height instead
    // of turning inside out.
    s.page_area = RECT{0, page_top, client.right, std::max(page_top, page_bottom)};
    if (s.tab) MoveWindow(s.tab, 0, tabs_below ? page_bottom : 0, client.right, tabs, FALSE);
    // Every page window made so far gets the same rectangle, whichever one is current. Pages
    // without a window yet are skipped.
    for (HWND page : s.windows) {
        if (page == nullptr) continue;
        MoveWindow(page, 0, page_top, client.right, s.page_area.bottom - page_top, FALSE);
        // Done after the move, when the page has its new height.
        dialogs::FitDialogScrollBar(page);
    }
    // Buttons right-aligned under the pages, in order.
    int x = static_cast<int>(client.right) - ScaleToScreen(4);
    const int y = static_cast<int>(client.bottom) - buttons + ScaleToScreen(3);
    // Listed from right to left, and buttons that were not created take no room. At scale 1, with
    // a client width of 240 and no Help, Apply lands at 186, Cancel at 132 and OK at 78.
    for (int id : {IDC_PSHELP, IDC_PSAPPLY, IDCANCEL, IDC_PSFINISH, IDC_PSNEXT, IDC_PSBACK, IDOK}) {
        HWND button = GetDlgItem(sheet, id);
        if (button == nullptr) continue;
        if (id == IDC_PSFINISH && IsWizard(s)) continue;  // Finish shares Next's place
        x -= ButtonWidth();
        MoveWindow(button, x, y, ButtonWidth(), ScaleToScreen(20), FALSE);
        if (id == IDC_PSNEXT) {
            // Finish was skipped in the loop and is placed here, on the same spot as Next.
            // UpdateWizardButtons shows one of the two at a time.
            if (HWND finish = GetDlgItem(sheet, IDC_PSFINISH))
                MoveWindow(finish, x, y, ButtonWidth(), ScaleToScreen(20), FALSE);
        }
        x -= ScaleToScreen(4);
    }
}

void UpdateWizardButtons(HWND sheet, const SheetRecord& s) {
    if (!IsWizard(s)) return;
    const DWORD b = s.wizard_buttons;
    // A disabled Finish also counts as Finish: it takes Next's place but is greyed. PSWIZB_BACK
    // with PSWIZB_DISABLEDFINISH enables Back, hides Next and shows Finish disabled. If both Next
    // and Finish are asked for, Finish is the one shown.
    const bool finish = (b & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    if (HWND back = GetDlgItem(sheet, IDC_PSBACK)) EnableWindow(back, (b & PSWIZB_BACK) != 0);
    if (HWND next = GetDlgItem(sheet, IDC_PSNEXT)) {
        ShowWindow(next, finish ? SW_HIDE : SW_SHOW);
        EnableWindow(next, (b & PSWIZB_NEXT) != 0);
    }
    if (HWND done = GetDlgItem(sheet, IDC_PSFINISH)) {
        ShowWindow(done, finish ? SW_SHOW : SW_HIDE);
        EnableWindow(done, (b & PSWIZB_FINISH) != 0);
    }
}

}  // namespace host::commctrl
