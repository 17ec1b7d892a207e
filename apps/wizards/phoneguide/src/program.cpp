// The program around the wizard: one instance at a time (the named mutex),
// the hidden window that owns the sheet, and its messages.
#include <commctrl.h>

#include "phoneguide.h"
#include "phoneguide_ids.h"
#include "wizard_window.h"

namespace phoneguide {
namespace {

Program* ProgramOf(HWND hwnd) { return reinterpret_cast<Program*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

LRESULT CALLBACK HiddenProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Program* program = ProgramOf(hwnd);
    switch (message) {
        case WM_CREATE:
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
            return 0;
        case WM_PHONEGUIDE_START:
            // The same number is Pairguide's activation, which another
            // wizard's second start may send here: only the first start
            // message of this process runs the wizard.
            if (program == nullptr || program->started) return 0;
            program->started = true;
            {
                Wizard wizard(*program);
                wizard.Run(hwnd);
            }
            PostQuitMessage(0);
            return 0;
        case WM_PHONEGUIDE_ACTIVATE:
            if (program != nullptr && program->sheet != nullptr) SetForegroundWindow(program->sheet);
            return 0;
        case WM_CLOSE:
            if (program != nullptr && program->sheet != nullptr) PostMessageW(program->sheet, WM_CLOSE, 0, 0);
            return 0;
        case WM_ACTIVATE:
            if (program == nullptr) return 0;
            if (LOWORD(wParam) == WA_INACTIVE) {
                program->lastFocus = GetFocus();
            } else if (program->lastFocus != nullptr && IsWindow(program->lastFocus)) {
                SetFocus(program->lastFocus);
                SetForegroundWindow(program->lastFocus);
            }
            return 0;
        case WM_DESTROY:
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

std::u16string LoadText(HINSTANCE instance, UINT id) {
    WCHAR text[256];
    int length = LoadStringW(instance, id, text, 256);
    return std::u16string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

// Brings a running Phoneguide forward; false when none has a window.
bool ActivateRunning() {
    HWND running = FindWindowW(wizards::kWizardClass, wizards::kWizardTitle);
    if (running == nullptr) return false;
    PostMessageW(running, WM_PHONEGUIDE_ACTIVATE, 0, 0);
    return true;
}

// Takes the mutex for this process; false when another instance runs
// (it was brought forward) and this one should end.
bool BecomeTheOnlyInstance(Program& program) {
    program.mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    if (program.mutex == nullptr) {
        WCHAR text[256];
        swprintf(text, 256, LoadText(program.instance, IDS_NO_START).c_str(), static_cast<int>(GetLastError()));
        MessageBoxW(nullptr, text, LoadText(program.instance, IDS_CAPTION).c_str(), MB_OK | MB_ICONSTOP | MB_TOPMOST);
        return false;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        program.mutexHeld = true;  // created owned: taking it again would need two releases
        return true;
    }
    Sleep(1000);  // the other instance may still be making its window
    if (ActivateRunning()) return false;
    const DWORD taken = WaitForSingleObject(program.mutex, 0);
    if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) {
        ActivateRunning();
        return false;
    }
    program.mutexHeld = true;
    return true;
}

}  // namespace

ATOM RegisterPhoneguideClass(HINSTANCE instance) {
    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = HiddenProc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = wizards::kWizardClass;
    return RegisterClassW(&wc);
}

HWND CreatePhoneguideWindow(Program& program) {
    return CreateWindowExW(WS_EX_NOANIMATION, wizards::kWizardClass, wizards::kWizardTitle, 0, 0, 0, 0, 0, nullptr,
                           nullptr, program.instance, &program);
}

int RunPhoneguide(HINSTANCE instance) {
    Program program;
    program.instance = instance;
    if (!BecomeTheOnlyInstance(program)) {
        if (program.mutex != nullptr) CloseHandle(program.mutex);
        return 0;
    }
    // Peerstore finds the device window through its own strings, which need
    // its module instance: load it the way the device's programs do.
    HMODULE peerstore = LoadLibraryW(u"Peerstore.dll");
    InitCommonControls();
    RegisterPhoneguideClass(instance);
    int result = 0;
    if (HWND hwnd = CreatePhoneguideWindow(program)) {
        ShowWindow(hwnd, SW_SHOW);
        PostMessageW(hwnd, WM_PHONEGUIDE_START, 0, 0);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        result = static_cast<int>(msg.wParam);
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
    UnregisterClassW(wizards::kWizardClass, instance);
    program.ReleaseMutexOnce();
    CloseHandle(program.mutex);
    if (peerstore != nullptr) FreeLibrary(peerstore);
    return result;
}

}  // namespace phoneguide
