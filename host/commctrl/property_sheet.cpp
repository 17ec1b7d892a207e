// The sheet: moving between pages (PSN_KILLACTIVE, PSN_SETACTIVE, the
// wizard's PSN_WIZNEXT/PSN_WIZBACK), OK, Apply, Cancel, Help and Finish with
// their notifications and answers, and the PSM_* messages.
#include <algorithm>

#include "commctrl/property_sheet.h"
#include "dialogs/dialog_scroll.h"
#include "window/window_hooks.h"

namespace host::commctrl {
namespace {

using dialogs::FitDialogScrollBar;

// A notification to a page; its answer is the DWL_MSGRESULT it set.
LRESULT TellPage(HWND sheet, HWND page, UINT code, LPARAM lParam = 0) {
    // A page without a window answers 0, which the callers take as consent. ApplyAll and
    // PressCancel rely on this when they go through all entries, including pages not made yet.
    if (page == nullptr) return 0;
    PSHNOTIFY nm{};
    nm.hdr.hwndFrom = sheet;
    nm.hdr.idFrom = 0;
    nm.hdr.code = code;
    nm.lParam = lParam;
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

int PageCount(const SheetRecord& s) { return static_cast<int>(s.pages.size()); }
// Null while no page is current, as during the start of the sheet or while its current page is
// being removed.
HWND Current(const SheetRecord& s) {
    return s.current >= 0 && s.current < PageCount(s) ? s.windows[static_cast<size_t>(s.current)] : nullptr;
}

// The page whose template has this resource id (wizard answers name pages so).
int PageByResource(const SheetRecord& s, LRESULT id) {
    for (int i = 0; i < PageCount(s); ++i) {
        PageRecord* page = PageOf(s.pages[static_cast<size_t>(i)]);
        // A template named by id carries that id in the pointer value itself, so the two compare
        // as numbers. PSP_DLGINDIRECT pages hold a template in memory instead and cannot be named
        // this way.
        if (page && !(page->page()->dwFlags & PSP_DLGINDIRECT) &&
            reinterpret_cast<LRESULT>(page->page()->pszTemplate) == id) {
            return i;
        }
    }
    return -1;
}

// Pages get their window on first use. `window` refers to the entry in s.windows, so assigning it
// records the result, and a failed creation leaves null and is tried again next time.
HWND EnsureWindow(HWND sheet, SheetRecord& s, int index) {
    HWND& window = s.windows[static_cast<size_t>(index)];
    if (window != nullptr) return window;
    PageRecord* page = PageOf(s.pages[static_cast<size_t>(index)]);
    if (page == nullptr) return nullptr;
    window = CreatePageWindow(sheet, *page);
    if (window == nullptr) return nullptr;
    if (s.page_area.right <= s.page_area.left) return window;  // the sheet lays out its first page itself
    MoveWindow(window, s.page_area.left, s.page_area.top, s.page_area.right - s.page_area.left,
               s.page_area.bottom - s.page_area.top, FALSE);
    FitDialogScrollBar(window);
    return window;
}

void ShowOnly(SheetRecord& s, int index) {
    for (int i = 0; i < PageCount(s); ++i) {
        if (HWND w = s.windows[static_cast<size_t>(i)]) ShowWindow(w, i == index ? SW_SHOW : SW_HIDE);
    }
}

// Makes page `index` current, following PSN_SETACTIVE answers: -1 skips to
// the next page in the direction of travel, a resource id jumps there.
bool Activate(HWND sheet, SheetRecord& s, int index, int direction) {
    // The guard ends a circle of pages that keep redirecting to one another: with three pages
    // there are at most four attempts. An index outside the pages also ends the search with false.
    for (int guard = 0; guard <= PageCount(s) && index >= 0 && index < PageCount(s); ++guard) {
        HWND page = EnsureWindow(sheet, s, index);
        if (page == nullptr) return false;
        const int previous = s.current;
        // Set before the notification, so that a page asking for the current page while it is
        // being activated gets itself. If it declines, the previous value is put back below.
        s.current = index;
        const LRESULT answer = TellPage(sheet, page, PSN_SETACTIVE);
        if (answer == 0) {
            FitDialogScrollBar(page);  // the page may have shown or hidden controls
            ShowOnly(s, index);
            // After a skip or a jump the tab may still show the page first asked for, so it is
            // moved to the one that accepted.
            if (s.tab) SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
            SetFocus(GetNextDlgTabItem(page, nullptr, FALSE) ? GetNextDlgTabItem(page, nullptr, FALSE) : page);
            return true;
        }
        s.current = previous;
        const int jump = answer == -1 ? -1 : PageByResource(s, answer);
        // From page 1 an answer of -1 leads to 2 going forward and to 0 going back. An id that no
        // page has gives -1, which stops the loop.
        index = answer == -1 ? index + (direction < 0 ? -1 : 1) : jump;
    }
    return false;
}

// Leaving the current page: PSN_KILLACTIVE; a nonzero answer keeps it.
bool Leave(HWND sheet, SheetRecord& s) { return TellPage(sheet, Current(s), PSN_KILLACTIVE) == 0; }

bool SetCurrent(HWND sheet, SheetRecord& s, int index) {
    // Asking for the page that is already current succeeds without any notification; an index past
    // the last page fails.
    if (index < 0 || index >= PageCount(s) || index == s.current) return index == s.current;
    if (!Leave(sheet, s)) return false;
    return Activate(sheet, s, index, index < s.current ? -1 : 1);
}

void End(HWND sheet, SheetRecord& s, INT_PTR result) {
    // From here on Press ignores buttons and PSM_GETCURRENTPAGEHWND answers 0, which is how the
    // owner of a modeless sheet learns that it can be destroyed.
    s.ended = true;
    if (s.modal) {
        EndDialog(sheet, result);
    } else {
        ShowWindow(sheet, SW_HIDE);  // the program destroys a modeless sheet once its page is gone
    }
}

// PSN_APPLY to every page made so far; false when one refused.
bool ApplyAll(HWND sheet, SheetRecord& s, bool closing) {
    for (int i = 0; i < PageCount(s); ++i) {
        const LRESULT answer = TellPage(sheet, s.windows[static_cast<size_t>(i)], PSN_APPLY, closing);
        // PSNRET_INVALID brings the refusing page to the front, while PSNRET_INVALID_NOCHANGEPAGE
        // leaves the user where they are. Pages earlier in the order have already applied their
        // changes by then.
        if (answer == PSNRET_INVALID) Activate(sheet, s, i, 1);
        if (answer == PSNRET_INVALID || answer == PSNRET_INVALID_NOCHANGEPAGE) return false;
    }
    // Only reached when no page refused, so after a refusal the pages stay marked as changed and
    // Apply keeps its state.
    s.changed.clear();
    if (HWND apply = GetDlgItem(sheet, IDC_PSAPPLY)) EnableWindow(apply, FALSE);
    return true;
}

void PressOk(HWND sheet, SheetRecord& s) {
    // The current page has to agree to be left before any page is told to apply. The result is 1
    // unless a page asked for a restart or reboot, because 0 stands for Cancel.
    if (Leave(sheet, s) && ApplyAll(sheet, s, true)) End(sheet, s, s.result ? s.result : 1);
}

void PressCancel(HWND sheet, SheetRecord& s) {
    if (TellPage(sheet, Current(s), PSN_QUERYCANCEL) != 0) return;
    // Every page made so far gets the chance to undo its changes, not just the current one.
    for (HWND page : s.windows) TellPage(sheet, page, PSN_RESET);
    End(sheet, s, 0);
}

void PressNext(HWND sheet, SheetRecord& s, bool back) {
    const LRESULT answer = TellPage(sheet, Current(s), back ? PSN_WIZBACK : PSN_WIZNEXT);
    if (answer == -1) return;
    // An answer of 0 moves one page, so Next on page 1 leads to 2; any other answer names a page
    // by its resource id.
    const int target = answer == 0 ? s.current + (back ? -1 : 1) : PageByResource(s, answer);
    // Checked before Leave, so a target that does not exist keeps the page without sending it
    // PSN_KILLACTIVE.
    if (target < 0 || target >= PageCount(s)) return;
    if (!Leave(sheet, s)) return;
    Activate(sheet, s, target, back ? -1 : 1);
    UpdateWizardButtons(sheet, s);
}

void PressFinish(HWND sheet, SheetRecord& s) {
    if (TellPage(sheet, Current(s), PSN_WIZFINISH) != 0) return;  // the page keeps the wizard open
    End(sheet, s, s.result ? s.result : 1);
}

// True means that the button is known, not that it had an effect: a page may have refused, or the
// wizard button may be switched off. Clicks and PSM_PRESSBUTTON both come through here, so the
// wizard_buttons checks hold for either.
bool Press(HWND sheet, SheetRecord& s, int button) {
    if (s.ended) return false;
    switch (button) {
        case PSBTN_OK:
            PressOk(sheet, s);
            return true;
        case PSBTN_CANCEL:
            PressCancel(sheet, s);
            return true;
        case PSBTN_APPLYNOW:
            if (Leave(sheet, s)) ApplyAll(sheet, s, false);
            return true;
        case PSBTN_HELP:
            TellPage(sheet, Current(s), PSN_HELP);
            return true;
        case PSBTN_BACK:
            if (s.wizard_buttons & PSWIZB_BACK) PressNext(sheet, s, true);
            return true;
        case PSBTN_NEXT:
            // Finish takes Next's place when the page shows it.
            if ((s.wizard_buttons & PSWIZB_NEXT) && !(s.wizard_buttons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)))
                PressNext(sheet, s, false);
            return true;
        case PSBTN_FINISH:
            if ((s.wizard_buttons & PSWIZB_FINISH) || !IsWizard(s)) PressFinish(sheet, s);
            return true;
        default:
            return false;
    }
}

int ButtonOfId(int id) {
    switch (id) {
        case IDOK:
            return PSBTN_OK;
        case IDCANCEL:
            return PSBTN_CANCEL;
        case IDC_PSAPPLY:
            return PSBTN_APPLYNOW;
        case IDC_PSHELP:
            return PSBTN_HELP;
        case IDC_PSBACK:
            return PSBTN_BACK;
        case IDC_PSNEXT:
            return PSBTN_NEXT;
        case IDC_PSFINISH:
            return PSBTN_FINISH;
        default:
            // PSBTN_BACK is 0, so "not a sheet button" needs a negative value.
            return -1;
    }
}

// A handle takes precedence over the index. The index is returned unchecked, so callers must test
// the range, as SetCurrent and RemovePage do.
int IndexOf(const SheetRecord& s, WPARAM index, LPARAM handle) {
    if (handle) {
        auto it = std::find(s.pages.begin(), s.pages.end(), reinterpret_cast<HPROPSHEETPAGE>(handle));
        return it == s.pages.end() ? -1 : static_cast<int>(it - s.pages.begin());
    }
    return static_cast<int>(index);
}

// The tab gets the same index as the page, which lets tab selections be used directly as page
// indexes. Sheets without a tab control skip this.
void AddTab(SheetRecord& s, int index) {
    if (s.tab == nullptr) return;
    PageRecord* page = PageOf(s.pages[static_cast<size_t>(index)]);
    std::u16string title = page ? PageTitle(*page) : std::u16string();
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = title.data();
    SendMessageW(s.tab, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

void RemovePage(HWND sheet, SheetRecord& s, int index) {
    if (index < 0 || index >= PageCount(s)) return;
    if (index == s.current) {
        // The following page takes over, or the one before when the last page goes; removing the
        // only page gives -1 and leaves none current.
        const int other = index + 1 < PageCount(s) ? index + 1 : index - 1;
        // Cleared first, so that Activate cannot fall back to the page being removed when another
        // page declines.
        s.current = -1;
        if (other >= 0) Activate(sheet, s, other, 1);
    }
    if (HWND w = s.windows[static_cast<size_t>(index)]) DestroyWindow(w);
    ReleasePage(s.pages[static_cast<size_t>(index)]);
    // pages and windows are parallel and must lose the same entry. Removing current page 1 of
    // three first activates 2, which becomes 1 once the entry is gone.
    s.pages.erase(s.pages.begin() + index);
    s.windows.erase(s.windows.begin() + index);
    if (s.current > index) --s.current;
    // The tab goes last, because Activate above selected by the numbering from before the removal.
    if (s.tab) SendMessageW(s.tab, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
}

LRESULT SheetMessage(HWND sheet, SheetRecord& s, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case PSM_SETCURSEL:
            return SetCurrent(sheet, s, IndexOf(s, wParam, lParam)) ? TRUE : FALSE;
        case PSM_SETCURSELID:
            return SetCurrent(sheet, s, PageByResource(s, lParam)) ? TRUE : FALSE;
        case PSM_ADDPAGE: {
            if (PageOf(reinterpret_cast<HPROPSHEETPAGE>(lParam)) == nullptr) return FALSE;
            s.pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(lParam));
            // The null entry keeps windows as long as pages; EnsureWindow fills it when the page
            // is first activated.
            s.windows.push_back(nullptr);
            AddTab(s, PageCount(s) - 1);
            return TRUE;
        }
        case PSM_REMOVEPAGE:
            RemovePage(sheet, s, IndexOf(s, wParam, lParam));
            return 0;
        case PSM_GETCURRENTPAGEHWND:
            return s.ended ? 0 : reinterpret_cast<LRESULT>(Current(s));
        case PSM_SETWIZBUTTONS:
            s.wizard_buttons = static_cast<DWORD>(lParam);
            UpdateWizardButtons(sheet, s);
            return 0;
        case PSM_PRESSBUTTON:
            return Press(sheet, s, static_cast<int>(wParam)) ? TRUE : FALSE;
        case PSM_CHANGED:
            // Each page is listed once, so a single PSM_UNCHANGED takes it out again however often
            // it reported a change.
            if (std::find(s.changed.begin(), s.changed.end(), reinterpret_cast<HWND>(wParam)) == s.changed.end())
                s.changed.push_back(reinterpret_cast<HWND>(wParam));
            if (HWND apply = GetDlgItem(sheet, IDC_PSAPPLY)) EnableWindow(apply, TRUE);
            return 0;
        case PSM_UNCHANGED:
            std::erase(s.changed, reinterpret_cast<HWND>(wParam));
            // Apply stays enabled while some other page still has changes.
            if (HWND apply = GetDlgItem(sheet, IDC_PSAPPLY)) EnableWindow(apply, !s.changed.empty());
            return 0;
        case PSM_APPLY:
            return Leave(sheet, s) && ApplyAll(sheet, s, false) ? TRUE : FALSE;
        case PSM_CANCELTOCLOSE:
            s.cancel_to_close = true;
            if (HWND cancel = GetDlgItem(sheet, IDCANCEL)) EnableWindow(cancel, FALSE);
            if (HWND ok = GetDlgItem(sheet, IDOK)) SetWindowTextW(ok, u"Close");
            return 0;
        case PSM_QUERYSIBLINGS:
            // The first nonzero answer ends the round, so later pages are not asked. Pages without
            // a window are passed over.
            for (HWND page : s.windows) {
                if (page == nullptr) continue;
                if (LRESULT answer = SendMessageW(page, PSM_QUERYSIBLINGS, wParam, lParam)) return answer;
            }
            return 0;
        case PSM_RESTARTWINDOWS:
            s.result |= ID_PSRESTARTWINDOWS;
            return 0;
        case PSM_REBOOTSYSTEM:
            // ID_PSREBOOTSYSTEM contains the bit of ID_PSRESTARTWINDOWS, so with both requests the
            // reboot wins in either order.
            s.result |= ID_PSREBOOTSYSTEM;
            return 0;
        case PSM_SETTITLEW:
            if (lParam) SetWindowTextW(sheet, reinterpret_cast<LPCWSTR>(lParam));
            return 0;
        case PSM_SETFINISHTEXTW:
            if (HWND finish = GetDlgItem(sheet, IDC_PSFINISH)) {
                SetWindowTextW(finish, reinterpret_cast<LPCWSTR>(lParam));
                ShowWindow(finish, SW_SHOW);
                EnableWindow(finish, TRUE);
                for (int id : {IDC_PSBACK, IDC_PSNEXT}) ShowWindow(GetDlgItem(sheet, id), SW_HIDE);
            }
            return 0;
        case PSM_GETTABCONTROL:
            return reinterpret_cast<LRESULT>(s.tab);
        case PSM_ISDIALOGMESSAGE:
            return lParam && IsDialogMessageW(sheet, reinterpret_cast<MSG*>(lParam));
        default:
            return 0;
    }
}

bool IsSheetMessage(UINT message) {
    // The two wide-character messages lie outside the range and are tested separately. Messages
    // inside it that SheetMessage has no case for are answered with 0.
    return (message >= PSM_SETCURSEL && message <= PSM_GETCURRENTPAGEHWND) || message == PSM_SETTITLEW ||
           message == PSM_SETFINISHTEXTW;
}

}  // namespace

bool IsWizard(const SheetRecord& sheet) { return (sheet.flags & PSH_WIZARD) != 0; }

std::shared_ptr<SheetRecord> SheetOf(HWND sheet) { return WindowStateOf<SheetRecord>(sheet); }

void AttachSheet(HWND sheet, std::shared_ptr<SheetRecord> record) { AttachWindowState(sheet, std::move(record)); }

BOOL CALLBACK SheetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* owner = reinterpret_cast<std::shared_ptr<SheetRecord>*>(lParam);
        // Gives the window its own share of the record. Messages that arrive before this find no
        // record and are left to the dialog's default handling.
        AttachSheet(hwnd, *owner);
        SheetRecord& s = **owner;
        // The controls come before the first page because Activate selects a tab. The layout
        // follows the page because it is given that page's window, or null for a sheet without
        // pages.
        CreateSheetControls(hwnd, s);
        HWND first = nullptr;
        if (!s.pages.empty()) {
            s.current = -1;
            // A start page out of range is brought inside: 7 with three pages opens the last one,
            // index 2.
            Activate(hwnd, s, std::clamp(s.start, 0, PageCount(s) - 1), 1);
            first = Current(s);
        }
        LayOutSheet(hwnd, s, first);
        UpdateWizardButtons(hwnd, s);
        if (s.callback && (s.flags & PSH_USECALLBACK)) {
            s.callback(hwnd, PSCB_INITIALIZED, reinterpret_cast<LPARAM>(&s.header));
        }
        return FALSE;  // the page has the focus
    }
    const std::shared_ptr<SheetRecord> keep = SheetOf(hwnd);  // alive through the notifications
    if (!keep) return FALSE;
    SheetRecord& s = *keep;
    if (IsSheetMessage(message)) {
        // A dialog procedure's return value only says whether the message was handled; the answer
        // itself travels in DWL_MSGRESULT.
        SetWindowLongW(hwnd, DWL_MSGRESULT, SheetMessage(hwnd, s, message, wParam, lParam));
        return TRUE;
    }
    switch (message) {
        case WM_COMMAND: {
            const int button = ButtonOfId(LOWORD(wParam));
            if (button < 0) return FALSE;
            // Once PSM_CANCELTOCLOSE has come, Cancel is swallowed here, including when IDCANCEL
            // arrives without a click on the disabled button.
            if (button == PSBTN_CANCEL && s.cancel_to_close) return TRUE;
            Press(hwnd, s, button);
            return TRUE;
        }
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<NMHDR*>(lParam);
            if (nm == nullptr || nm->hwndFrom != s.tab) return FALSE;
            if (nm->code == TCN_SELCHANGING) {
                // Leaving is up to the page: a refusal keeps its tab.
                SetWindowLongW(hwnd, DWL_MSGRESULT, Leave(hwnd, s) ? FALSE : TRUE);
                return TRUE;
            }
            if (nm->code == TCN_SELCHANGE) {
                const int index = static_cast<int>(SendMessageW(s.tab, TCM_GETCURSEL, 0, 0));
                // The page already agreed to be left during TCN_SELCHANGING, so Activate is called
                // directly; SetCurrent would send PSN_KILLACTIVE a second time. s.current is still
                // the old page and gives the direction.
                Activate(hwnd, s, index, index < s.current ? -1 : 1);
            }
            return TRUE;
        }
        case WM_SIZE:
            // Moved by its program (a full-screen dialog, say): the pages and buttons follow.
            if (wParam != SIZE_MINIMIZED) PlaceSheetControls(hwnd, s);
            return FALSE;
        case WM_DESTROY:
            // Pages go before their records: a page may read its PROPSHEETPAGE while it ends.
            for (HWND page : s.windows) {
                if (page && IsWindow(page)) DestroyWindow(page);
            }
            for (HPROPSHEETPAGE page : s.pages) ReleasePage(page);
            // With both lists empty, PageCount is 0 and Current is null, so later messages cannot
            // reach a released page.
            s.pages.clear();
            s.windows.clear();
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace host::commctrl
