// The shell's dialog and activation calls: SHInitDialog (the Done button,
// full-screen sizing over the work area above the menu bar, the input panel down),
// SHInitExtraControls ("SIPPREF"), SHHandleWMActivate and
// SHHandleWMSettingChange.
#include <aygshell.h>

#include <algorithm>
#include <atomic>

#include "commctrl/command_bar.h"
#include "controls/control_base.h"
#include "shellui/shellui_services.h"

namespace host::shellui {
namespace {

std::atomic<bool> input_panel_up{false};

// "SIPPREF" asks the shell to keep the input panel as the dialog's controls
// want it; here it is an inert child that exists so templates naming it load.
LRESULT CALLBACK SipPrefProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The work area, less the menu bar's band along the bottom unless the dialog
// asked for none: the bar never covers the dialog's own buttons.
void FillWorkArea(HWND hwnd, bool leave_menu_bar) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    if (leave_menu_bar) work.bottom = std::max(work.top, work.bottom - commctrl::CommandBarHeight());
    MoveWindow(hwnd, work.left, work.top, work.right - work.left, work.bottom - work.top, TRUE);
}

}  // namespace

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
    } else if (flags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN)) {
        host::shellui::FillWorkArea(dialog, true);
    }
    if (flags & SHIDIF_SIPDOWN) host::shellui::SetInputPanel(false);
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
