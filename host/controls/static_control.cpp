// Statics: their image, and notifications of taps and of being enabled.
#include "controls/static_control.h"

#include "controls/control_services.h"

namespace host::controls {
namespace {

// Keeps an image handle and its type for a static and answers the messages that set, read and
// paint it. LoadStaticImage sends what it loads through STM_SETICON or STM_SETIMAGE, so a resource
// and a program's own image both end in SwapImage, which stores the new handle and returns the old
// one. Whether the static must delete the handle is a separate mark in StaticState. Taps and
// enabling reach the parent only with SS_NOTIFY.
bool IsStatic(HWND hwnd) {
    WCHAR name[8] = {};
    return GetClassNameW(hwnd, name, 8) > 0 && _wcsicmp(name, u"STATIC") == 0;
}

bool Notifies(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & SS_NOTIFY) != 0; }

LRESULT SwapImage(HWND hwnd, StaticState& state, UINT type, HANDLE image) {
    HANDLE old = state.image;
    // A bitmap handed back to the program is the program's to delete.
    if (old == state.owned) state.owned = nullptr;
    state.image = image;
    state.image_type = type;
    InvalidateRect(hwnd, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(old);
}

}  // namespace

bool LoadStaticImage(HWND control, HINSTANCE instance, WORD ordinal) {
    // The class is checked first because the cast below is unchecked. The shared pointer keeps the
    // state alive through SendMessageW, after which `owned` is still written.
    const std::shared_ptr<ControlBase> keep = IsStatic(control) ? ControlStateRef(control) : nullptr;
    auto* state = static_cast<StaticState*>(keep.get());
    if (state == nullptr) return false;
    const DWORD type = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)) & SS_TYPEMASK;
    if (type == SS_ICON) {
        // A shared icon belongs to the system, so it is never recorded in `owned`.
        HANDLE icon = LoadImageW(instance, MAKEINTRESOURCEW(ordinal), IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE);
        if (icon == nullptr) return false;
        SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        return true;
    }
    if (type != SS_BITMAP) return false;
    auto bitmap = static_cast<HBITMAP>(LoadImageW(instance, MAKEINTRESOURCEW(ordinal), IMAGE_BITMAP, 0, 0, 0));
    if (bitmap == nullptr) return false;
    SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    state->owned = bitmap;
    return true;
}

LRESULT StaticHandler(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    StaticState& state = *StateOf<StaticState>(hwnd);
    switch (message) {
        case STM_SETICON:
            return SwapImage(hwnd, state, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam));
        case STM_GETICON:
            return state.image_type == IMAGE_ICON ? reinterpret_cast<LRESULT>(state.image) : 0;
        case STM_SETIMAGE:
            // An unknown type is refused before anything changes, so the present image stays.
            if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON && wParam != IMAGE_CURSOR) return 0;
            return SwapImage(hwnd, state, static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam));
        case STM_GETIMAGE:
            return wParam == state.image_type ? reinterpret_cast<LRESULT>(state.image) : 0;
        case WM_NCHITTEST:
            // Without SS_NOTIFY the stylus passes through to the window beneath, so a label does
            // not block what it lies on.
            return Notifies(hwnd) ? DefWindowProcW(hwnd, message, wParam, lParam) : HTTRANSPARENT;
        case WM_LBUTTONDOWN:
            if (Notifies(hwnd)) Notify(hwnd, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (Notifies(hwnd)) Notify(hwnd, STN_DBLCLK);
            return 0;
        case WM_ENABLE:
            if (Notifies(hwnd)) Notify(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_SETTEXT: {
            // The default handler stores the new text first; the repaint asked for next then shows
            // it.
            LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return result;
        }
        case WM_PAINT:
            PaintWith(hwnd, state, WM_CTLCOLORSTATIC, PaintStatic);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace host::controls
