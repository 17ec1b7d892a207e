// The program entry, the start checks and modes, the message loop, the
// hidden main dialog and the end of the program.
#include "lobcast_main.h"

#include <commctrl.h>

#include "command_line.h"
#include "idle_service.h"
#include "modes.h"
#include "obapp.h"
#include "private_messages.h"
#include "program_state.h"
#include "resource.h"

namespace {

// The 100 ms timer that keeps the message loop turning, and the quit timer.
constexpr UINT_PTR kMainTimerId = 555;
constexpr UINT kMainTimerMs = 100;
constexpr UINT_PTR kQuitTimerId = 0;
constexpr UINT kQuitTimerMs = 3000;

void IdleNothing() {}

void CALLBACK LcQuitTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time) {
    if (message != WM_TIMER) return;
    KillTimer(window, kQuitTimerId);
    LcShutdown();
}

// A queued log line: the text goes into the list box it was posted to.
void AddLogLine(const MSG& msg) {
    WCHAR* text = reinterpret_cast<WCHAR*>(msg.lParam);
    if (text == nullptr) return;
    const LRESULT index = SendMessageW(msg.hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (msg.wParam == 1 && index >= 0) SendMessageW(msg.hwnd, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
    LocalFree(text);
}

// Posts the mode's message; FALSE when the line names no mode.
BOOL PostMode(HWND main) {
    ProgramState& app = App();
    const WCHAR* line = app.commandLine;
    if (wcscmp(line, u"-x") == 0) {
        app.pushMode = FALSE;
        return PostMessageW(main, WM_EXCHANGE_CARDS, 0, 0);
    }
    if (wcscmp(line, u"-p") == 0) {
        app.pushMode = TRUE;
        return PostMessageW(main, WM_PUSH_PICKED_FILE, 0, 0);
    }
    if (wcsstr(line, u"-f:") != nullptr) {
        // The command-line check has made sure both parts fit.
        LcParsePushArgs(line, app.pushPath, kPathUnits, app.pushAddress, kAddressUnits);
        app.pushMode = TRUE;
        return PostMessageW(main, WM_PUSH_FILE_TO_ADDRESS, 0, 0);
    }
    return FALSE;
}

// The starts that end at once: no argument, or the program already running
// (brought forward with its dialogs). A second instance shares the module's
// state with the first, so these come before anything of it is touched.
BOOL EndsAtOnce(HINSTANCE instance, LPCWSTR commandLine) {
    if (commandLine == nullptr || commandLine[0] == 0) {
        MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(LoadStringW(instance, IDS_LC_ARGUMENT_REQUIRED, nullptr, 0)),
                    u"Norvane OBEX", MB_SETFOREGROUND | MB_TOPMOST | MB_ICONHAND);
        return TRUE;
    }
    if (HWND running = FindWindowW(u"Dialog", u"Norvane OBEX")) {
        SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(running) | 1));
        return TRUE;
    }
    return FALSE;
}

HWND LcInitInstance(HINSTANCE instance, LPWSTR commandLine) {
    ProgramState& app = App();
    app.instance = instance;
    wcsncpy(app.commandLine, commandLine, kCommandLineUnits - 1);
    app.commandLine[kCommandLineUnits - 1] = 0;
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), 0};
    if (!InitCommonControlsEx(&controls)) return nullptr;
    HWND main = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_LOBCAST_MAIN), nullptr, LcMainDlgProc, 0);
    if (main == nullptr) {
        App_Report(OBAPP_CLIENT_REPORT, u"Error: AppWnd is NULL!.");
        return nullptr;
    }
    app.mainDialog = main;
    ShowWindow(main, SW_HIDE);
    if (!PostMode(main)) {
        ShowWindow(main, SW_SHOW);
        LcBox(main, IDS_LC_UNKNOWN_OPTION, MB_SETFOREGROUND | MB_TOPMOST | MB_ICONHAND);
        DestroyWindow(main);
        app.mainDialog = nullptr;
        return nullptr;
    }
    app.clientUp = OBAPP_InitClient();
    // No quit timer here: it would cut a pick or transfer short and report
    // success. The paths that end without closing the main dialog start it.
    return main;
}

WPARAM RunMessageLoop() {
    MSG msg{};
    for (;;) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) LcIdleRun();
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return msg.message == WM_QUIT ? msg.wParam : 0;
        if (msg.message == WM_ADD_LOG_LINE) {
            AddLogLine(msg);
            continue;
        }
        if (App().mainDialog != nullptr && IsDialogMessageW(App().mainDialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The end of the program: a transfer still showing ends first; its end
// closes the main dialog again.
void CloseMainDialog(HWND dialog) {
    if (App().transferDialog != nullptr) {
        EndDialog(App().transferDialog, static_cast<INT_PTR>(App().exitCode));
        return;
    }
    DestroyWindow(dialog);
}

}  // namespace

void LcCloseMain() {
    if (App().mainDialog != nullptr) PostMessageW(App().mainDialog, WM_CLOSE, 0, 0);
}

void LcStartQuitTimer() {
    if (App().mainDialog != nullptr) SetTimer(App().mainDialog, kQuitTimerId, kQuitTimerMs, LcQuitTimerProc);
}

void LcShutdown() {
    if (App().clientUp) OBAPP_DeinitClient();
    App().clientUp = FALSE;
    PostQuitMessage(0);
}

BOOL CALLBACK LcMainDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            App().exitCode = kExitDone;
            App().objectName[0] = 0;
            return TRUE;
        case WM_CLOSE:
            CloseMainDialog(dialog);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) CloseMainDialog(dialog);
            return TRUE;
        case WM_DESTROY:
            if (dialog == App().mainDialog) {
                App().mainDialog = nullptr;
                PostQuitMessage(static_cast<int>(App().exitCode));
            }
            return TRUE;
        case WM_EXCHANGE_CARDS:
            LcExchangeCards();
            return TRUE;
        case WM_PUSH_PICKED_FILE:
            LcPushPickedFile();
            return TRUE;
        case WM_PUSH_FILE_TO_ADDRESS:
            LcPushFileToAddress();
            return TRUE;
        default:
            return FALSE;
    }
}

extern "C" __declspec(dllexport) int WINAPI
    WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
    WCHAR error[kCommandLineUnits + 64];
    if (!LcParseCommandLine(commandLine, error, sizeof(error) / sizeof(error[0]))) {
        MessageBoxW(nullptr, error, u"Command line parse failed.", 0);
        return kExitStartFailed;
    }
    if (EndsAtOnce(instance, commandLine)) return kExitDone;
    App() = ProgramState{};
    App().instance = instance;
    OBAPP_SetStringModule(instance);
    if (!LcIdleStart() || !LcIdleRegister(IdleNothing)) return kExitStartFailed;
    HWND main = LcInitInstance(instance, commandLine);
    if (main == nullptr) {
        LcIdleStop();
        return kExitDone;
    }
    if (SetTimer(main, kMainTimerId, kMainTimerMs, nullptr) == 0) {
        LcShutdown();
        DestroyWindow(main);
        LcIdleStop();
        return kExitStartFailed;
    }
    const WPARAM code = RunMessageLoop();
    LcShutdown();
    if (App().mainDialog != nullptr) DestroyWindow(App().mainDialog);
    LcIdleStop();
    return static_cast<int>(code);
}
