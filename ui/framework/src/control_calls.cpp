// Small services on a dialog's controls: hyperlink statics, showing,
// hiding, enabling and a value kept with the control.
#include "dialog_fonts.h"
#include "nrvnapp.h"
#include "page_record.h"

namespace {

// Looks up a control of a dialog by its id and applies one small change to it. The show, hide,
// enable and disable calls share OnItem, which turns a missing control into 0. Hyperlinks build on
// the dialog's underline font and its text colours, and title icons are only stored in the
// dialog's record here.
constexpr COLORREF kLinkBlue = 0xFF0000;  // blue 255 in the platform's blue-green-red order

// The result tells whether the control exists, not what the action returned; ShowWindow, for one,
// reports the earlier visibility.
template <typename Action>
int OnItem(HWND dialog, int id, Action action) {
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) return 0;
    action(control);
    return 1;
}

}  // namespace

int Nrvn_MakeHyperlink(HWND hDlg, int id) {
    HWND control = GetDlgItem(hDlg, id);
    WCHAR class_name[256];
    if (control == nullptr || GetClassNameW(control, class_name, 256) == 0 || wcscmp(class_name, u"static") != 0) {
        return 0;
    }
    nrvn::ApplyUnderlineFont(hDlg, control);
    // A static control sends its parent click notifications only with SS_NOTIFY, so without it the
    // link could not react to a tap.
    if ((GetWindowLongW(control, GWL_STYLE) & SS_NOTIFY) != 0) return Nrvn_SetTextColor(hDlg, id, kLinkBlue);
    WCHAR text[256];
    wsprintfW(text,
              u"Unable to make static control %d a hyperlink. You must set the NOTIFY style for this control in the "
              u"resource editor.",
              id);
    MessageBoxW(hDlg, text, u"Hyperlink", MB_OK | MB_ICONWARNING);
    return 0;
}

int Nrvn_ShowItem(HWND hDlg, int id) {
    return OnItem(hDlg, id, [](HWND control) { ShowWindow(control, SW_SHOW); });
}

int Nrvn_HideItem(HWND hDlg, int id) {
    return OnItem(hDlg, id, [](HWND control) { ShowWindow(control, SW_HIDE); });
}

int Nrvn_EnableItem(HWND hDlg, int id) {
    return OnItem(hDlg, id, [](HWND control) { EnableWindow(control, TRUE); });
}

int Nrvn_DisableItem(HWND hDlg, int id) {
    return OnItem(hDlg, id, [](HWND control) { EnableWindow(control, FALSE); });
}

int Nrvn_SetItemData(HWND hDlg, int id, DWORD dwData) {
    // This is the control's own user data, separate from the dialog's, which holds the page
    // record. An earlier value is overwritten.
    SetWindowLongW(GetDlgItem(hDlg, id), GWL_USERDATA, static_cast<LONG_PTR>(dwData));
    return 1;
}

int Nrvn_SetTitleIcons(HWND hDlg, DWORD idIcon, DWORD idIconHiRes) {
    NrvnPageRecord* record = nrvn::RecordOf(hDlg);
    if (record != nullptr) {
        record->idTitleIcon = idIcon;
        record->idTitleIconHiRes = idIconHiRes;
    }
    return 1;
}
