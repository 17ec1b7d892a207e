// Notifications and colours shared by the standard controls.
#include "controls/control_base.h"

#include "window/window_services.h"

namespace host::controls {

std::shared_ptr<ControlBase> ControlStateRef(HWND hwnd) {
    return std::static_pointer_cast<ControlBase>(WindowStateOf(hwnd, &kControlState));
}

ControlBase* ControlStateOf(HWND hwnd) {
    // Alive while the window or a running ControlProc holds it.
    return ControlStateRef(hwnd).get();
}

void AttachControlState(HWND hwnd, std::shared_ptr<ControlBase> state) {
    AttachWindowState(hwnd, &kControlState, std::move(state));
}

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

ATOM RegisterControlClass(LPCWSTR name, WNDPROC proc, UINT class_style) {
    WNDCLASSW wc{};
    wc.style = class_style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    return RegisterBuiltInClass(wc);
}

}  // namespace host::controls
