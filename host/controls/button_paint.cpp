// Buttons in the platform's handheld look: push buttons are flat faces in
// 1-pixel black frames (two pixels for the default button) and turn black
// while pushed; check boxes and radio buttons are white boxes and rings
// with their text beside them; group boxes are a grey frame under their
// title.
#include <algorithm>

#include "controls/button.h"
#include "controls/control_paint.h"

namespace host::controls {
namespace {

// Paints a button from its window style and a ButtonState, changing neither. PaintButton is the
// way in: it gathers the window's facts once in a Painting, and the style's type then picks the
// shape, a push face, a check box or ring, or a group frame. The push and check shapes pass the
// room they leave to Content, which places the image or the text; the group frame draws its own
// title. Pens, brushes and bitmaps selected on the way are selected out again before their pen,
// brush or context is deleted.
struct Painting {
    HWND hwnd;
    HDC dc;
    HBRUSH brush;
    RECT client;
    DWORD style;
    bool enabled;
};

COLORREF FrameColor(const Painting& p) { return GetSysColor(p.enabled ? COLOR_WINDOWFRAME : COLOR_GRAYTEXT); }

// BS_CENTER is the BS_LEFT and BS_RIGHT bits together, so the mask has four outcomes. With neither
// bit set the caller's `centred` decides, which is DT_LEFT for a check box with its box on the
// left.
UINT Alignment(DWORD style, UINT centred) {
    switch (style & BS_CENTER) {
        case BS_LEFT:
            return DT_LEFT;
        case BS_RIGHT:
            return DT_RIGHT;
        case BS_CENTER:
            return DT_CENTER;
        default:
            return centred;
    }
}

// The text (or the BM_SETIMAGE image) of a button in `r`.
void Content(const Painting& p, const ButtonState& state, RECT r, UINT align, bool focused) {
    // An image replaces the text altogether, and neither the alignment nor the focus applies to
    // it.
    if (state.image != nullptr) {
        SIZE size{};
        if (state.image_type == IMAGE_BITMAP) {
            BITMAP bm{};
            GetObjectW(state.image, sizeof bm, &bm);
            size = SIZE{bm.bmWidth, bm.bmHeight};
        } else {
            size = SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
        }
        // Centred at the size found above: 32 pixels in a width of 100 start at 34. An image
        // larger than `r` starts before its edge and spills over on both sides.
        const int x = (r.left + r.right - size.cx) / 2, y = (r.top + r.bottom - size.cy) / 2;
        if (state.image_type == IMAGE_BITMAP) {
            HDC source = CreateCompatibleDC(p.dc);
            HGDIOBJ old = SelectObject(source, state.image);
            BitBlt(p.dc, x, y, size.cx, size.cy, source, 0, 0, SRCCOPY);
            // The image outlives this paint, so it is selected out before its temporary context
            // goes.
            SelectObject(source, old);
            DeleteDC(source);
        } else {
            DrawIconEx(p.dc, x, y, static_cast<HICON>(state.image), size.cx, size.cy, 0, nullptr, DI_NORMAL);
        }
        return;
    }
    UINT format = align | DT_VCENTER;
    std::u16string text = WindowTextOf(p.hwnd);
    if (p.style & BS_MULTILINE) {
        // DrawTextW centres single lines only: a wrapped label is placed by its height.
        RECT calc = r;
        DrawTextW(p.dc, text.c_str(), -1, &calc, align | DT_WORDBREAK | DT_CALCRECT);
        const int height = calc.bottom - calc.top;
        // A 16-pixel label in a 40-pixel room moves down by 12 and ends at 28. A label taller than
        // the room starts at the top, and its bottom stays at the room's edge.
        if (height < r.bottom - r.top) r.top += (r.bottom - r.top - height) / 2;
        r.bottom = std::min<LONG>(r.bottom, r.top + height);
        format = align | DT_WORDBREAK;
    } else {
        format |= DT_SINGLELINE;
    }
    DrawLabel(p.dc, text, r, format, focused);
}

// `down`: pushed, or a push-like check box or radio button that is checked.
void PushButton(const Painting& p, const ButtonState& state, bool down) {
    const bool is_default = (p.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    RECT face = p.client;
    FrameBox(p.dc, &face, FrameColor(p), is_default ? 2 : 1);
    // The pushed look changes both colours, so the caller's pair is kept here and restored at the
    // end.
    const COLORREF text = GetTextColor(p.dc), back = GetBkColor(p.dc);
    if (down) {
        // Pushed, the face turns black and the text white.
        FillColor(p.dc, face, GetSysColor(COLOR_BTNTEXT));
        SetTextColor(p.dc, GetSysColor(COLOR_WINDOW));
        SetBkColor(p.dc, GetSysColor(COLOR_BTNTEXT));
    } else {
        FillRect(p.dc, &face, p.brush);
        UseTextColor(p.dc, p.hwnd);
    }
    RECT inner = face;
    InflateRect(&inner, -Scaled(p.dc, 2), -1);
    // Focus is passed as false because a push button shows it inside its face, below, and not at
    // its label.
    Content(p, state, inner, Alignment(p.style, DT_CENTER), false);
    if (state.focused && !down) {
        RECT focus = face;
        InflateRect(&focus, -2, -2);
        // A face 4 pixels wide or high, or less, has nothing left once 2 come off each side.
        if (focus.right > focus.left && focus.bottom > focus.top) DrawFocusRect(p.dc, &focus);
    }
    SetTextColor(p.dc, text);
    SetBkColor(p.dc, back);
}

// Draws a tick of width `weight` through the points of a 13-pixel box, scaled to `box`.
void Tick(HDC dc, const RECT& box, COLORREF ink) {
    const int size = box.right - box.left;
    // Adding 6 before dividing by 13 rounds to the nearest pixel: at size 26 a 3 becomes 84 / 13 =
    // 6, and at size 13 the points stay as given.
    auto at = [&](int x, int y) { return POINT{box.left + (x * size + 6) / 13, box.top + (y * size + 6) / 13}; };
    POINT pts[3] = {at(3, 6), at(5, 8), at(10, 3)};
    // The stroke grows with the box, 2 pixels at size 13 and 4 at 26, and is never thinner than 2.
    HPEN pen = CreatePen(PS_SOLID, std::max(2, size / 6), ink);
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, pts, 3);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void CheckOrRadio(const Painting& p, const ButtonState& state, bool radio) {
    FillRect(p.dc, &p.client, p.brush);
    // A control lower than the scaled 13 pixels shrinks its box to fit its height.
    const int size = std::min<int>(Scaled(p.dc, 13), p.client.bottom - p.client.top);
    const bool box_right = (p.style & BS_LEFTTEXT) != 0;
    const int top = (p.client.top + p.client.bottom - size) / 2;
    const int left = box_right ? p.client.right - size : p.client.left;
    RECT box{left, top, left + size, top + size};
    const COLORREF face = GetSysColor(state.pushed || !p.enabled ? COLOR_BTNFACE : COLOR_WINDOW);
    const COLORREF ink = GetSysColor(p.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    if (radio) {
        HBRUSH brush = CreateSolidBrush(face);
        HPEN pen = CreatePen(PS_SOLID, 1, FrameColor(p));
        HGDIOBJ old_brush = SelectObject(p.dc, brush), old_pen = SelectObject(p.dc, pen);
        Ellipse(p.dc, box.left, box.top, box.right, box.bottom);
        SelectObject(p.dc, old_brush);
        SelectObject(p.dc, old_pen);
        DeleteObject(brush);
        DeleteObject(pen);
        // Only BST_CHECKED gets a dot; a radio button in any other state is an empty ring.
        if (state.check == BST_CHECKED) {
            RECT dot = box;
            // The inset is three tenths of the size, rounded: at 13 it is 44 / 10 = 4 a side,
            // which leaves a dot 5 across.
            InflateRect(&dot, -(size * 3 + 5) / 10, -(size * 3 + 5) / 10);
            HBRUSH ink_brush = CreateSolidBrush(ink);
            HPEN ink_pen = CreatePen(PS_SOLID, 1, ink);
            old_brush = SelectObject(p.dc, ink_brush);
            old_pen = SelectObject(p.dc, ink_pen);
            Ellipse(p.dc, dot.left, dot.top, dot.right, dot.bottom);
            SelectObject(p.dc, old_brush);
            SelectObject(p.dc, old_pen);
            DeleteObject(ink_brush);
            DeleteObject(ink_pen);
        }
    } else {
        // The frame call gets a copy, so `box` keeps the full size that Tick scales to and that
        // the text is placed from.
        RECT inside = box;
        FrameBox(p.dc, &inside, FrameColor(p));
        FillColor(p.dc, inside, face);
        // An indeterminate box shows its tick in grey.
        if (state.check == BST_CHECKED) Tick(p.dc, box, ink);
        if (state.check == BST_INDETERMINATE) Tick(p.dc, box, GetSysColor(COLOR_BTNSHADOW));
    }
    RECT text = p.client;
    const int gap = Scaled(p.dc, 4);
    if (box_right) {
        text.right = box.left - gap;
    } else {
        text.left = box.right + gap;
    }
    UseTextColor(p.dc, p.hwnd);
    Content(p, state, text, Alignment(p.style, box_right ? DT_RIGHT : DT_LEFT), state.focused);
}

// The frame under the title.
void GroupBox(const Painting& p) {
    // The controls it groups stay as they painted themselves.
    FillBehindSiblings(p.hwnd, p.dc, p.client, p.brush);
    const std::u16string title = WindowTextOf(p.hwnd);
    const int line = LineHeight(p.dc);
    RECT frame = p.client;
    // The top line runs through the middle of the title, at 8 for a 16-pixel line. In a box too
    // low for that it stays on the last row.
    frame.top = std::min<LONG>(p.client.top + line / 2, p.client.bottom - 1);
    FrameBox(p.dc, &frame, GetSysColor(COLOR_BTNSHADOW));
    if (title.empty()) return;
    RECT text{p.client.left + Scaled(p.dc, 6), p.client.top, p.client.right - Scaled(p.dc, 6), p.client.top + line};
    RECT extent = text;
    DrawTextW(p.dc, title.c_str(), -1, &extent, DT_SINGLELINE | DT_CALCRECT);
    // Room for the title ends just past its measured width, or at the right margin if the title is
    // longer, where the ellipsis cuts it.
    text.right = std::min(text.right, extent.right + Scaled(p.dc, 2));
    text.left -= Scaled(p.dc, 2);
    // Filling this strip breaks the frame line around the title, so it must come after the frame
    // and before the text. The left edge moves out only for the fill, then back.
    FillRect(p.dc, &text, p.brush);
    UseTextColor(p.dc, p.hwnd);
    text.left += Scaled(p.dc, 2);
    DrawTextW(p.dc, title.c_str(), -1, &text, DT_SINGLELINE | DT_END_ELLIPSIS);
}

}  // namespace

void PaintButton(HWND hwnd, const ButtonState& state, HDC dc, HBRUSH brush) {
    Painting p{
        hwnd, dc, brush, {}, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), IsWindowEnabled(hwnd) != FALSE};
    GetClientRect(hwnd, &p.client);
    const DWORD type = p.style & BS_TYPEMASK;
    const bool checkable = type != BS_GROUPBOX && type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON;
    if (checkable && (p.style & BS_PUSHLIKE)) {
        // Any check state but BST_UNCHECKED holds the face down, so checked and indeterminate look
        // alike here.
        PushButton(p, state, state.pushed || state.check != BST_UNCHECKED);
        return;
    }
    switch (type) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            CheckOrRadio(p, state, false);
            break;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            CheckOrRadio(p, state, true);
            break;
        case BS_GROUPBOX:
            GroupBox(p);
            break;
        // Both push types land here, as does any type not listed above.
        default:
            PushButton(p, state, state.pushed);
            break;
    }
}

}  // namespace host::controls
