// The small common controls and the command bar in the platform's handheld
// look: progress bars filling with the highlight colour (in blocks unless
// PBS_SMOOTH), up-down arrow boxes, tabs with the chosen one joined to its
// page, and command bars (and the Pocket PC menu bar) with their menu names,
// button images from the bar's bitmaps and the caption buttons at the end.
#include <algorithm>

#include "commctrl/command_bar.h"
#include "commctrl/simple_controls.h"
#include "controls/control_paint.h"
#include "gdi/gdi_services.h"

namespace host::commctrl {
namespace {

using controls::FillColor;
using controls::FrameBox;
using controls::Scaled;

COLORREF Or(COLORREF chosen, int system) {
    return chosen == ProgressState::kDefaultColor ? GetSysColor(system) : chosen;
}

// A framed grey box with an arrow pointing the way given.
void ArrowBox(HDC dc, const RECT& r, bool vertical, bool forward, bool enabled) {
    RECT inside = r;
    FrameBox(dc, &inside, GetSysColor(enabled ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW));
    FillRect(dc, &inside, GetSysColorBrush(COLOR_BTNFACE));
    host::DrawArrowGlyph(dc, r, vertical, forward, enabled);
}

// The image `image` of the bar's bitmaps, centred in `r`.
void BarImage(HDC dc, const CommandBarState& state, int image, const RECT& r) {
    int first = 0;
    for (const BarBitmap& b : state.bitmaps) {
        if (image >= first + b.count) {
            first += b.count;
            continue;
        }
        // The platform's standard bitmaps are not kept: nothing to draw.
        if (b.instance == HINST_COMMCTRL) return;
        // Without an instance the id is the program's own bitmap.
        const bool loaded = b.instance != nullptr;
        auto bitmap = loaded
                          ? static_cast<HBITMAP>(LoadImageW(b.instance, MAKEINTRESOURCEW(b.id), IMAGE_BITMAP, 0, 0, 0))
                          : reinterpret_cast<HBITMAP>(b.id);
        if (bitmap == nullptr) return;
        const int width = Scaled(dc, b.width), height = Scaled(dc, b.height);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, bitmap);
        const int x = (r.left + r.right - width) / 2, y = (r.top + r.bottom - height) / 2;
        // Toolbar bitmaps are drawn on the button face: their grey is transparent.
        TransparentImage(dc, x, y, width, height, source, (image - first) * b.width, 0, b.width, b.height,
                         RGB(192, 192, 192));
        SelectObject(source, old);
        DeleteDC(source);
        if (loaded) DeleteObject(bitmap);
        return;
    }
}

void Adornments(HDC dc, const CommandBarState& state, const RECT& client) {
    static const struct {
        Adornment which;
        const char16_t* label;
    } kLabels[] = {{Adornment::kClose, u"\u00D7"}, {Adornment::kOk, u"ok"}, {Adornment::kHelp, u"?"}};
    for (const AdornmentBox& b : AdornmentBoxes(state, client)) {
        RECT box = b.box;
        InflateRect(&box, -Scaled(dc, 3), -Scaled(dc, 3));
        RECT inside = box;
        FrameBox(dc, &inside, GetSysColor(COLOR_WINDOWFRAME));
        for (const auto& l : kLabels)
            if (l.which == b.which)
                DrawTextW(dc, l.label, -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
}

}  // namespace

void PaintProgress(HWND hwnd, const ProgressState& state, HDC dc) {
    RECT r{};
    GetClientRect(hwnd, &r);
    FrameBox(dc, &r, GetSysColor(COLOR_BTNSHADOW));
    FillColor(dc, r, Or(state.background, COLOR_WINDOW));
    InflateRect(&r, -1, -1);
    const bool vertical = (StyleOf(hwnd) & PBS_VERTICAL) != 0;
    const long long span = std::max(1, state.high - state.low);
    const long long done = std::clamp(state.position - state.low, 0, state.high - state.low);
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    const int filled = static_cast<int>(length * done / span);
    const COLORREF bar = Or(state.bar, COLOR_HIGHLIGHT);
    if (StyleOf(hwnd) & PBS_SMOOTH) {
        RECT part = r;
        if (vertical)
            part.top = r.bottom - filled;
        else
            part.right = r.left + filled;
        FillColor(dc, part, bar);
        return;
    }
    // Blocks two-thirds as long as the bar is thick, a pixel apart.
    const int thick = vertical ? r.right - r.left : r.bottom - r.top;
    const int block = std::max(2, thick * 2 / 3);
    for (int at = 0; at < filled; at += block + 1) {
        const int end = std::min(filled, at + block);
        FillColor(dc,
                  vertical ? RECT{r.left, r.bottom - end, r.right, r.bottom - at}
                           : RECT{r.left + at, r.top, r.left + end, r.bottom},
                  bar);
    }
}

void PaintUpDown(HWND hwnd, const UpDownState&, HDC dc) {
    RECT r{};
    GetClientRect(hwnd, &r);
    const bool horizontal = (StyleOf(hwnd) & UDS_HORZ) != 0;
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    RECT first = r, second = r;
    if (horizontal) {
        first.right = second.left = (r.left + r.right) / 2;
        ArrowBox(dc, first, false, false, enabled);  // left: down
        ArrowBox(dc, second, false, true, enabled);
    } else {
        first.bottom = second.top = (r.top + r.bottom) / 2;
        ArrowBox(dc, first, true, false, enabled);  // up
        ArrowBox(dc, second, true, true, enabled);
    }
}

namespace {

// The arrows over the row's right end, each enabled while the row can
// scroll its way.
void TabArrows(HWND hwnd, const TabState& state, const TabRow& row, int edge, HDC dc) {
    // Tabs running under the arrows are covered, the line to the page is not.
    RECT cover{row.shown_right, row.row.top, row.row.right, row.row.bottom};
    (edge == row.row.top ? cover.top : cover.bottom) = edge == row.row.top ? edge + 1 : edge;
    FillRect(dc, &cover, GetSysColorBrush(COLOR_BTNFACE));
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    RECT back = row.arrows, on = row.arrows;
    back.right = on.left = (row.arrows.left + row.arrows.right) / 2;
    ArrowBox(dc, back, false, false, enabled && state.first > 0);
    ArrowBox(dc, on, false, true, enabled && state.first < row.last_first);
}

}  // namespace

void PaintTab(HWND hwnd, const TabState& state, HDC dc) {
    RECT client{};
    GetClientRect(hwnd, &client);
    const bool bottom = (StyleOf(hwnd) & TCS_BOTTOM) != 0;
    const TabRow layout = TabRowOf(hwnd, state);
    const RECT row = layout.row;
    controls::FillBehindSiblings(hwnd, dc, client, GetSysColorBrush(COLOR_STATIC));
    FillRect(dc, &row, GetSysColorBrush(COLOR_BTNFACE));
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    // The line between the tabs and their page, broken under the chosen tab.
    const int edge = bottom ? row.top : row.bottom - 1;
    FillColor(dc, RECT{row.left, edge, row.right, edge + 1}, frame);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < state.items.size(); ++i) {
        RECT tab{};
        if (!SendMessageW(hwnd, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&tab))) continue;
        if (tab.right <= row.left || tab.left >= layout.shown_right) continue;  // scrolled out of view
        const bool chosen = static_cast<int>(i) == state.current;
        if (!chosen) bottom ? tab.bottom -= Scaled(dc, 2) : tab.top += Scaled(dc, 2);
        FillColor(dc, tab, GetSysColor(chosen ? COLOR_WINDOW : COLOR_BTNFACE));
        // Three sides framed: the side on the page is open for the chosen tab.
        FillColor(dc, RECT{tab.left, tab.top, tab.left + 1, tab.bottom}, frame);
        FillColor(dc, RECT{tab.right - 1, tab.top, tab.right, tab.bottom}, frame);
        const int far_side = bottom ? tab.bottom - 1 : tab.top;
        FillColor(dc, RECT{tab.left, far_side, tab.right, far_side + 1}, frame);
        if (!chosen) FillColor(dc, RECT{tab.left, edge, tab.right, edge + 1}, frame);
        RECT text = tab;
        if (state.images != nullptr && state.items[i].image >= 0) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(state.images, &cx, &cy);
            ImageList_Draw(state.images, state.items[i].image, dc, text.left + Scaled(dc, 3),
                           (text.top + text.bottom - cy) / 2, ILD_TRANSPARENT);
            text.left += cx + Scaled(dc, 3);
        }
        SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawTextW(dc, state.items[i].text.c_str(), -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
    }
    if (layout.scrolls) TabArrows(hwnd, state, layout, edge, dc);
}

void PaintCommandBar(HWND hwnd, const CommandBarState& state, HDC dc) {
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // A line along the edge that meets the window's content.
    FillColor(dc, RECT{client.left, client.top, client.right, client.top + 1}, GetSysColor(COLOR_BTNSHADOW));
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < state.buttons.size(); ++i) {
        const BarButton& b = state.buttons[i];
        if (b.state & TBSTATE_HIDDEN) continue;
        RECT r = BarButtonRect(hwnd, state, static_cast<int>(i));
        if (b.style & TBSTYLE_SEP) {
            const int x = (r.left + r.right) / 2;
            FillColor(dc, RECT{x, r.top + Scaled(dc, 4), x + 1, r.bottom - Scaled(dc, 4)},
                      GetSysColor(COLOR_BTNSHADOW));
            continue;
        }
        const bool enabled = (b.state & TBSTATE_ENABLED) != 0;
        if (b.state & (TBSTATE_CHECKED | TBSTATE_PRESSED)) {
            RECT down = r;
            InflateRect(&down, -1, -Scaled(dc, 2));
            FillColor(dc, down, GetSysColor(COLOR_3DLIGHT));
            FrameBox(dc, &down, GetSysColor(COLOR_BTNSHADOW));
        }
        SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        if (b.popup != nullptr || (!b.text.empty() && b.image < 0)) {
            DrawTextW(dc, b.text.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        } else {
            BarImage(dc, state, b.image, r);
        }
    }
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    Adornments(dc, state, client);
}

}  // namespace host::commctrl
