/*
 * Starts and stops the framework around each test and supplies helpers that show dialogs, read
 * pixels and rectangles, run programs and describe a sample wizard. The script in use is one
 * pointer shared by the whole file: RunDialog sets it through UseScript before the dialog is
 * created, ScriptedProc reads it as messages arrive, and TearDown clears it. Dialogs are shown
 * between Nrvn_InitApp and Nrvn_ExitApp, which SetUp, RestartProgram and TearDown call in that
 * order.
 */
#include "framework_test_support.h"

#include "fixture_ids.h"
#include "host_testing/gdi.h"

namespace framework_test {
namespace {

// Borrowed, not owned. While it is null, ScriptedProc answers FALSE and records nothing.
ProcScript* g_script = nullptr;

}  // namespace

void FrameworkTest::SetUp() {
    module_ = LoadLibraryW(u"FrameworkApp.dll");
    ASSERT_NE(module_, nullptr);
    Nrvn_InitApp(module_, &resources_, nullptr, 0);
    ASSERT_NE(resources_, module_) << "the library is built beside the module";
}

void FrameworkTest::RestartProgram(const char16_t* help_file, DWORD help_topics) {
    Nrvn_ExitApp();
    Nrvn_InitApp(module_, &resources_, help_file, help_topics);
}

void FrameworkTest::TearDown() {
    Nrvn_ExitApp();
    // gtest runs TearDown even when an ASSERT in SetUp failed, so the module may never have been
    // loaded.
    if (module_ != nullptr) FreeLibrary(module_);
    UseScript(nullptr);
}

void UseScript(ProcScript* script) { g_script = script; }

BOOL CALLBACK ScriptedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_script == nullptr) return FALSE;
    g_script->messages.push_back(message);
    // The callbacks run before the answer is looked up, so a callback may still change the answer
    // for the message in hand.
    if (g_script->on_message) g_script->on_message(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        g_script->init_lparam = lParam;
        if (g_script->on_init) g_script->on_init(dialog);
    }
    auto answer = g_script->answers.find(message);
    return answer == g_script->answers.end() ? FALSE : answer->second;
}

int RunDialog(HINSTANCE resources, const char16_t* base, ProcScript* script, const std::function<void(HWND)>& action) {
    UseScript(script);
    host_testing::DialogScript driver;
    driver.OnDialog(u"", [&](HWND dialog) {
        if (action) action(dialog);
        // An action that ended the dialog itself leaves it gone or hidden, and its own result is
        // kept. Otherwise the dialog ends here with 0.
        if (IsWindow(dialog) && IsWindowVisible(dialog)) EndDialog(dialog, 0);
    });
    return NrvnDialogBox(resources, base, nullptr, ScriptedProc);
}

NrvnPageRecord* RecordOf(HWND dialog) {
    return reinterpret_cast<NrvnPageRecord*>(GetWindowLongW(dialog, GWL_USERDATA));
}

COLORREF ClientPixel(HWND window, int x, int y) {
    host_testing::Picture picture;
    if (!host_testing::CaptureWindow(window, &picture)) return CLR_INVALID;
    RECT frame{};
    GetWindowRect(window, &frame);
    POINT at{x, y};
    ClientToScreen(window, &at);
    // The picture starts at the window's outer corner, so the client point goes to screen
    // coordinates and then loses the frame's origin.
    uint32_t rgb = picture.At(at.x - frame.left, at.y - frame.top);
    // The picture holds red in the high byte and COLORREF in the low one: 0xFF8000 becomes
    // 0x0080FF.
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

RECT ClientRectOf(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // A RECT is laid out as two POINTs, hence the count of 2.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT DialogUnits(HWND dialog, int x, int y, int cx, int cy) {
    RECT rect{x, y, x + cx, y + cy};
    MapDialogRect(dialog, &rect);
    return rect;
}

DWORD RunProgram(const char16_t* exe, const char16_t* command_line) {
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe, command_line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process)) {
        ADD_FAILURE() << "not started: " << GetLastError();
        return 0xFFFFFFFF;
    }
    // EXPECT lets the function go on after a timeout, so the handles are still closed. The code is
    // then 259, STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code;
}

NrvnWizard PairingWizard(const NrvnWizardPage* pages, int count) {
    NrvnWizard wizard{};
    wizard.cbSize = sizeof(wizard);
    wizard.nPages = count;
    wizard.pszTitle = u"Pairing";
    wizard.idBitmapPortrait = IDB_WIZ_PORTRAIT;
    wizard.idBitmapLandscape = IDB_WIZ_LANDSCAPE;
    wizard.idBitmapSquare = IDB_WIZ_SQUARE;
    wizard.pszIntroTitle = u"Welcome to the Pairing Wizard";
    wizard.pszIntroText = u"This wizard pairs your handheld with a device nearby. Tap Next to begin.";
    wizard.pszFinishTitle = u"Pairing complete";
    wizard.pszFinishText = u"Your handheld and the device are paired. Tap Finish to close the wizard.";
    // Only the pointer is stored, so the caller's array must outlive the wizard.
    wizard.pPages = pages;
    return wizard;
}

}  // namespace framework_test
