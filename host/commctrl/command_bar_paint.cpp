// The command bar (and the Pocket PC menu bar) in the platform's handheld
// look: menu names, button images from the bar's bitmaps and the caption
// buttons at the end.
#include "commctrl/command_bar.h"
#include "controls/control_paint.h"
#include "gdi/gdi_services.h"

namespace host::commctrl {
namespace {

using controls::FillColor;
using controls::FrameBox;
using controls::Scaled;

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
