// Where the caption buttons lie, and a tap on one: the window hears what the
// button sends on its own thread (WM_NCLBUTTONUP on the caption reaches
// DefWindowProcW, which presses the button under the point).
#include "window/caption_buttons.h"

#include <algorithm>

namespace host {
namespace {

// The frame around the caption (the client edges lie inside the caption).
int FrameWidth(DWORD style, DWORD ex_style) {
    if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
    return (style & WS_BORDER) ? GetSystemMetrics(SM_CXBORDER) : 0;
}

bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)); }

std::optional<CaptionButton> ButtonAt(const RECT& bar, DWORD style, DWORD ex_style, POINT p) {
    for (const CaptionButtonBox& b : CaptionButtonBoxes(bar, style, ex_style))
        if (PtInRect(&b.box, p)) return b.button;
    return std::nullopt;
}

}  // namespace

std::vector<CaptionButtonBox> CaptionButtonBoxes(const RECT& bar, DWORD style, DWORD ex_style) {
    const struct {
        bool shown;
        CaptionButton button;
    } kOrder[] = {{(style & WS_SYSMENU) != 0, CaptionButton::kClose},
                  {(ex_style & WS_EX_CAPTIONOKBTN) != 0, CaptionButton::kOk},
                  {(ex_style & WS_EX_CONTEXTHELP) != 0, CaptionButton::kHelp}};
    const int height = bar.bottom - bar.top;
    const int inset = std::max(2, height / 6);
    const int width = (height - 2 * inset) * 3 / 2;
    std::vector<CaptionButtonBox> boxes;
    LONG right = bar.right - inset;
    for (const auto& b : kOrder) {
        if (!b.shown) continue;
        boxes.push_back({b.button, RECT{right - width, bar.top + inset, right, bar.bottom - inset}});
        right -= width + inset;
    }
    return boxes;
}

RECT CaptionRect(SIZE window, DWORD style, DWORD ex_style) {
    if (!HasCaption(style)) return RECT{};
    const int frame = FrameWidth(style, ex_style);
    return RECT{frame, frame, window.cx - frame, frame + GetSystemMetrics(SM_CYCAPTION)};
}

RECT TopBarRect() {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    if (work.top <= 0) return RECT{};
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), work.top};
}

HWND TopBarWindow() {
    HWND front = GetForegroundWindow();
    return front != nullptr && !HasCaption(StyleOf(front)) ? front : nullptr;
}

std::optional<CaptionButton> CaptionButtonAt(HWND hwnd, POINT p) {
    if (hwnd == nullptr) return std::nullopt;
    const DWORD style = StyleOf(hwnd), ex_style = ExStyleOf(hwnd);
    if (hwnd == TopBarWindow()) {
        const RECT bar = TopBarRect();
        // The top bar shows no close button: on the device that one hides a
        // program rather than closing it.
        if (PtInRect(&bar, p)) return ButtonAt(bar, style & ~WS_SYSMENU, ex_style, p);
    }
    RECT window{};
    if (!GetWindowRect(hwnd, &window)) return std::nullopt;
    RECT caption = CaptionRect(SIZE{window.right - window.left, window.bottom - window.top}, style, ex_style);
    OffsetRect(&caption, window.left, window.top);
    if (!PtInRect(&caption, p)) return std::nullopt;
    return ButtonAt(caption, style, ex_style, p);
}

}  // namespace host
