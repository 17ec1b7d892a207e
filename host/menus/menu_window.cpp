#include "menus/menu_window.h"

#include <algorithm>
#include <string>
#include <vector>

namespace host::menus {
namespace {

using Items = std::vector<MenuSnapshotItem>;

const WCHAR kMenuClass[] = u"HandheldMenuWindow";

// The menu as it shows now: the items of the level open, one row each,
// with the levels it was opened through (a pop-up menu opens in its
// parent's place; Left or Escape goes back).
struct OpenMenu {
    const Items* items = nullptr;
    int highlight = -1;  // the row the keys move over, or none
    struct Level {
        const Items* items;
        int highlight;
    };
    std::vector<Level> parents;
    PopupMenuRequest::BarStep* bar_step = nullptr;  // set for a bar's menu
    POINT at{};
    int row_height = 0;
    int separator_height = 0;
    bool done = false;
    UINT chosen = 0;
};

bool IsSeparator(const MenuItem& item) { return (item.type & MFT_SEPARATOR) != 0; }
bool IsEnabled(const MenuItem& item) { return !(item.state & (MF_GRAYED | MF_DISABLED)); }
bool CanHighlight(const MenuItem& item) { return !IsSeparator(item) && IsEnabled(item); }

// The next row the highlight can rest on, by `by` (1 or -1) from `from`,
// round the ends; `from` itself when there is no other, -1 when none.
int NextRow(const Items& items, int from, int by) {
    const int count = static_cast<int>(items.size());
    int i = from;
    for (int tries = 0; tries < count; ++tries) {
        i = i < 0 ? (by > 0 ? 0 : count - 1) : (i + by + count) % count;
        if (CanHighlight(items[static_cast<size_t>(i)].item)) return i;
    }
    return -1;
}

// The character after the item's single '&' (a doubled "&&" is a plain
// '&'), lowered, or 0 when the item has none.
char16_t Mnemonic(const MenuItem& item) {
    const std::u16string& t = item.text;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] != u'&') continue;
        if (t[i + 1] != u'&') return towlower(t[i + 1]);
        ++i;
    }
    return 0;
}

int RowHeight(const OpenMenu& menu, size_t i) {
    return IsSeparator((*menu.items)[i].item) ? menu.separator_height : menu.row_height;
}

// The item under a client point, or -1.
int ItemAt(const OpenMenu& menu, POINT p, int width) {
    if (p.x < 0 || p.x >= width) return -1;
    int top = 0;
    for (size_t i = 0; i < menu.items->size(); ++i) {
        int bottom = top + RowHeight(menu, i);
        if (p.y >= top && p.y < bottom) return static_cast<int>(i);
        top = bottom;
    }
    return -1;
}

// What a row shows: a check mark, the text, and a mark for a pop-up menu.
std::u16string RowText(const MenuItem& item, bool has_children) {
    std::u16string text = (item.state & MF_CHECKED) ? u"\u2713 " : u"   ";
    text += item.text;
    if (has_children) text += u"  \u25B8";
    return text;
}

void Paint(HWND hwnd, const OpenMenu& menu) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    int top = 0;
    for (size_t i = 0; i < menu.items->size(); ++i) {
        const auto& entry = (*menu.items)[i];
        RECT row{client.left, top, client.right, top + RowHeight(menu, i)};
        top = row.bottom;
        if (IsSeparator(entry.item)) {
            RECT line{row.left + 2, (row.top + row.bottom) / 2, row.right - 2, (row.top + row.bottom) / 2 + 1};
            FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
            continue;
        }
        const bool lit = static_cast<int>(i) == menu.highlight;
        if (lit) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(lit                     ? COLOR_HIGHLIGHTTEXT
                                     : IsEnabled(entry.item) ? COLOR_MENUTEXT
                                                             : COLOR_GRAYTEXT));
        std::u16string text = RowText(entry.item, entry.item.submenu != nullptr);
        row.left += menu.row_height / 4;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &row, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, old_font);
    EndPaint(hwnd, &ps);
}

// The size the open level needs, in pixels of the client area.
SIZE Measure(HWND hwnd, const OpenMenu& menu) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE size{0, 0};
    for (size_t i = 0; i < menu.items->size(); ++i) {
        const auto& entry = (*menu.items)[i];
        size.cy += RowHeight(menu, i);
        if (IsSeparator(entry.item)) continue;
        std::u16string text = RowText(entry.item, entry.item.submenu != nullptr);
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        size.cx = std::max<LONG>(size.cx, extent.cx + menu.row_height / 2);
    }
    SelectObject(dc, old_font);
    ReleaseDC(hwnd, dc);
    return size;
}

// Places the window for the open level: at `at` as the flags align it,
// kept on the screen.
void Place(HWND hwnd, const OpenMenu& menu, POINT at, UINT flags) {
    SIZE client = Measure(hwnd, menu);
    RECT frame{0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    int x = at.x;
    int y = at.y;
    if (flags & TPM_RIGHTALIGN) x -= width;
    if (flags & TPM_CENTERALIGN) x -= width / 2;
    if (flags & TPM_BOTTOMALIGN) y -= height;
    if (flags & TPM_VCENTERALIGN) y -= height / 2;
    x = std::clamp(x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - width));
    y = std::clamp(y, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - height));
    SetWindowPos(hwnd, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Finish(OpenMenu* menu, UINT chosen) {
    menu->done = true;
    menu->chosen = chosen;
}

// Opens the pop-up menu of row `index` in the level's place, or chooses
// the row's command; a separator or grayed row does nothing.
void Activate(HWND hwnd, OpenMenu* menu, int index, bool highlight_first) {
    const auto& entry = (*menu->items)[static_cast<size_t>(index)];
    if (!CanHighlight(entry.item)) return;
    if (entry.item.submenu == nullptr) {
        Finish(menu, entry.item.id);
        return;
    }
    menu->parents.push_back({menu->items, index});
    menu->items = &entry.children;
    menu->highlight = highlight_first ? NextRow(*menu->items, -1, 1) : -1;
    RECT r{};
    GetWindowRect(hwnd, &r);
    Place(hwnd, *menu, POINT{r.left, r.top}, TPM_LEFTALIGN | TPM_TOPALIGN);
}

// Closes the level open and shows its parent, with the row that opened it
// lit; at the top level the menu is dismissed.
void Back(HWND hwnd, OpenMenu* menu) {
    if (menu->parents.empty()) {
        Finish(menu, 0);
        return;
    }
    menu->items = menu->parents.back().items;
    menu->highlight = menu->parents.back().highlight;
    menu->parents.pop_back();
    Place(hwnd, *menu, menu->at, TPM_LEFTALIGN | TPM_TOPALIGN);
}

// At a bar's menu's top level, Left and Right leave for the neighbour.
bool StepAlongBar(OpenMenu* menu, PopupMenuRequest::BarStep step) {
    if (menu->bar_step == nullptr || !menu->parents.empty()) return false;
    *menu->bar_step = step;
    Finish(menu, 0);
    return true;
}

// The keys of a menu: Up and Down move over the rows that can be chosen,
// Right and Enter open a pop-up menu, Enter chooses, Left and Escape go
// back a level.
void OnKey(HWND hwnd, OpenMenu* menu, WPARAM vk) {
    using Step = PopupMenuRequest::BarStep;
    const int lit = menu->highlight;
    const bool opens = lit >= 0 && (*menu->items)[static_cast<size_t>(lit)].item.submenu != nullptr;
    switch (vk) {
        case VK_UP:
        case VK_DOWN:
            menu->highlight = NextRow(*menu->items, lit, vk == VK_DOWN ? 1 : -1);
            InvalidateRect(hwnd, nullptr, TRUE);
            return;
        case VK_RIGHT:
            if (opens) {
                Activate(hwnd, menu, lit, true);
            } else {
                StepAlongBar(menu, Step::kNext);
            }
            return;
        case VK_LEFT:
            if (!StepAlongBar(menu, Step::kPrevious) && !menu->parents.empty()) Back(hwnd, menu);
            return;
        case VK_RETURN:
            if (lit >= 0) Activate(hwnd, menu, lit, true);
            return;
        case VK_ESCAPE:
            Back(hwnd, menu);
            return;
        default:
            return;
    }
}

// A typed character chooses the first row it is the mnemonic of.
void OnChar(HWND hwnd, OpenMenu* menu, WPARAM ch) {
    const char16_t typed = towlower(static_cast<char16_t>(ch));
    for (size_t i = 0; i < menu->items->size(); ++i) {
        const auto& item = (*menu->items)[i].item;
        if (CanHighlight(item) && Mnemonic(item) == typed) {
            Activate(hwnd, menu, static_cast<int>(i), true);
            return;
        }
    }
}

LRESULT CALLBACK MenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* menu = reinterpret_cast<OpenMenu*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (menu == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_PAINT:
            Paint(hwnd, *menu);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP: {
            RECT client{};
            GetClientRect(hwnd, &client);
            POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            int index = ItemAt(*menu, p, client.right);
            if (index < 0) {
                // A tap off the menu dismisses it. A release off it does not:
                // a menu bar opens its menu on the press, so the release of
                // that same tap lands on the bar, and the menu must stay.
                if (msg == WM_LBUTTONDOWN) Finish(menu, 0);
            } else if (msg == WM_LBUTTONUP) {
                Activate(hwnd, menu, index, false);
            }
            return 0;
        }
        case WM_KEYDOWN:
            OnKey(hwnd, menu, wParam);
            return 0;
        case WM_CHAR:
            OnChar(hwnd, menu, wParam);
            return 0;
        case WM_CAPTURECHANGED:
        case WM_DESTROY:
            Finish(menu, menu->chosen);
            return 0;
        default:
            return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace
}  // namespace host::menus

namespace host {

UINT ShowMenuWindow(const PopupMenuRequest& request, const MenuWindowShown& shown) {
    using namespace menus;
    if (request.items.empty()) return 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = MenuProc;
    wc.lpszClassName = kMenuClass;
    RegisterClassW(&wc);  // once per program; a second registration fails harmlessly
    HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, kMenuClass, u"", WS_POPUP | WS_BORDER, request.at.x, request.at.y, 1, 1,
                                request.owner, nullptr, nullptr, nullptr);
    if (hwnd == nullptr) return 0;
    OpenMenu menu;
    menu.items = &request.items;
    menu.bar_step = request.bar_step;
    if (request.reached_by_keys) menu.highlight = NextRow(request.items, -1, 1);
    // Rows a finger can hit: the font's height and half again.
    HDC dc = GetDC(hwnd);
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old_font);
    ReleaseDC(hwnd, dc);
    menu.row_height = std::max<int>(8, metrics.tmHeight * 3 / 2);
    menu.separator_height = std::max(3, menu.row_height / 3);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&menu));
    Place(hwnd, menu, request.at, request.flags);
    RECT placed{};
    GetWindowRect(hwnd, &placed);
    menu.at = POINT{placed.left, placed.top};  // where a level gone back to shows
    HWND focus = GetFocus();
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    SetFocus(hwnd);
    SetCapture(hwnd);  // every tap reaches the menu, on it or off it
    if (shown) {
        UpdateWindow(hwnd);
        if (const std::optional<UINT> answer = shown(hwnd)) Finish(&menu, *answer);
    }
    MSG msg;
    while (!menu.done) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the program's own loop
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    const UINT chosen = menu.done ? menu.chosen : 0;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (GetCapture() == hwnd) ReleaseCapture();
    DestroyWindow(hwnd);
    if (focus != nullptr && IsWindow(focus)) SetFocus(focus);
    return chosen;
}

UINT ChooseFromMenuWindow(const PopupMenuRequest& request) { return ShowMenuWindow(request, nullptr); }

}  // namespace host
