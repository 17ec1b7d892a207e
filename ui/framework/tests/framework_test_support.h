// Fixtures for the framework's tests: the framework initialised for a
// resource-only module with its library, and a dialog procedure whose
// answers each test scripts.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host_testing/dialog_driver.h"
#include "host_testing/window_driver.h"
#include "nrvnapp.h"

namespace framework_test {

// The framework serves "FrameworkApp.dll" with its "FrameworkAppRes.dll".
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    HINSTANCE resources() const { return resources_; }
    // The program starts again (after a change of screen): the framework
    // reads the screen's resolution anew. With a help file, the program has help.
    void RestartProgram(const char16_t* help_file = nullptr, DWORD help_topics = 0);

    host_testing::MessageBoxScript boxes_;

private:
    HMODULE module_ = nullptr;
    HINSTANCE resources_ = nullptr;
};

// What the scripted procedure saw and how it answers.
struct ProcScript {
    std::map<UINT, BOOL> answers;                                // messages it handles, with their answers
    std::vector<UINT> messages;                                  // every message it received, in order
    LPARAM init_lparam = 0;                                      // WM_INITDIALOG's lParam
    std::function<void(HWND)> on_init;                           // run at WM_INITDIALOG
    std::function<void(HWND, UINT, WPARAM, LPARAM)> on_message;  // run for every message
};
// Runs on the test's thread only; `script` lives for the call.
BOOL CALLBACK ScriptedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void UseScript(ProcScript* script);

// Shows `base` through NrvnDialogBox with the scripted procedure; `action`
// runs once the dialog waits for the user, and ends it (EndDialog) unless it
// already did.
int RunDialog(HINSTANCE resources, const char16_t* base, ProcScript* script, const std::function<void(HWND)>& action);

// The dialog's record.
NrvnPageRecord* RecordOf(HWND dialog);
// A client point's colour on the screen after the window was painted afresh
// (COLORREF).
COLORREF ClientPixel(HWND window, int x, int y);

// A control's rectangle in its dialog's client coordinates.
RECT ClientRectOf(HWND control);
// The template rectangle in pixels of the dialog.
RECT DialogUnits(HWND dialog, int x, int y, int cx, int cy);

// Starts program `exe` with `command_line` as the device starts programs
// and waits for it to end; its exit code (0xFFFFFFFF when it did not start).
DWORD RunProgram(const char16_t* exe, const char16_t* command_line);

// The test wizard "Pairing" with intro and finish texts, the fixture's
// header pictures and `count` interior pages.
NrvnWizard PairingWizard(const NrvnWizardPage* pages, int count);

}  // namespace framework_test
