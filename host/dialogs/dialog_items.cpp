// Buttons by id, dialog units, and the caption buttons of Windows CE.
#include "core/win_result.h"
#include "dialogs/dialog_state.h"

using host::dialogs::DialogRecord;

// Gives programs the dialog calls that reach buttons by id and convert dialog units, and gives the
// host a way to press caption buttons. The button calls look up the control and send it a message,
// so the check state stays in the control. Unit conversion and context help instead read the
// record stored when the dialog was created.
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND button = GetDlgItem(hDlg, nIDButton);
    if (button == nullptr) return FALSE;
    SendMessageW(button, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

// A missing button also gives 0, the same answer as an unchecked one.
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    HWND button = GetDlgItem(hDlg, nIDButton);
    return button ? static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)) : 0;
}

// Walks the ids as an inclusive range and skips gaps. When nIDCheckButton lies outside the range,
// every button found ends up unchecked.
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    if (!IsWindow(hDlg)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id) {
        if (HWND button = GetDlgItem(hDlg, id))
            SendMessageW(button, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
    if (lpRect == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    DialogRecord record;
    if (!host::dialogs::ReadDialog(hDlg, &record)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE);
    auto scale = [](LONG v, LONG units, LONG per) {
        // Rounds halves away from zero, with a 64-bit product so that large coordinates do not
        // overflow. With 6 units per 4, 3 gives 18 / 4 and becomes 5, and -3 becomes -5. Must
        // agree with the rounding used when controls are created.
        const long long p = static_cast<long long>(v) * units;
        return static_cast<LONG>(p >= 0 ? (p + per / 2) / per : -((-p + per / 2) / per));
    };
    lpRect->left = scale(lpRect->left, record.base_units.cx, 4);
    lpRect->right = scale(lpRect->right, record.base_units.cx, 4);
    lpRect->top = scale(lpRect->top, record.base_units.cy, 8);
    lpRect->bottom = scale(lpRect->bottom, record.base_units.cy, 8);
    return TRUE;
}

// Describes the default font only; a dialog with its own font needs MapDialogRect.
LONG GetDialogBaseUnits() {
    const host::DialogFontMetrics metrics = host::MeasureDialogFont(host::DialogFont{});
    return MAKELONG(metrics.base_units.cx, metrics.base_units.cy);
}

namespace host {

// False means the window's styles do not offer that button and nothing was sent. True says only
// that the message was sent, not how the window answered.
bool PressCaptionButton(HWND hwnd, CaptionButton button) {
    const DWORD ex_style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE));
    if (button == CaptionButton::kOk) {
        if (!(ex_style & WS_EX_CAPTIONOKBTN)) return false;
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
    }
    if (button == CaptionButton::kClose) {
        if (!(GetWindowLongW(hwnd, GWL_STYLE) & WS_SYSMENU)) return false;
        SendMessageW(hwnd, WM_CLOSE, 0, 0);
        return true;
    }
    if (!(ex_style & WS_EX_CONTEXTHELP)) return false;
    dialogs::DialogRecord record;
    // A window without a dialog record still gets its help message, with context id 0.
    const DWORD help_id = dialogs::ReadDialog(hwnd, &record) ? record.help_id : 0;
    HELPINFO info{};
    info.cbSize = sizeof(info);
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = GetDlgCtrlID(hwnd);
    info.hItemHandle = hwnd;
    info.dwContextId = help_id;
    // The structure lives on this stack frame, so the message must be sent, not posted.
    SendMessageW(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    return true;
}

}  // namespace host
