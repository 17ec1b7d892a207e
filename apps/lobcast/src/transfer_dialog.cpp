// The modal transfer dialog: runs the push or the exchange, shows its
// animation, and ends with the program's exit code.
#include "transfer_dialog.h"

#include "animation.h"
#include "flows.h"
#include "lobcast_main.h"
#include "obapp.h"
#include "private_messages.h"
#include "program_state.h"
#include "resource.h"

namespace {

// One animation serves each run of the dialog, so it has to be stopped before the next.
LcAnimation g_animation;

void StartFlow(HWND dialog) {
    ProgramState& app = App();
    if (app.pushMode) {
        SetDlgItemTextW(dialog, IDC_LC_ACTION, LcString(IDS_LC_SENDING));
        SetWindowTextW(dialog, LcString(IDS_LC_SEND_CAPTION));
        LcStartPush(app.objectName, app.objectFolder, &app.target);
    } else {
        SetDlgItemTextW(dialog, IDC_LC_ACTION, LcString(IDS_LC_EXCHANGING));
        SetWindowTextW(dialog, LcString(IDS_LC_EXCHANGE_CAPTION));
        LcStartExchange(app.objectName, app.objectFolder, &app.target);
    }
}

BOOL CALLBACK LcTransferDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    ProgramState& app = App();
    switch (message) {
        case WM_INITDIALOG:
            // Set before StartFlow, so that a code stored while the flow starts is not
            // overwritten.
            app.exitCode = kExitDone;
            app.transferDialog = dialog;
            StartFlow(dialog);
            // If WM_DESTROY was already handled inside StartFlow, transferDialog is null and the
            // animation must not start on a dead window. A failed start only beeps; the transfer
            // goes on.
            if (app.transferDialog == dialog && !g_animation.Start(app.instance, app.pushMode ? u"IDI_FX" : u"IDI_CARD",
                                                                   GetDlgItem(dialog, IDC_LC_ANIMATION)))
                MessageBeep(MB_ICONHAND);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_LC_CANCEL || LOWORD(wParam) == IDCANCEL) {
                OBAPP_ClientAbort();
                // The dialog stays open here; the code becomes its result when WM_CLOSE ends it.
                app.exitCode = kExitCancelled;
            }
            return TRUE;
        case WM_TRANSFER_TP_DISCONNECT:
            if (app.connected) {
                OBAPP_TpDisconnect();
                app.exitCode = kExitDisconnected;
            } else {
                // Without a connection there is no transport to drop, so the dialog closes with
                // the code it already has.
                PostMessageW(dialog, WM_CLOSE, 0, 0);
            }
            return TRUE;
        case WM_CLOSE:
            g_animation.Stop();
            EndDialog(dialog, static_cast<INT_PTR>(app.exitCode));
            return TRUE;
        case WM_DESTROY:
            // Repeated for an end that skips WM_CLOSE, such as the main dialog calling EndDialog
            // itself.
            g_animation.Stop();
            // Must be null before the main dialog handles its WM_CLOSE: while it is set, that
            // handler ends the transfer dialog instead of destroying the main one.
            app.transferDialog = nullptr;
            LcCloseMain();
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

INT_PTR LcRunTransferDialog() {
    const INT_PTR end =
        DialogBoxParamW(App().instance, MAKEINTRESOURCEW(IDD_LOBCAST_TRANSFER), App().mainDialog, LcTransferDlgProc, 0);
    return end >= 0 ? end : static_cast<INT_PTR>(App().exitCode);
}
