// Pairguide's entry: one wizard per device; a second start brings the
// running one forward and tells it which type was asked for.
#include <windows.h>

#include "pairguide_ids.h"
#include "wizard.h"
#include "wizard_window.h"

extern "C" __declspec(dllexport) int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int show) {
    const pairguide::CommandLine parsed = pairguide::ParseCommandLine(commandLine);
    if (HWND running = FindWindowW(wizards::kWizardClass, wizards::kWizardTitle)) {
        SetForegroundWindow(running);
        PostMessageW(running, WM_PAIRGUIDE_ACTIVATE, 0, parsed.deviceType);
        return 0;
    }
    // Peerstore finds the device window through its own strings, which need
    // its module instance: load it the way the device's programs do.
    HMODULE peerstore = LoadLibraryW(u"Peerstore.dll");
    pairguide::RegisterWizardClass(instance);
    HWND hwnd = pairguide::CreateWizardWindow(instance, parsed);
    int result = 0;
    if (hwnd != nullptr) {
        ShowWindow(hwnd, show);
        UpdateWindow(hwnd);
        HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDA_WIZARD));
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (TranslateAcceleratorW(hwnd, accelerators, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        result = static_cast<int>(msg.wParam);
    }
    UnregisterClassW(wizards::kWizardClass, instance);
    if (peerstore != nullptr) FreeLibrary(peerstore);
    return result;
}
