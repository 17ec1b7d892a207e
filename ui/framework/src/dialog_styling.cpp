#include "dialog_styling.h"

#include "app_state.h"
#include "dialog_fonts.h"
#include "page_record.h"

namespace nrvn {
namespace {

// Button styles that keep the normal font: bits 0 and 3 (auto radio
// buttons, owner drawing) or bits 0 and 1 (auto check boxes, group boxes).
constexpr LONG kRadioOrOwnerDraw = 0x9;
constexpr LONG kCheckOrGroup = 0x3;

bool IsClass(HWND window, const WCHAR* name) {
    WCHAR found[32];
    return GetClassNameW(window, found, 32) > 0 && wcscmp(found, name) == 0;
}

bool KeepsNormalFont(LONG style) {
    return (style & kRadioOrOwnerDraw) == kRadioOrOwnerDraw || (style & kCheckOrGroup) == kCheckOrGroup;
}

// The control's rectangle in the dialog's client coordinates.
RECT RectInDialog(HWND dialog, HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

}  // namespace

void StyleDialogControls(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        LONG style = static_cast<LONG>(GetWindowLongW(child, GWL_STYLE));
        if (IsClass(child, u"Button")) {
            if (!KeepsNormalFont(style)) ApplyBoldFont(dialog, child);
        } else if (IsClass(child, u"static") && (style & WS_TABSTOP) != 0) {
            // In templates the tab-stop bit on a static marks it bold.
            ApplyBoldFont(dialog, child);
            SetWindowLongW(child, GWL_STYLE, style & ~WS_TABSTOP);
        }
    }
}

void BoldDialogButtons(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        LONG style = static_cast<LONG>(GetWindowLongW(child, GWL_STYLE));
        if (IsClass(child, u"Button") && !KeepsNormalFont(style)) ApplyBoldFont(dialog, child);
    }
}

void DrawHeaderBitmap(HWND dialog, const NrvnPageRecord* record) {
    if (record == nullptr || record->idHeaderPlaceholder == 0) return;
    HDC dc = GetDC(dialog);
    if (dc == nullptr) return;
    COLORREF old_back = SetBkColor(dc, RGB(255, 255, 255));
    COLORREF old_text = SetTextColor(dc, RGB(0, 0, 0));
    HINSTANCE resources = ResourceInstance();
    HBITMAP bitmap = LoadBitmapW(resources, MAKEINTRESOURCEW(record->idHeaderBitmap));
    HBITMAP mask = LoadBitmapW(resources, MAKEINTRESOURCEW(record->idHeaderMask));
    RECT place = RectInDialog(dialog, GetDlgItem(dialog, static_cast<int>(record->idHeaderPlaceholder)));
    HDC source = CreateCompatibleDC(dc);
    if (bitmap != nullptr && mask != nullptr && source != nullptr) {
        // Invert, cut the mask's black, invert again: transparent where the mask is white.
        int width = place.right - place.left;
        int height = place.bottom - place.top;
        // A picture made for fewer dots per inch than the screen's grows with
        // the placeholder, as the dialog's units do (doubled at 192 for 96).
        int source_width = width;
        int source_height = height;
        int bitmap_dpi_x = 0;
        int bitmap_dpi_y = 0;
        if (GetBitmapResourceDpi(resources, MAKEINTRESOURCEW(record->idHeaderBitmap), &bitmap_dpi_x, &bitmap_dpi_y) &&
            GetLogPixelsX() > bitmap_dpi_x && GetLogPixelsY() > 0) {
            source_width = width * bitmap_dpi_x / GetLogPixelsX();
            source_height = height * bitmap_dpi_y / GetLogPixelsY();
        }
        auto copy = [&](DWORD rop) {
            StretchBlt(dc, place.left, place.top, width, height, source, 0, 0, source_width, source_height, rop);
        };
        HGDIOBJ old = SelectObject(source, bitmap);
        copy(SRCINVERT);
        SelectObject(source, mask);
        copy(SRCAND);
        SelectObject(source, bitmap);
        copy(SRCINVERT);
        SelectObject(source, old);
    }
    if (source != nullptr) DeleteDC(source);
    SetBkColor(dc, old_back);
    SetTextColor(dc, old_text);
    ReleaseDC(dialog, dc);
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (mask != nullptr) DeleteObject(mask);
}

}  // namespace nrvn

int Nrvn_SetHeaderBitmap(HWND hDlg, int idPlaceholder, int idBitmap, int idMask) {
    NrvnPageRecord* record = nrvn::RecordOf(hDlg);
    if (record == nullptr) return 0;
    record->idHeaderPlaceholder = static_cast<DWORD>(idPlaceholder);
    record->idHeaderBitmap = static_cast<DWORD>(idBitmap);
    record->idHeaderMask = static_cast<DWORD>(idMask);
    ShowWindow(GetDlgItem(hDlg, idPlaceholder), SW_HIDE);
    return 1;
}
