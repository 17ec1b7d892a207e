// The device manager's role-switch setting the server raises while it
// waits, the receive window's menu bar and the About box.
#include "shell_parts.h"

#include <aygshell.h>

#include "program_state.h"
#include "resource.h"

namespace {

// One key holds both values: HciProtocol, read here, and NoRoleSwitch, written here. It is opened
// but not created, so without it both functions below change nothing.
constexpr WCHAR kNodewardKey[] = u"\\Software\\Norvane Labs\\Nodeward\\1.0";

void WriteNoRoleSwitch(HKEY key, DWORD value) {
    RegSetValueExW(key, u"NoRoleSwitch", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

}  // namespace

// Any HciProtocol but 2 leaves NoRoleSwitch as it stands: with 3, or with the value missing,
// nothing is written.
void SetNoRoleSwitch() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kNodewardKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    DWORD protocol = 0;
    DWORD type = 0;
    DWORD size = sizeof(protocol);
    // The query takes any value that fits into four bytes, a short string too, so type and size
    // are checked before the number counts.
    if (RegQueryValueExW(key, u"HciProtocol", nullptr, &type, reinterpret_cast<BYTE*>(&protocol), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof(protocol) && protocol == 2)
        WriteNoRoleSwitch(key, 1);
    RegCloseKey(key);
}

// Writes without looking at HciProtocol, so it may be called twice or with no SetNoRoleSwitch
// before it.
void ResetNoRoleSwitch() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kNodewardKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    WriteNoRoleSwitch(key, 0);
    RegCloseKey(key);
}

HWND CreateReceiveMenuBar(HWND window) {
    SHMENUBARINFO info{};
    info.cbSize = sizeof(info);
    info.hwndParent = window;
    info.nToolBarId = IDR_CB_MENUBAR;
    info.hInstRes = App().resources;
    return SHCreateMenuBar(&info) ? info.hwndMB : nullptr;
}

BOOL CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            // The Done button puts OK into the caption; its tap arrives below as WM_COMMAND with
            // IDOK.
            SHINITDLGINFO info{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
            SHInitDialog(&info);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) EndDialog(dialog, 1);
            return TRUE;
        case WM_CLOSE:
            EndDialog(dialog, 1);
            return TRUE;
        default:
            return FALSE;
    }
}
