// The ColorList: a hidden list box without a parent used as a small map.
// Each entry's text is a control's window handle written with "%d"; its
// item data is the control's colour pair, allocated per entry.
#include "nrvnapp.h"

static_assert(sizeof(NrvnColorPair) == 8, "an entry's colours are two COLORREFs");

namespace {

void HandleText(HWND control, WCHAR (&text)[16]) {
    wsprintfW(text, u"%d", static_cast<int>(reinterpret_cast<INT_PTR>(control)));
}

NrvnColorPair* EntryColors(HWND list, int index) {
    LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<NrvnColorPair*>(data);
}

}  // namespace

HWND CreateColorList(void) {
    return CreateWindowExW(0, u"listbox", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

int AddColorListItem(HWND hwndList, HWND hwndControl, COLORREF crText, COLORREF crBack) {
    WCHAR text[16];
    HandleText(hwndControl, text);
    auto index = static_cast<int>(SendMessageW(hwndList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    if (index < 0) return -1;
    auto* colors = static_cast<NrvnColorPair*>(LocalAlloc(LPTR, sizeof(NrvnColorPair)));
    if (colors == nullptr) {
        // An entry without colours would answer for its control with nothing.
        SendMessageW(hwndList, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
        return -1;
    }
    colors->crText = crText;
    colors->crBack = crBack;
    SendMessageW(hwndList, LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(colors));
    return index;
}

int FindColorListItem(HWND hwndList, HWND hwndControl, NrvnColorPair** ppColors) {
    if (ppColors != nullptr) *ppColors = nullptr;
    WCHAR text[16];
    HandleText(hwndControl, text);
    auto index = static_cast<int>(
        SendMessageW(hwndList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
    if (index < 0) return -1;
    if (ppColors != nullptr) *ppColors = EntryColors(hwndList, index);
    return index;
}

int DeleteColorListItem(HWND hwndList, int index) {
    NrvnColorPair* colors = EntryColors(hwndList, index);
    if (colors == nullptr) return -1;
    SendMessageW(hwndList, LB_SETITEMDATA, static_cast<WPARAM>(index), 0);
    LocalFree(colors);
    return static_cast<int>(SendMessageW(hwndList, LB_DELETESTRING, static_cast<WPARAM>(index), 0));
}

void DestroyColorList(HWND hwndList) {
    auto count = static_cast<int>(SendMessageW(hwndList, LB_GETCOUNT, 0, 0));
    for (int index = count - 1; index >= 0; --index) DeleteColorListItem(hwndList, index);
    SendMessageW(hwndList, LB_RESETCONTENT, 0, 0);
    DestroyWindow(hwndList);
}
