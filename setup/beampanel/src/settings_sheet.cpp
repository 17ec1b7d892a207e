/*
 * Shows the one-page settings sheet and carries out the choice made on it. The page's procedure
 * stores each click in the shared AppletState, since the buttons are gone by the time ApplyChoice
 * compares the choice with the state found. The caller must have set fCurrentOn and fChosenOn
 * first: the page takes its display from the one, and an untouched sheet leaves the other as it
 * was.
 */
#include "settings_sheet.h"

#include <irda_switch.h>
#include <nrvnapp.h>

#include "applet_state.h"
#include "beampanel_ids.h"

namespace {

void ShowState(HWND hDlg) {
    AppletState& applet = Applet();
    SetDlgItemTextW(hDlg, IDC_STATE, AppletStr(applet.fCurrentOn ? IDS_STATE_ENABLED : IDS_STATE_DISABLED));
    CheckRadioButton(hDlg, IDC_ENABLE, IDC_DISABLE, applet.fCurrentOn ? IDC_ENABLE : IDC_DISABLE);
    // The page's own note counts two freed ports.
    if (CountIrdaDriverKeys() == 1) SetDlgItemTextW(hDlg, IDC_NOTE, AppletStr(IDS_ONE_PORT_NOTE));
    Nrvn_SetHeaderBitmap(hDlg, IDC_HEADER, IDB_HEADER, IDB_HEADER_MASK);
}

BOOL CALLBACK IrdaPageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        case WM_INITDIALOG:
            ShowState(hDlg);
            return TRUE;
        case WM_COMMAND:
            // Either button leads to the same reading of IDC_ENABLE, so the pair yields one value.
            if (LOWORD(wParam) == IDC_ENABLE || LOWORD(wParam) == IDC_DISABLE)
                Applet().fChosenOn = IsDlgButtonChecked(hDlg, IDC_ENABLE) == BST_CHECKED;
            return FALSE;
        default:
            return FALSE;
    }
}

void ApplyChoice(HWND hwndOwner) {
    AppletState& applet = Applet();
    // Switching off and on again ends here: neither switch function runs and no reset is asked
    // for.
    if (applet.fChosenOn == applet.fCurrentOn) return;
    if (applet.fChosenOn)
        EnableIrda();
    else
        DisableIrda();
    MessageBoxW(hwndOwner, AppletStr(IDS_RESET_NOTICE), AppletStr(IDS_APPLET_NAME),
                MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST);
}

}  // namespace

void ShowSettingsSheet(HWND hwndOwner) {
    AppletState& applet = Applet();
    PROPSHEETPAGEW page = {};
    page.dwSize = sizeof(page);
    page.hInstance = applet.hResInstance;
    page.pszTemplate = TEXT("IDD_IRDA");
    page.pfnDlgProc = IrdaPageProc;
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof(header);
    header.hwndParent = hwndOwner;
    header.hInstance = applet.hResInstance;
    header.pszCaption = AppletStr(IDS_SHEET_CAPTION);
    header.nPages = 1;
    // A failed sheet returns before ApplyChoice, so the ports stay as they were.
    if (Nrvn_PropertySheet(&header, &page) == -1) {
        MessageBoxW(hwndOwner, TEXT("Nrvn_PropertySheet() failed."), TEXT("Status"),
                    MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
        return;
    }
    // OK and Cancel alike: the choice on show is the one the user leaves.
    ApplyChoice(hwndOwner);
}
