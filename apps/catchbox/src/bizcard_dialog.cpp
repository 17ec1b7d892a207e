// The business card dialog: the user picks the contact that is the owner's
// card.
#include "catchbox.h"

BOOL CALLBACK BizCardDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 2);
            return TRUE;
        case WM_CLOSE:
            EndDialog(dialog, 8);
            return TRUE;
        default:
            return FALSE;
    }
}
