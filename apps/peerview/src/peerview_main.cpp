// Peerview.exe, the device window: one instance shows the known Bluetooth
// devices; a second start brings the first instance's window forward.
#include <windows.h>

#include "device_window.h"
#include "hcm_link.h"
#include "known_devices.h"
#include "nrvnapp.h"
#include "peerview_ids.h"
#include "program_state.h"
#include "settings.h"
#include "stack_status.h"
#include "tandrel.h"

namespace {

// Starts the program as a single instance, runs its message loop and takes everything down again.
// A named mutex decides whether this start goes on or hands over to the window already open. A
// start that goes on takes the link, registers the window class, creates the window and the stop
// event, and only then registers for stack status. Failures on the way go through EndEarly, and
// the normal exit follows the loop in WinMain.
constexpr LPCWSTR kMutexName = u"PeerviewMutex";
constexpr LPCWSTR kDialogClass = u"Dialog";
constexpr DWORD kExitWaitMs = 100;

// Shows the window of this class and title, when there is one, in front.
bool BringForward(LPCWSTR class_name, LPCWSTR title) {
    HWND window = FindWindowW(class_name, title);
    if (window == nullptr) return false;
    ShowWindow(window, SW_SHOWNORMAL);
    SetForegroundWindow(window);
    return true;
}

bool RegisterDeviceWindowClass() {
    ProgramState& app = App();
    FreeKnownDevices();
    LoadSettings();
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DeviceWindowProc;
    window_class.hInstance = app.instance;
    window_class.hIcon = LoadIconW(app.resources, MAKEINTRESOURCEW(IDI_PEERVIEW));
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    window_class.lpszClassName = kDeviceWindowClass;
    // Auto-reset events: each signal releases one waiter and then clears itself.
    for (HANDLE& event : app.events) event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    GetCorvexVersion(nullptr, nullptr);
    return RegisterClassW(&window_class) != 0;
}

bool CreateDeviceWindow(int show) {
    ProgramState& app = App();
    wcsncpy_s(app.title, kTitleChars, Text(IDS_TITLE), _TRUNCATE);
    HWND window = CreateWindowExW(0, kDeviceWindowClass, app.title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, app.instance, nullptr);
    if (window == nullptr) return false;
    ShowWindow(window, show);
    UpdateWindow(window);
    // Set only after creation and the first paint, so the window procedure still finds app.window
    // null while it handles those messages.
    app.window = window;
    return true;
}

void CloseEvents() {
    for (HANDLE& event : App().events) {
        // Null entries are skipped, so this also works before the events have been created.
        if (event != nullptr) CloseHandle(event);
        event = nullptr;
    }
}

// Ends a start that could not finish: nothing is shown.
int EndEarly(HANDLE mutex) {
    if (mutex != nullptr) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    CloseEvents();
    FreeKnownDevices();
    ReleaseHcmLink();
    Nrvn_ExitApp();
    return 0;
}

int HandOver(HANDLE mutex) {
    BringForward(kDeviceWindowClass, Text(IDS_TITLE));
    // Closed without a release, because a start that finds the mutex already there does not own
    // it.
    CloseHandle(mutex);
    Nrvn_ExitApp();
    return 0;
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    // The last error must be read straight after CreateMutexW, before another call can change it.
    bool existed = mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
    // Rebuilds the whole state, so it has to run before the instance and resource handles are
    // stored.
    ResetProgramState();
    ProgramState& app = App();
    app.instance = instance;
    Nrvn_InitApp(instance, &app.resources, u"", 0);
    if (existed) {
        // An open wizard dialog is brought forward in preference to the device window, which
        // HandOver tries next.
        if (BringForward(kDialogClass, Text(IDS_WIZARD_TITLE))) {
            CloseHandle(mutex);
            Nrvn_ExitApp();
            return 0;
        }
        return HandOver(mutex);
    }
    if (mutex != nullptr && WaitForSingleObject(mutex, 0) == WAIT_TIMEOUT) return HandOver(mutex);

    app.start_cursor = GetCursor();
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    AcquireHcmLink();
    if (!RegisterDeviceWindowClass()) return EndEarly(mutex);
    app.headset_audio = ReadHeadsetAudio();
    if (!CreateDeviceWindow(show)) return EndEarly(mutex);
    // Manual reset, unlike app.events: once set it stays set for all its waiters.
    app.stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (app.stop_event == nullptr) {
        // The window goes first, while the device records and events that EndEarly frees still
        // exist.
        DestroyWindow(app.window);
        return EndEarly(mutex);
    }
    // Registered last, when the window and the stop event both exist.
    RegisterQuorlStatusCallback(StackStatusCallback, &app.status_cookie);
    SetCursor(app.start_cursor);

    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    FreeKnownDevices();
    SetEvent(app.stop_event);
    WaitForSingleObject(app.stop_event, kExitWaitMs);
    CloseHandle(app.stop_event);
    app.stop_event = nullptr;
    app.window = nullptr;
    if (mutex != nullptr) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    CloseEvents();
    ReleaseHcmLink();
    Nrvn_ExitApp();
    // The exit code is the one given to PostQuitMessage, carried by WM_QUIT.
    return static_cast<int>(message.wParam);
}
