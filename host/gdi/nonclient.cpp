// The frame around a window's client area: borders and edges, the caption
// with the window's text, and the scroll bars' tracks. BeginPaint draws it
// before the background, so every window shows its platform frame.
#include <algorithm>
#include <string>

#include "gdi/canvas.h"
#include "gdi/gdi_services.h"
#include "gdi/window_dc.h"
#include "window/caption_buttons.h"
#include "window/window_state.h"

namespace host::gdi {
namespace {

// Draws a window's non-client area from the outside in, with the window's top left corner as
// (0,0). PaintNonClient keeps one rectangle and shrinks it past each part it draws: frame,
// caption, edges, then the scroll bars along what is left. The order of the steps therefore
// decides where each part lands. The helpers borrow the DC that PaintNonClient gets and releases.
void Frame(HDC dc, RECT* r, COLORREF color, int width) {
    HBRUSH brush = CreateSolidBrush(color);
    for (int i = 0; i < width; ++i) {
        FrameRect(dc, r, brush);
        InflateRect(r, -1, -1);
    }
    DeleteObject(brush);
}

}  // namespace

// Returns the right limit for the caption text: bar.right without buttons, otherwise the left side
// of the last box visited less a sixth of the bar's height, 4 pixels for a bar of 24. Labels use
// the font and text colour already set in dc; ink colours only the outlines.
LONG PaintCaptionButtons(HDC dc, const RECT& bar, DWORD style, DWORD ex_style, COLORREF ink) {
    static const struct {
        CaptionButton button;
        const char16_t* label;
    } kLabels[] = {{CaptionButton::kClose, u"\u00D7"}, {CaptionButton::kOk, u"ok"}, {CaptionButton::kHelp, u"?"}};
    LONG left = bar.right;
    HBRUSH frame = CreateSolidBrush(ink);
    for (const CaptionButtonBox& b : CaptionButtonBoxes(bar, style, ex_style)) {
        RECT box = b.box;
        FrameRect(dc, &box, frame);
        for (const auto& l : kLabels)
            if (l.button == b.button)
                DrawTextW(dc, l.label, -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        left = box.left - (bar.bottom - bar.top) / 6;
    }
    DeleteObject(frame);
    return left;
}

namespace {

void Caption(HWND hwnd, HDC dc, const RECT& r, DWORD style, DWORD ex_style) {
    bool active = GetForegroundWindow() == hwnd || GetActiveWindow() == hwnd;
    FillRect(dc, &r, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    WCHAR text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    LOGFONTW lf = DefaultFontLog();
    lf.lfWeight = FW_BOLD;
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT t = r;
    t.left += 4;
    // Must follow the font and colour setup, which the button labels share, and precede the text,
    // whose right limit it gives.
    t.right = PaintCaptionButtons(dc, r, style, ex_style,
                                  GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    DrawTextW(dc, text, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    DeleteObject(font);
}

void ScrollTrack(HWND hwnd, HDC dc, RECT track, bool vertical) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, vertical ? SB_VERT : SB_HORZ, &info);
    int pressed = 0;
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    {
        // The manager's lock covers just this read of the scroll state; drawing waits until it is
        // released.
        window::Manager& m = window::Windows();
        window::Guard guard(m.lock);
        if (const window::Window* w = m.Find(hwnd)) {
            const window::ScrollRange& range = vertical ? w->vscroll : w->hscroll;
            pressed = range.pressed;
            enabled = enabled && range.disabled != ESB_DISABLE_BOTH;
        }
    }
    host::DrawScrollBar(dc, track, vertical, info, enabled, nullptr, static_cast<ScrollPart>(pressed));
}

}  // namespace

void PaintNonClient(HWND hwnd) {
    DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    DWORD ex_style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE));
    RECT in = window::NonClientInsets(style, ex_style);
    if (in.left == 0 && in.top == 0 && in.right == 0 && in.bottom == 0) return;
    RECT wr{};
    GetWindowRect(hwnd, &wr);
    RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
    HDC dc = GetWindowDC(hwnd);
    // WS_CAPTION contains WS_DLGFRAME, so a captioned window takes this branch, not the thin
    // border.
    if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        // EDGE_RAISED has already used 2 pixels on each side, so this band fills the rest of
        // SM_CXDLGFRAME.
        Frame(dc, &r, GetSysColor(COLOR_BTNFACE), GetSystemMetrics(SM_CXDLGFRAME) - 2);
    } else if (style & WS_BORDER) {
        Frame(dc, &r, GetSysColor(COLOR_WINDOWFRAME), GetSystemMetrics(SM_CXBORDER));
    }
    // WS_CAPTION is two bits; a plain nonzero test would also give a caption to a window with only
    // WS_BORDER.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        RECT caption{r.left, r.top, r.right, r.top + GetSystemMetrics(SM_CYCAPTION)};
        Caption(hwnd, dc, caption, style, ex_style);
        r.top = caption.bottom;
    }
    if (ex_style & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (ex_style & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    if (style & WS_VSCROLL) {
        int w = GetSystemMetrics(SM_CXVSCROLL);
        // With both bars, each track stops short of the other. For r of 100 by 60 and bars 15
        // thick, the vertical track is {85, 0, 100, 45}, the horizontal one {0, 45, 85, 60}, and
        // the corner {85, 45, 100, 60} is filled separately.
        int bottom = (style & WS_HSCROLL) ? r.bottom - GetSystemMetrics(SM_CYHSCROLL) : r.bottom;
        ScrollTrack(hwnd, dc, RECT{r.right - w, r.top, r.right, bottom}, true);
    }
    if (style & WS_HSCROLL) {
        int h = GetSystemMetrics(SM_CYHSCROLL);
        int right = (style & WS_VSCROLL) ? r.right - GetSystemMetrics(SM_CXVSCROLL) : r.right;
        ScrollTrack(hwnd, dc, RECT{r.left, r.bottom - h, right, r.bottom}, false);
        if (style & WS_VSCROLL) {
            RECT corner{right, r.bottom - h, r.right, r.bottom};
            FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
        }
    }
    ReleaseDC(hwnd, dc);
}

}  // namespace host::gdi
