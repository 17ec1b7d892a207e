// Text and background colours of a dialog's controls, and its page colour.
#include "nrvnapp.h"
#include "page_record.h"

namespace {

int SetColors(HWND dialog, int id, COLORREF text, const COLORREF* back) {
    NrvnPageRecord* record = nrvn::RecordOf(dialog);
    HWND control = GetDlgItem(dialog, id);
    if (record == nullptr || control == nullptr) return 0;
    if (record->hwndColorList == nullptr) record->hwndColorList = CreateColorList();
    if (record->hwndColorList == nullptr) return 0;
    int index = FindColorListItem(record->hwndColorList, control, nullptr);
    if (index >= 0) DeleteColorListItem(record->hwndColorList, index);
    // The page colour of this moment: a later page colour leaves the entry alone.
    AddColorListItem(record->hwndColorList, control, text, back != nullptr ? *back : record->crBackground);
    InvalidateRect(control, nullptr, TRUE);
    UpdateWindow(control);
    return 1;
}

}  // namespace

int Nrvn_SetTextColor(HWND hDlg, int id, COLORREF crText) { return SetColors(hDlg, id, crText, nullptr); }

int Nrvn_SetTextAndBkColor(HWND hDlg, int id, COLORREF crText, COLORREF crBack) {
    return SetColors(hDlg, id, crText, &crBack);
}

int Nrvn_SetPageColor(HWND hDlg, COLORREF crBack) {
    NrvnPageRecord* record = nrvn::RecordOf(hDlg);
    if (record == nullptr) return 0;
    if (record->hbrBackground != nullptr) DeleteObject(record->hbrBackground);
    record->crBackground = crBack;
    record->hbrBackground = CreateSolidBrush(crBack);
    return 1;
}
