// The dialog class ("Dialog") and DefDlgProcW: the dialog procedure first,
// then the dialog manager's default processing.
#include "dialogs/dialog_navigation.h"
#include "dialogs/dialog_scroll.h"
#include "dialogs/dialog_state.h"
#include "window/window_hooks.h"

namespace host::dialogs {
namespace {

// Messages whose result is the dialog procedure's own return value rather
// than DWL_MSGRESULT.
bool AnswersDirectly(UINT message) {
    switch (message) {
        case WM_INITDIALOG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
            return true;
        default:
            return false;
    }
}

// A window whose class reserves fewer than DLGWINDOWEXTRA extra bytes has no DWL_ slots, so every
// use of a slot here is preceded by this test.
bool HasDialogSlots(HWND hwnd) { return GetClassLongW(hwnd, GCL_CBWNDEXTRA) >= DLGWINDOWEXTRA; }

// The slot wins over the record, so a program that replaces DWL_DLGPROC with SetWindowLongW is
// obeyed from the next message on. The record serves only windows without slots. Null sends the
// message on to the default processing.
DLGPROC ProcOf(HWND hwnd) {
    if (HasDialogSlots(hwnd)) return reinterpret_cast<DLGPROC>(GetWindowLongW(hwnd, DWL_DLGPROC));
    DialogRecord record;
    return ReadDialog(hwnd, &record) ? record.proc : nullptr;
}

LRESULT DefaultProcessing(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return FALSE;
        case WM_CLOSE: {
            // Closing is cancelling, unless the Cancel button is disabled.
            HWND cancel = GetDlgItem(hwnd, IDCANCEL);
            // A dialog with no Cancel button still gets IDCANCEL, with a null lParam. The command
            // is posted, so the dialog procedure acts on it after WM_CLOSE has returned.
            if (cancel == nullptr || IsWindowEnabled(cancel))
                PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                SaveFocus(hwnd);
            } else {
                RestoreFocus(hwnd);
            }
            return 0;
        case WM_SETFOCUS:
            RestoreFocus(hwnd);
            return 0;
        case WM_SHOWWINDOW:
            if (!wParam) SaveFocus(hwnd);
            return DefWindowProcW(hwnd, message, wParam, lParam);
        case DM_GETDEFID: {
            const int id = DefaultButtonId(hwnd);
            // The id travels in the low word and DC_HASDEFID in the high one; a plain 0 means
            // there is no default button.
            return id ? MAKELONG(id, DC_HASDEFID) : 0;
        }
        case DM_SETDEFID:
            SetDefaultButton(hwnd, static_cast<int>(wParam));
            return TRUE;
        case WM_VSCROLL:
            // The dialog's own bar (a control's bar names itself in lParam).
            if (lParam == 0 && ScrollDialog(hwnd, wParam)) return 0;
            return DefWindowProcW(hwnd, message, wParam, lParam);
        case WM_NEXTDLGCTL: {
            // A nonzero low word of lParam says that wParam is the control's handle. Otherwise
            // wParam is a direction from the focused control: nonzero for the previous tab stop,
            // zero for the next.
            HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                         : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0 ? TRUE : FALSE);
            FocusControl(hwnd, target);
            return 0;
        }
        case WM_NCDESTROY: {
            // Stays true when the window has no record, so nothing is reported for it. The flag is
            // copied out because the observer must not run under the records' lock, and the report
            // comes before ForgetDialog so that the observer can still read the record.
            bool ended = true;
            WithDialog(hwnd, [&ended](DialogRecord& r) { ended = r.ended; });
            if (!ended) ReportDialog(hwnd, DialogEvent::kEnded);
            ForgetDialog(hwnd);
            return DefWindowProcW(hwnd, message, wParam, lParam);
        }
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT CALLBACK DialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefDlgProcW(hwnd, message, wParam, lParam);
}

[[maybe_unused]] const bool registered_at_load = [] {
    WNDCLASSW wc{};
    // CS_GLOBALCLASS lets code in other modules create windows of this class without registering
    // it.
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = DialogClassProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = u"Dialog";
    return RegisterBuiltInClass(wc) != 0;
}();

}  // namespace
}  // namespace host::dialogs

using namespace host::dialogs;

LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    // Has to come first: ProcOf and the WM_CREATE step below both depend on the record that this
    // attaches.
    AdoptPendingDialog(hDlg);
    // Fills the slot that ProcOf reads for such windows. Until then the slot is zero, so earlier
    // messages get the default processing.
    if (Msg == WM_CREATE && HasDialogSlots(hDlg)) {
        DialogRecord record;
        if (ReadDialog(hDlg, &record)) SetWindowLongW(hDlg, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(record.proc));
    }
    if (Msg == WM_NCDESTROY) {
        // The record goes whatever the dialog procedure answers.
        if (DLGPROC proc = ProcOf(hDlg)) proc(hDlg, Msg, wParam, lParam);
        return DefaultProcessing(hDlg, Msg, wParam, lParam);
    }
    if (Msg == WM_SIZE) KeepControlsLeftOfBar(hDlg);
    if (DLGPROC proc = ProcOf(hDlg)) {
        const BOOL handled = proc(hDlg, Msg, wParam, lParam);
        if (AnswersDirectly(Msg)) {
            // A zero answer to one of these falls through to the default processing, so a null
            // brush for WM_CTLCOLOREDIT yields the system's own. For WM_INITDIALOG, FALSE is an
            // answer in itself and is returned as it is.
            if (handled || Msg == WM_INITDIALOG) return static_cast<LRESULT>(handled);
        } else if (handled) {
            // TRUE only says that the message was handled; the result for the sender is what the
            // procedure stored in DWL_MSGRESULT, or 0 where there is no slot.
            return HasDialogSlots(hDlg) ? GetWindowLongW(hDlg, DWL_MSGRESULT) : 0;
        }
    }
    return DefaultProcessing(hDlg, Msg, wParam, lParam);
}
