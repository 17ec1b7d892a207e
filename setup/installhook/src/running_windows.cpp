#include "running_windows.h"

#include "installhook_ids.h"
#include "setup_strings.h"

namespace {

struct RunningWindow {
    LPCWSTR pszClass;
    UINT uTitleId;
    DWORD dwCloseTimeMs;  // how long the program takes to close
};

constexpr LPCWSTR kNodewardClass = TEXT("Device Manager");

constexpr RunningWindow kRunningWindows[] = {
    {TEXT("ListviewWClass"), IDS_DEVICES_TITLE, 1000},
    {kNodewardClass, IDS_DEVICE_MANAGER, 3000},
};

}  // namespace

void CloseRunningWindows() {
    for (const RunningWindow& window : kRunningWindows) {
        HWND hwnd = FindWindowW(window.pszClass, SetupStr(window.uTitleId));
        if (hwnd == nullptr) continue;
        // Posted: a program busy with the user must not hold up the installer.
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        Sleep(window.dwCloseTimeMs);
    }
}

BOOL IsNodewardRunning() { return FindWindowW(kNodewardClass, SetupStr(IDS_DEVICE_MANAGER)) != nullptr; }
