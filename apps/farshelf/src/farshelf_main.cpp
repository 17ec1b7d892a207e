// The program entry: one running Farshelf, Quorl and the framework set up,
// the object store's default name and root, the main window and the
// message loop.
#include <commctrl.h>
#include <quorl.h>

#include "main_window.h"
#include "nrvnapp.h"
#include "obapp.h"
#include "program_state.h"
#include "resource.h"
#include "view_notify.h"

namespace {

// Startup runs as one fixed sequence: a second start brings the running window forward and leaves,
// while a first one resets the shared state, brings up Quorl and the application layer, registers
// the window class, gives the object store its name and root, and creates the main window before
// the message loop. A failure after Nrvn_InitApp goes through EndStart, which takes the setup down
// again.
constexpr WCHAR kObexKey[] = u"\\Software\\Norvane Labs\\Bluetooth\\OBEX";

// Makes the configured inbox the object store's root; a value without a
// leading "\" gets one.
void UseObexInbox(const WCHAR* value) {
    WCHAR folder[kPathUnits];
    if (value[0] == u'\\')
        wcsncpy(folder, value, kPathUnits - 1);
    else
        _snwprintf(folder, kPathUnits - 1, u"\\%s", value);
    folder[kPathUnits - 1] = 0;
    // A value of "Inbox" arrives here as "\Inbox". CreateDirectoryW makes only the last level, so
    // the parent folder has to exist.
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
        // RegEnumValueW may write at most 255 bytes, so the last three of the 258 zeroed bytes
        // stay zero and end a string stored without its terminator.
        BYTE data[256 + sizeof(WCHAR)] = {};
        DWORD nameUnits = 256, dataBytes = 255, type = 0;
        if (RegEnumValueW(key, index, name, &nameUnits, nullptr, &type, data, &dataBytes) != ERROR_SUCCESS) break;
        if (_wcsicmp(name, u"ObexInbox") != 0 || type != REG_SZ) continue;
        UseObexInbox(reinterpret_cast<const WCHAR*>(data));
    }
    RegCloseKey(key);
}

void RestoreCursor() { SetCursor(App().startCursor); }

void EndStart() {
    UnregisterClassW(u"BT FileXfer", App().instance);
    Nrvn_ExitApp();
    QuorlDeinit();
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI
    WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
    WCHAR title[260];
    LoadStringW(instance, IDS_FS_TITLE, title, 259);
    if (HWND running = FindWindowW(u"BT FileXfer", title)) {
        // Setting the low bit of the handle is the Windows CE way to bring the window's owned
        // dialogs forward with it.
        SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(running) | 1));
        return 0;
    }
    App() = ProgramState{};
    App().instance = instance;
    OBAPP_SetStringModule(instance);
    App().startCursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    if (QuorlInit() != 0) return 0;
    Nrvn_InitApp(instance, nullptr, u"", 0);
    // FitViewColumns reads largeScreen, so it has to be known before the views are filled or laid
    // out.
    Nrvn_GetFrameRect(nullptr, &App().largeScreen);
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
    LayoutLocalPane(App().localView, window);
    LayoutRemotePane(App().remoteView, window);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    // Registers the progress bar class for the Working dialog's bar.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    if (!InitCommonControlsEx(&controls)) {
        RestoreCursor();
        // The window must go before EndStart, because a class cannot be unregistered while a
        // window of it exists.
        DestroyWindow(window);
        EndStart();
        return 0;
    }
    MSG msg{};
    // WM_QUIT gives 0 and an error gives -1, and both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EndStart();
    return 0;
}
