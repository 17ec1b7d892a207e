// The modal transfer dialog: runs the push or the exchange, shows its
// animation, and ends with the program's exit code.
#include "animation.h"
#include "lobcast.h"
#include "obapp.h"

namespace {

LcAnimation g_animation;

void StartFlow(HWND dialog) {
    if (g_lc.pushMode) {
        SetDlgItemTextW(dialog, IDC_LC_ACTION, LcString(IDS_LC_SENDING));
        SetWindowTextW(dialog, LcString(IDS_LC_SEND_CAPTION));
        LcStartPush(g_lc.objectName, g_lc.objectFolder, &g_lc.target);
    } else {
        SetDlgItemTextW(dialog, IDC_LC_ACTION, LcString(IDS_LC_EXCHANGING));
        SetWindowTextW(dialog, LcString(IDS_LC_EXCHANGE_CAPTION));
        LcStartExchange(g_lc.objectName, g_lc.objectFolder, &g_lc.target);
    }
}

BOOL CALLBACK LcTransferDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            g_lc.exitCode = LC_EXIT_DONE;
            g_lc.transferDialog = dialog;
            StartFlow(dialog);
            if (g_lc.transferDialog == dialog &&
                !g_animation.Start(g_lc.instance, g_lc.pushMode ? u"IDI_FX" : u"IDI_CARD",
                                   GetDlgItem(dialog, IDC_LC_ANIMATION)))
                MessageBeep(MB_ICONHAND);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_LC_CANCEL || LOWORD(wParam) == IDCANCEL) {
                OBAPP_ClientAbort();
                g_lc.exitCode = LC_EXIT_CANCELLED;
            }
            return TRUE;
        case WM_TRANSFER_TP_DISCONNECT:
            if (g_lc.connected) {
                OBAPP_TpDisconnect();
                g_lc.exitCode = LC_EXIT_DISCONNECTED;
            } else {
                PostMessageW(dialog, WM_CLOSE, 0, 0);
            }
            return TRUE;
        case WM_CLOSE:
            g_animation.Stop();
            EndDialog(dialog, static_cast<INT_PTR>(g_lc.exitCode));
            return TRUE;
        case WM_DESTROY:
            g_animation.Stop();
            g_lc.transferDialog = nullptr;
            LcCloseMain();
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

INT_PTR LcRunTransferDialog() {
    const INT_PTR end =
        DialogBoxParamW(g_lc.instance, MAKEINTRESOURCEW(IDD_LOBCAST_TRANSFER), g_lc.mainDialog, LcTransferDlgProc, 0);
    return end >= 0 ? end : static_cast<INT_PTR>(g_lc.exitCode);
}
