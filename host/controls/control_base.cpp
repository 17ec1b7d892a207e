// Notifications and colours shared by the standard controls.
#include "controls/control_base.h"

#include "window/window_hooks.h"

namespace host::controls {

// Gives controls their link to the window's shared state, to the parent, and to the font and
// colours they paint with. Messages to the parent are sent, not posted, so its handler has run by
// the time a call returns. Painting goes in pairs: BeginControlPaint hands out the old font, and
// EndControlPaint needs it back.
std::shared_ptr<ControlBase> ControlStateRef(HWND hwnd) { return WindowStateOf<ControlBase>(hwnd); }

ControlBase* ControlStateOf(HWND hwnd) {
    // Alive while the window or a running ControlProc holds it.
    return ControlStateRef(hwnd).get();
}

void AttachControlState(HWND hwnd, std::shared_ptr<ControlBase> state) { AttachWindowState(hwnd, std::move(state)); }

void Notify(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (parent == nullptr) return;
    WORD id = static_cast<WORD>(GetDlgCtrlID(control));
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

HBRUSH ParentColor(HWND control, UINT message, HDC dc) {
    HWND parent = GetParent(control);
    if (parent == nullptr) return nullptr;
    return reinterpret_cast<HBRUSH>(
        SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
}

HBRUSH ControlColor(HWND control, UINT message, HDC dc) {
    // The parent is asked first; a null brush, from it or for want of a parent, leads to the
    // default.
    HBRUSH brush = ParentColor(control, message, dc);
    if (brush != nullptr) return brush;
    return reinterpret_cast<HBRUSH>(
        DefWindowProcW(control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
}

HDC BeginControlPaint(HWND hwnd, HFONT font, PAINTSTRUCT* ps, HGDIOBJ* old_font) {
    HDC dc = BeginPaint(hwnd, ps);
    *old_font = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    return dc;
}

int TextWidthIn(HFONT font, const std::u16string& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    RECT r{};
    // DT_CALCRECT only measures: it widens the empty rectangle to the text and draws nothing.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    return r.right - r.left;
}

void EndControlPaint(HWND hwnd, PAINTSTRUCT* ps, HGDIOBJ old_font) {
    // The font goes back first, since EndPaint releases the context.
    if (old_font != nullptr) SelectObject(ps->hdc, old_font);
    EndPaint(hwnd, ps);
}

ATOM RegisterControlClass(LPCWSTR name, WNDPROC proc, UINT class_style) {
    WNDCLASSW wc{};
    // CS_GLOBALCLASS lets modules other than the registering one create the class.
    wc.style = class_style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    return RegisterBuiltInClass(wc);
}

}  // namespace host::controls
