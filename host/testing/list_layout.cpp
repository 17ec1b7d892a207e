// What a person checks of the lists and full-screen windows at a screen
// profile: lists that scroll though their texts fit, lists left short where
// there is room, images smaller than the screen's scale, and a full-screen
// window that leaves the bottom of the work area uncovered.
#include <aygshell.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>

#include "host_testing/dialog_layout.h"
#include "host_testing/text.h"
#include "window_class.h"

namespace host_testing {
namespace {

constexpr int kTextMargins = 12;  // a column's texts' insets, both sides, at 96 dpi
constexpr int kFewestRows = 3;

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

int ScreenDpi() {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

int Scaled(int pixels) { return pixels * ScreenDpi() / 96; }

std::string Name(HWND control) { return "list " + std::to_string(GetDlgCtrlID(control)); }

// Each visible list view in `window`, its pages included.
void ForEachList(HWND window, const std::function<void(HWND)>& act) {
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        if (LowerClassName(child) == "syslistview32") {
            act(child);
        } else {
            ForEachList(child, act);
        }
    }
}

bool IsReport(HWND list) { return (StyleOf(list) & LVS_TYPEMASK) == LVS_REPORT; }

int TextWidth(HWND list, const std::u16string& text) {
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    return extent.cx;
}

std::u16string ItemText(HWND list, int item, int column) {
    WCHAR text[260] = {};
    LVITEMW request{};
    request.iSubItem = column;
    request.pszText = text;
    request.cchTextMax = 260;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&request));
    return text;
}

// How wide a report's columns must be to show every text whole: each
// column's widest text (its header's too) with its insets, and before the
// first column's labels what the rows put there (check box, image).
int WidthTheTextsNeed(HWND list) {
    const int items = ListView_GetItemCount(list);
    int lead = 0;
    RECT bounds{LVIR_BOUNDS}, label{LVIR_LABEL};
    if (items > 0 && ListView_GetItemRect(list, 0, &bounds, LVIR_BOUNDS) &&
        ListView_GetItemRect(list, 0, &label, LVIR_LABEL))
        lead = label.left - bounds.left;
    int total = 0;
    for (int c = 0;; ++c) {
        WCHAR title[128] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = title;
        column.cchTextMax = 128;
        if (!ListView_GetColumn(list, c, &column)) break;
        int widest = TextWidth(list, title);
        for (int i = 0; i < items; ++i)
            widest = std::max(widest, (c == 0 ? lead : 0) + TextWidth(list, ItemText(list, i, c)));
        total += widest + Scaled(kTextMargins);
    }
    return total;
}

// The room below `list` inside its parent: down to the first visible
// sibling under it that it overlaps across, else to the parent's bottom.
int RoomBelow(HWND list) {
    HWND parent = GetParent(list);
    RECT own{}, client{};
    GetWindowRect(list, &own);
    GetClientRect(parent, &client);
    MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&client), 2);
    LONG floor = client.bottom;
    for (HWND sibling = GetWindow(parent, GW_CHILD); sibling != nullptr; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        if (sibling == list || !IsWindowVisible(sibling)) continue;
        RECT r{};
        GetWindowRect(sibling, &r);
        if (r.top >= own.bottom && r.left < own.right && r.right > own.left) floor = std::min(floor, r.top);
    }
    return static_cast<int>(floor - own.bottom);
}

}  // namespace

std::vector<std::string> ScrollBarsWithoutNeed(HWND window) {
    std::vector<std::string> out;
    ForEachList(window, [&](HWND list) {
        if (!IsReport(list) || !(StyleOf(list) & WS_HSCROLL)) return;
        RECT client{};
        GetClientRect(list, &client);
        const int need = WidthTheTextsNeed(list);
        if (need <= client.right)
            out.push_back(Name(list) + ": a horizontal scroll bar, though its texts need " + std::to_string(need) +
                          " of its " + std::to_string(client.right) + " pixels");
    });
    return out;
}

std::vector<std::string> ListsLeftShort(HWND window) {
    std::vector<std::string> out;
    ForEachList(window, [&](HWND list) {
        if (!IsReport(list)) return;
        const int rows = ListView_GetCountPerPage(list);
        if (rows >= kFewestRows) return;
        const int row = Scaled(17);
        const int room = RoomBelow(list);
        if (room >= (kFewestRows - rows) * row)
            out.push_back(Name(list) + ": " + std::to_string(rows) + " rows shown, with " + std::to_string(room) +
                          " pixels free below it");
    });
    return out;
}

std::vector<std::string> ImagesBelowScale(HWND window) {
    std::vector<std::string> out;
    ForEachList(window, [&](HWND list) {
        const bool large = (StyleOf(list) & LVS_TYPEMASK) == LVS_ICON;
        HIMAGELIST images = ListView_GetImageList(list, large ? LVSIL_NORMAL : LVSIL_SMALL);
        if (images == nullptr) return;
        int cx = 0, cy = 0;
        ImageList_GetIconSize(images, &cx, &cy);
        const int want = Scaled(large ? 32 : 16);
        if (cx < want || cy < want)
            out.push_back(Name(list) + ": images of " + std::to_string(cx) + "x" + std::to_string(cy) +
                          " where the screen's scale wants " + std::to_string(want));
    });
    return out;
}

std::vector<std::string> WorkAreaUncovered(HWND window) {
    // A page or control lies on its top-level window: that one covers.
    while (window != nullptr && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) window = GetParent(window);
    RECT work{}, own{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) || !GetWindowRect(window, &own)) return {};
    const bool full_width = own.left <= work.left && own.right >= work.right;
    // The window's shell menu bar along the bottom covers the rest.
    RECT bar{};
    HWND menu_bar = SHFindMenuBar(window);
    if (menu_bar != nullptr && IsWindowVisible(menu_bar) && GetWindowRect(menu_bar, &bar) && bar.top <= own.bottom)
        own.bottom = std::max(own.bottom, bar.bottom);
    if (!full_width || own.bottom >= work.bottom) return {};
    return {"the bottom " + std::to_string(work.bottom - own.bottom) + " pixels of the work area lie uncovered"};
}

std::vector<std::string> ListFaults(HWND window) {
    std::vector<std::string> out = ScrollBarsWithoutNeed(window);
    for (auto check : {ListsLeftShort, ImagesBelowScale})
        for (std::string& line : check(window)) out.push_back(std::move(line));
    return out;
}

}  // namespace host_testing
