// The program entry: one running Farshelf, Quorl and the framework set up,
// the object store's default name and root, the main window and the
// message loop.
#include <commctrl.h>
#include <quorl.h>

#include "farshelf.h"
#include "nrvnapp.h"
#include "obapp.h"

FarshelfState g_fs;

namespace {

constexpr WCHAR kObexKey[] = u"\\Software\\Norvane Labs\\Bluetooth\\OBEX";

// Makes the configured inbox the object store's root; a value without a
// leading "\" gets one.
void UseObexInbox(const WCHAR* value) {
    WCHAR folder[FS_PATH_UNITS];
    if (value[0] == u'\\')
        wcsncpy(folder, value, FS_PATH_UNITS - 1);
    else
        _snwprintf(folder, FS_PATH_UNITS - 1, u"\\%s", value);
    folder[FS_PATH_UNITS - 1] = 0;
    const DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        CreateDirectoryW(folder, nullptr);
    OBSTORE_BackToRoot();
    OBSTORE_ChooseRoot(folder);
}

void LoadObexSettings() {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kObexKey, 0, nullptr, 0, 0, nullptr, &key, &disposition) != ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        BYTE data[256 + sizeof(WCHAR)] = {};
        DWORD nameUnits = 256, dataBytes = 255, type = 0;
        if (RegEnumValueW(key, index, name, &nameUnits, nullptr, &type, data, &dataBytes) != ERROR_SUCCESS) break;
        if (_wcsicmp(name, u"ObexInbox") != 0 || type != REG_SZ) continue;
        UseObexInbox(reinterpret_cast<const WCHAR*>(data));
    }
    RegCloseKey(key);
}

void RestoreCursor() { SetCursor(g_fs.startCursor); }

void EndStart() {
    UnregisterClassW(u"BT FileXfer", g_fs.instance);
    Nrvn_ExitApp();
    QuorlDeinit();
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI
    WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
    WCHAR title[260];
    LoadStringW(instance, IDS_FS_TITLE, title, 259);
    if (HWND running = FindWindowW(u"BT FileXfer", title)) {
        SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(running) | 1));
        return 0;
    }
    g_fs = FarshelfState{};
    g_fs.instance = instance;
    g_fs.ascending = TRUE;
    g_fs.lastInserted = -1;
    OBAPP_SetStringModule(instance);
    g_fs.startCursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (QuorlInit() != 0) return 0;
    Nrvn_InitApp(instance, nullptr, u"", 0);
    Nrvn_GetFrameRect(nullptr, &g_fs.largeScreen);
    if (previous == nullptr && !RegisterFileXferClass(instance)) {
        RestoreCursor();
        MessageBoxW(nullptr, u"RegisterClass() failed", nullptr, 0);
        EndStart();
        return 0;
    }
    OBSTORE_ChangeDefaultName(u"rxlobcast.dft");
    LoadObexSettings();
    InitCommonControls();
    HWND window = CreateWindowExW(0, u"BT FileXfer", title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        RestoreCursor();
        EndStart();
        return 0;
    }
    LayoutLocalPane(g_fs.localView, window);
    LayoutRemotePane(g_fs.remoteView, window);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    if (!InitCommonControlsEx(&controls)) {
        RestoreCursor();
        DestroyWindow(window);
        EndStart();
        return 0;
    }
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EndStart();
    return 0;
}
