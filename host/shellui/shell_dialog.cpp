// The shell's dialog and activation calls: SHInitDialog (the Done button,
// full-screen sizing over the work area, above the menu bar when there is
// one, the input panel down),
// SHInitExtraControls ("SIPPREF"), SHHandleWMActivate and
// SHHandleWMSettingChange.
#include <aygshell.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "commctrl/command_bar.h"
#include "controls/control_base.h"
#include "shellui/full_screen_dialogs.h"
#include "shellui/shellui_services.h"
#include "window/caption_buttons.h"
#include "window/window_state.h"

namespace host::shellui {
namespace {

std::atomic<bool> input_panel_up{false};

// "SIPPREF" asks the shell to keep the input panel as the dialog's controls
// want it; here it is an inert child that exists so templates naming it load.
LRESULT CALLBACK SipPrefProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The work area, less the menu bar's band along the bottom when asked: the
// bar never covers the dialog's own buttons.
void FillWorkArea(HWND hwnd, bool leave_menu_bar) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    if (leave_menu_bar) work.bottom = std::max(work.top, work.bottom - commctrl::CommandBarHeight());
    MoveWindow(hwnd, work.left, work.top, work.right - work.left, work.bottom - work.top, TRUE);
}

struct FullScreenDialogs {
    std::mutex lock;
    std::set<HWND> dialogs;
};

FullScreenDialogs& TheFullScreenDialogs() {
    static FullScreenDialogs* noted = new FullScreenDialogs;
    return *noted;
}

}  // namespace

void NoteFullScreenDialog(HWND dialog, bool above_bar) {
    FullScreenDialogs& f = TheFullScreenDialogs();
    std::lock_guard<std::mutex> guard(f.lock);
    std::erase_if(f.dialogs, [](HWND h) { return !IsWindow(h); });
    if (above_bar) {
        f.dialogs.insert(dialog);
    } else {
        f.dialogs.erase(dialog);
    }
}

void KeepAboveMenuBar(HWND dialog, HWND bar) {
    {
        FullScreenDialogs& f = TheFullScreenDialogs();
        std::lock_guard<std::mutex> guard(f.lock);
        if (!f.dialogs.contains(dialog)) return;
    }
    RECT own{}, band{};
    if (!GetWindowRect(dialog, &own) || !GetWindowRect(bar, &band) || own.bottom <= band.top) return;
    MoveWindow(dialog, own.left, own.top, own.right - own.left, std::max<LONG>(0, band.top - own.top), TRUE);
}

bool InputPanelUp() { return input_panel_up.load(); }
void SetInputPanel(bool up) { input_panel_up.store(up); }

}  // namespace host::shellui

BOOL SHInitDialog(PSHINITDLGINFO pshidi) {
    if (pshidi == nullptr || !IsWindow(pshidi->hDlg)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(pshidi->dwMask & SHIDIM_FLAGS)) return TRUE;
    const DWORD flags = pshidi->dwFlags;
    HWND dialog = pshidi->hDlg;
    if (flags & SHIDIF_DONEBUTTON) {
        SetWindowLongW(dialog, GWL_EXSTYLE, GetWindowLongW(dialog, GWL_EXSTYLE) | WS_EX_CAPTIONOKBTN);
    }
    if (flags & SHIDIF_FULLSCREENNOMENUBAR) {
        host::shellui::FillWorkArea(dialog, false);
        host::shellui::NoteFullScreenDialog(dialog, false);
    } else if (flags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN)) {
        // The menu bar's band is left for a bar the dialog has or asked for;
        // one made later takes it then.
        HWND bar = SHFindMenuBar(dialog);
        host::shellui::FillWorkArea(dialog, (bar != nullptr && IsWindowVisible(bar)) || (flags & SHIDIF_EMPTYMENU));
        host::shellui::NoteFullScreenDialog(dialog, true);
    }
    if (flags & SHIDIF_SIPDOWN) host::shellui::SetInputPanel(false);
    return TRUE;
}

BOOL SHDoneButton(HWND hwndRequester, DWORD dwState) {
    if (!IsWindow(hwndRequester) || (dwState != SHDB_SHOW && dwState != SHDB_HIDE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const LONG ex_style = GetWindowLongW(hwndRequester, GWL_EXSTYLE);
    const LONG ok = static_cast<LONG>(WS_EX_CAPTIONOKBTN);
    SetWindowLongW(hwndRequester, GWL_EXSTYLE, dwState == SHDB_SHOW ? (ex_style | ok) : (ex_style & ~ok));
    // The top bar shows the change now, where no window covers it.
    host::window::PaintDesktop(host::TopBarRect());
    return TRUE;
}

BOOL SHInitExtraControls(void) {
    static const bool registered = [] {
        return host::controls::RegisterControlClass(WC_SIPPREF, host::shellui::SipPrefProc) != 0;
    }();
    return registered ? TRUE : FALSE;
}

BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM, SHACTIVATEINFO* psai, DWORD) {
    if (psai == nullptr || !IsWindow(hwnd)) return FALSE;
    if (LOWORD(wParam) == WA_INACTIVE) {
        // Leaving: remember the input panel for the return.
        psai->fActive = 0;
        psai->fSipOnDeactivation = host::shellui::InputPanelUp() ? 1 : 0;
        psai->hwndLastFocus = GetFocus();
    } else {
        // Back: the panel as the window left it.
        psai->fActive = 1;
        host::shellui::SetInputPanel(psai->fSipOnDeactivation != 0);
        psai->fSipUp = psai->fSipOnDeactivation;
    }
    return TRUE;
}

BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM, SHACTIVATEINFO* psai) {
    if (psai == nullptr || !IsWindow(hwnd)) return FALSE;
    if (wParam == SPI_SETSIPINFO) psai->fSipUp = host::shellui::InputPanelUp() ? 1 : 0;
    return TRUE;
}
