// The add-in's entries: the library entry keeps the instance and starts
// COM and the framework; CePimCommand runs the whole inbox server in the
// caller's thread until its receive window is destroyed.
#include <commctrl.h>
#include <nrvnapp.h>
#include <obapp.h>
#include <objbase.h>
#include <pimcommand.h>

#include "hooks.h"
#include "program_state.h"
#include "receive_window.h"
#include "resource.h"

namespace {

// The program's state as at load: the instances kept, the inbox "\".
void ResetState(HINSTANCE instance, HINSTANCE resources) {
    ResetProgramState();
    App().module = instance;
    App().resources = resources;
}

void RunMessageLoop(HACCEL accelerators) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (accelerators != nullptr && TranslateAcceleratorW(msg.hwnd, accelerators, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HANDLE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        HINSTANCE module = static_cast<HINSTANCE>(instance);
        ResetState(module, module);
        CoInitializeEx(nullptr, 0);
        Nrvn_InitApp(module, &App().resources, u"", 0);
        OBAPP_SetStringModule(App().resources);
    } else if (reason == DLL_PROCESS_DETACH) {
        Nrvn_ExitApp();
        CoUninitialize();
    }
    return TRUE;
}

extern "C" __declspec(dllexport) int CePimCommand(HWND, PIMTYPE, UINT, HANDLE*, void*) {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    if (!InitCommonControlsEx(&controls)) return 0;
    if (!InitReceiveWindow(App().resources)) return 0;
    RegisterImportFeedback();
    HACCEL accelerators = LoadAcceleratorsW(App().resources, MAKEINTRESOURCEW(IDR_CB_ACCELERATORS));
    g_hAbort = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    RunMessageLoop(accelerators);
    // The window is gone: no status dialog, no server, no countdown waits on the event any more.
    CloseHandle(g_hAbort);
    g_hAbort = nullptr;
    DeleteObject(App().header);
    ResetState(App().module, App().resources);
    return 1;
}
