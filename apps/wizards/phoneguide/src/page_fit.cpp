#include "page_fit.h"

#include <algorithm>

#include "phoneguide_ids.h"

namespace phoneguide {
namespace {

constexpr int kMargin = 4;        // dialog units at the page's right edge and foot
constexpr int kTitleHeight = 26;  // dialog units: two lines of the title
// The texts and boxes that run across the page, to its right edge.
constexpr int kAcross[] = {IDC_TITLE,    IDC_INTRO,          IDC_MODEL_LABEL, IDC_MODELS,
                           IDC_CONTINUE, IDC_RESULT_HEADING, IDC_RESULT_TEXT, IDC_BODY};

// Shown on its page, whether or not the page itself shows yet.
bool Shown(HWND control) { return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

RECT RectIn(HWND page, HWND control) {
    RECT rect = {};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void Place(HWND control, const RECT& rect) {
    MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

// Moves the page's visible controls that start at or below `y` by `dy`.
void Shift(HWND page, int y, int dy) {
    if (dy == 0) return;
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!Shown(child)) continue;
        RECT rect = RectIn(page, child);
        if (rect.top < y) continue;
        OffsetRect(&rect, 0, dy);
        Place(child, rect);
    }
}

void Widen(HWND page, int right) {
    for (int id : kAcross) {
        HWND control = GetDlgItem(page, id);
        if (control == nullptr) continue;
        RECT rect = RectIn(page, control);
        rect.right = std::max<LONG>(rect.left + 1, right);
        Place(control, rect);
    }
}

// The control `height` tall; what lies below it follows.
void SetHeight(HWND page, HWND control, LONG height) {
    RECT rect = RectIn(page, control);
    const int dy = static_cast<int>(height - (rect.bottom - rect.top));
    if (dy == 0) return;
    const LONG below = rect.bottom;
    rect.bottom += dy;
    Place(control, rect);
    Shift(page, below, dy);
}

// A text as tall as it needs at its width and `space` below it, never
// shorter than `least`; what lies below it follows.
void FitToText(HWND page, int id, LONG space, LONG least) {
    HWND text = GetDlgItem(page, id);
    if (text == nullptr || !Shown(text)) return;
    WCHAR words[512] = {};
    GetWindowTextW(text, words, 512);
    RECT rect = RectIn(page, text);
    RECT need = {0, 0, rect.right - rect.left, 0};
    HDC dc = GetDC(text);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
    DrawTextW(dc, words, -1, &need, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old);
    ReleaseDC(text, dc);
    SetHeight(page, text, std::max(need.bottom + space, least));
}

// The lowest bottom of the visible controls that start at or below `y`.
LONG ContentBottom(HWND page, LONG y) {
    LONG bottom = y;
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!Shown(child)) continue;
        RECT rect = RectIn(page, child);
        if (rect.top >= y) bottom = std::max(bottom, rect.bottom);
    }
    return bottom;
}

// A page too short for the picture and the texts under it gives the
// picture up: the texts take its place rather than being cut at the foot.
void DropPictureWhereShort(HWND page, LONG foot, bool* dropped) {
    HWND picture = GetDlgItem(page, IDC_PAGE_PICTURE);
    if (picture == nullptr || *dropped || !Shown(picture)) return;
    const RECT rect = RectIn(page, picture);
    if (ContentBottom(page, rect.bottom) <= foot) return;
    LONG next = foot;  // the top of the first control under the picture
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (child == picture || !Shown(child)) continue;
        const RECT under = RectIn(page, child);
        if (under.top >= rect.bottom) next = std::min(next, under.top);
    }
    ShowWindow(picture, SW_HIDE);
    *dropped = true;
    Shift(page, rect.bottom, static_cast<int>(rect.top - next));
}

}  // namespace

void WidenPageTexts(HWND page) {
    RECT client = {};
    GetClientRect(page, &client);
    RECT margin = {kMargin, 0, 0, 0};
    MapDialogRect(page, &margin);
    if (client.right > margin.left) Widen(page, client.right - margin.left);
    // The title's box as the template has it, for its font to be chosen in.
    RECT title = {0, 0, 0, kTitleHeight};
    MapDialogRect(page, &title);
    if (HWND text = GetDlgItem(page, IDC_TITLE)) SetHeight(page, text, title.bottom);
}

void FitPageColumn(HWND page, bool* pictureDropped) {
    RECT client = {};
    GetClientRect(page, &client);
    if (client.right <= 0 || client.bottom <= 0) return;
    RECT margin = {0, kMargin, 0, 0};
    MapDialogRect(page, &margin);
    HWND icon = GetDlgItem(page, IDC_PAGE_ICON);
    const RECT beside = icon != nullptr ? RectIn(page, icon) : RECT{};
    // The title keeps the icon's height, and a margin under its lines.
    FitToText(page, IDC_TITLE, margin.top, beside.bottom - beside.top);
    FitToText(page, IDC_INTRO, 0, 0);
    DropPictureWhereShort(page, client.bottom - margin.top, pictureDropped);
}

}  // namespace phoneguide
