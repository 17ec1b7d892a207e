// Bold and underlined fonts of 8 points: one of each per dialog, made from
// the first control that asks and shared by the others, deleted with the
// dialog's record.
#include "dialog_fonts.h"

#include "page_record.h"

namespace nrvn {
namespace {

constexpr int kPoints = 8;

// -(dots per inch x 8 / 72 + 0.5), truncated: the em height of 8 points.
LONG EightPointHeight() { return -static_cast<LONG>((GetLogPixelsY() * kPoints * 2 + 72) / 144); }

HFONT MakeFontFrom(HWND control, LONG weight, bool underline) {
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (font == nullptr) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    LOGFONTW look{};
    if (GetObjectW(font, sizeof(look), &look) != sizeof(look)) return nullptr;
    look.lfWeight = weight;
    look.lfUnderline = underline ? TRUE : FALSE;
    look.lfHeight = EightPointHeight();
    return CreateFontIndirectW(&look);
}

bool ApplyFont(HWND dialog, HWND control, HFONT NrvnPageRecord::*slot, LONG weight, bool underline) {
    NrvnPageRecord* record = RecordOf(dialog);
    if (record == nullptr || control == nullptr) return false;
    if (record->*slot == nullptr) record->*slot = MakeFontFrom(control, weight, underline);
    if (record->*slot == nullptr) return false;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(record->*slot), FALSE);
    return true;
}

}  // namespace

bool ApplyBoldFont(HWND dialog, HWND control) {
    return ApplyFont(dialog, control, &NrvnPageRecord::hBoldFont, FW_BOLD, false);
}

bool ApplyUnderlineFont(HWND dialog, HWND control) {
    return ApplyFont(dialog, control, &NrvnPageRecord::hUnderlineFont, FW_NORMAL, true);
}

}  // namespace nrvn

int Nrvn_SetBoldFont(HWND hDlg, int id) { return nrvn::ApplyBoldFont(hDlg, GetDlgItem(hDlg, id)) ? 1 : 0; }

int Nrvn_SetUnderlineFont(HWND hDlg, int id) { return nrvn::ApplyUnderlineFont(hDlg, GetDlgItem(hDlg, id)) ? 1 : 0; }

int Nrvn_SetControlFont(HWND hDlg, int id, HFONT hFont) {
    HWND control = GetDlgItem(hDlg, id);
    if (hFont == nullptr || control == nullptr) return 0;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
    return 1;
}
