// What the controls' painting shares, and the statics and scroll-bar
// controls, which need little of their own.
#include "controls/control_paint.h"

#include <algorithm>

#include "controls/scroll_bar.h"
#include "controls/static_control.h"
#include "gdi/gdi_services.h"

namespace host::controls {

// Supplies the measuring and drawing steps that control painters share, then paints statics and
// scroll bars with them. A static's style picks one of three paths: a shape from a table, an
// image, or text handed to DrawLabel. Helpers that alter the device context put it back before
// returning, except UseTextColor, whose grey stays for the drawing that follows. Scaled adds half
// of 96 before dividing, which rounds to the nearest pixel: 1 pixel at 144 DPI gives (144 + 48) /
// 96 = 2.
int Scaled(HDC dc, int pixels) { return (pixels * GetDeviceCaps(dc, LOGPIXELSY) + 48) / 96; }

std::u16string WindowTextOf(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    // The reported length can exceed what is copied, so the string is cut to the count returned,
    // which also drops the terminator's slot.
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
    return text;
}

void FrameBox(HDC dc, RECT* r, COLORREF color, int thickness) {
    HBRUSH brush = CreateSolidBrush(color);
    // Each ring moves the rectangle in by one pixel, and the loop ends early once nothing is left
    // inside: a 4 by 4 box takes two rings even if `thickness` is 5.
    for (int i = 0; i < thickness && r->right > r->left && r->bottom > r->top; ++i) {
        FrameRect(dc, r, brush);
        InflateRect(r, -1, -1);
    }
    DeleteObject(brush);
}

void FillColor(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void UseTextColor(HDC dc, HWND hwnd) {
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
}

int LineHeight(HDC dc) {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    return tm.tmHeight;
}

int FontLineHeight(HWND hwnd) {
    HDC dc = CreateCompatibleDC(nullptr);
    auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    // A new memory context holds a stock font, so the control's font has to be selected before the
    // height is read.
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    const int height = LineHeight(dc);
    SelectObject(dc, old);
    DeleteDC(dc);
    return height;
}

void DrawLabel(HDC dc, const std::u16string& text, RECT r, UINT format, bool focused) {
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    if (!focused || text.empty()) return;
    // The focus goes round the text itself, where DrawTextW put it.
    RECT extent = r;
    // DT_CALCRECT only measures and leaves the extent at the top left, so alignment is added by
    // hand below. Text 40 wide centred in a box of 100 moves right by (100 - 40) / 2 = 30.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &extent, (format & ~DT_VCENTER) | DT_CALCRECT);
    const int width = extent.right - extent.left, height = extent.bottom - extent.top;
    RECT focus{r.left, r.top, r.left + width, r.top + height};
    if (format & DT_CENTER) OffsetRect(&focus, (r.right - r.left - width) / 2, 0);
    if (format & DT_RIGHT) OffsetRect(&focus, r.right - r.left - width, 0);
    if (format & DT_VCENTER) OffsetRect(&focus, 0, (r.bottom - r.top - height) / 2);
    InflateRect(&focus, 1, 1);
    // The one-pixel margin could reach outside the label's box when the text fills it, so the
    // focus is cut back to `r`.
    IntersectRect(&focus, &focus, &r);
    DrawFocusRect(dc, &focus);
}

void FillBehindSiblings(HWND hwnd, HDC dc, const RECT& r, HBRUSH brush) {
    // The exclusions below change the clip region, and restoring this saved state is what removes
    // them.
    const int saved = SaveDC(dc);
    HWND parent = GetParent(hwnd);
    for (HWND other = parent ? GetWindow(parent, GW_CHILD) : nullptr; other != nullptr;
         other = GetWindow(other, GW_HWNDNEXT)) {
        if (other == hwnd || !IsWindowVisible(other)) continue;
        RECT s{};
        GetWindowRect(other, &s);
        // GetWindowRect answers in screen coordinates, while clipping here needs those of this
        // window's client area.
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&s), 2);
        ExcludeClipRect(dc, s.left, s.top, s.right, s.bottom);
    }
    FillRect(dc, &r, brush);
    RestoreDC(dc, saved);
}

int ListItemHeight(HWND hwnd) { return FontLineHeight(hwnd) + 3; }

void DrawListRow(HDC dc, const RECT& row, const std::u16string& text, bool selected, bool focused, bool enabled) {
    // Rows may share one context, so both colours are put back at the end; otherwise a selected
    // row would tint the next one. Selection is tested before the disabled state, so a selected
    // row keeps its highlight colours in a disabled list.
    const COLORREF text_color = GetTextColor(dc), back = GetBkColor(dc);
    if (selected) {
        FillColor(dc, row, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    } else if (!enabled) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    RECT inner = row;
    inner.left += Scaled(dc, 2);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (focused) DrawFocusRect(dc, &row);
    SetTextColor(dc, text_color);
    SetBkColor(dc, back);
}

namespace {

void DrawImage(HDC dc, const StaticState& state, const RECT& client, bool centred) {
    if (state.image == nullptr) return;
    SIZE size{};
    if (state.image_type == IMAGE_BITMAP) {
        BITMAP bm{};
        // GetObjectW returns 0 for a handle that is no longer a bitmap, and then nothing is drawn.
        if (!GetObjectW(state.image, sizeof bm, &bm)) return;
        size = SIZE{bm.bmWidth, bm.bmHeight};
    } else {
        ICONINFO info{};
        if (!GetIconInfo(static_cast<HICON>(state.image), &info)) return;
        BITMAP bm{};
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
        // An icon without a colour bitmap stacks two masks in one bitmap, so a 32 by 64 mask means
        // a 32 by 32 icon.
        size = SIZE{bm.bmWidth, info.hbmColor ? bm.bmHeight : bm.bmHeight / 2};
        // GetIconInfo hands out copies that the caller owns; left undeleted, they would leak at
        // each paint.
        if (info.hbmColor) DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    POINT at{client.left, client.top};
    // The client area starts at 0, 0, so its right and bottom are its size. An image larger than
    // the area gets a negative origin and loses equal parts on both sides.
    if (centred) at = POINT{(client.right - size.cx) / 2, (client.bottom - size.cy) / 2};
    if (state.image_type != IMAGE_BITMAP) {
        DrawIconEx(dc, at.x, at.y, static_cast<HICON>(state.image), size.cx, size.cy, 0, nullptr, DI_NORMAL);
        return;
    }
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, state.image);
    BitBlt(dc, at.x, at.y, size.cx, size.cy, source, 0, 0, SRCCOPY);
    // A bitmap can be selected into only one context at a time, so it is released here for the
    // next paint.
    SelectObject(source, old);
    DeleteDC(source);
}

// The rectangles and frames of SS_BLACKRECT to SS_WHITEFRAME.
struct Shape {
    DWORD type;
    // An index for GetSysColor, looked up at each paint, so a change of system colours shows at
    // the next one.
    int color;
    bool frame;
};
constexpr Shape kShapes[] = {
    {SS_BLACKRECT, COLOR_WINDOWFRAME, false}, {SS_GRAYRECT, COLOR_BTNSHADOW, false},
    {SS_WHITERECT, COLOR_WINDOW, false},      {SS_BLACKFRAME, COLOR_WINDOWFRAME, true},
    {SS_GRAYFRAME, COLOR_BTNSHADOW, true},    {SS_WHITEFRAME, COLOR_WINDOW, true},
};

}  // namespace

void PaintStatic(HWND hwnd, const StaticState& state, HDC dc, HBRUSH brush) {
    const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    // The type is a number within the mask, not a set of flags, so it is compared for equality
    // throughout.
    const DWORD type = style & SS_TYPEMASK;
    RECT client{};
    GetClientRect(hwnd, &client);
    for (const Shape& shape : kShapes) {
        if (shape.type != type) continue;
        if (shape.frame) {
            FillRect(dc, &client, brush);
            FrameBox(dc, &client, GetSysColor(shape.color));
        } else {
            FillColor(dc, client, GetSysColor(shape.color));
        }
        return;
    }
    FillRect(dc, &client, brush);
    if (type == SS_ICON || type == SS_BITMAP) {
        DrawImage(dc, state, client, (style & SS_CENTERIMAGE) != 0);
        return;
    }
    UINT format = DT_EXPANDTABS;
    if (type == SS_CENTER) format |= DT_CENTER;
    if (type == SS_RIGHT) format |= DT_RIGHT;
    // DrawTextW centres vertically only with DT_SINGLELINE, so SS_CENTERIMAGE gives up word
    // wrapping.
    format |= (type == SS_LEFTNOWORDWRAP || (style & SS_CENTERIMAGE)) ? DT_SINGLELINE : DT_WORDBREAK;
    if (style & SS_CENTERIMAGE) format |= DT_VCENTER;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    UseTextColor(dc, hwnd);
    DrawLabel(dc, WindowTextOf(hwnd), client, format, false);
}

void PaintScrollBar(HWND hwnd, const ScrollBarState& state, HDC dc, HBRUSH brush) {
    RECT client{};
    GetClientRect(hwnd, &client);
    // SBS_HORZ is zero, so a horizontal bar is known only by the missing SBS_VERT bit.
    const bool vertical = (GetWindowLongW(hwnd, GWL_STYLE) & SBS_VERT) != 0;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    FillScrollInfo(state.range, &info);
    host::DrawScrollBar(dc, client, vertical, info, IsWindowEnabled(hwnd) != FALSE, brush,
                        static_cast<ScrollPart>(state.range.pressed));
}

}  // namespace host::controls
