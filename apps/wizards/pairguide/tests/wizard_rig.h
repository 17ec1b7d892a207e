// A Pairguide window for a test: made on a thread of its own in a process
// named as the program, with the program's resources, a configuration file in
// the device's file system, the stand-in stack and Quorl scripted, and every
// message box answered from a script.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host_testing/device.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/quorl_script.h"
#include "host_testing/stack_script.h"
#include "host_testing/window_driver.h"
#include "pairguide_ids.h"
#include "wizard.h"
#include "wizard_test_support.h"

namespace pairguide_test {

// Writes `text` as the device file `path` (its folder made when missing).
void WriteDeviceFile(const std::u16string& path, const std::string& text);
using wizards_test::KeepLinkKey;

// The configuration most tests use: one device with a search page, a bond
// page and the success page after it.
extern const char kTwoPageConfig[];

class WizardRig {
public:
    // With `scriptedStack`, the stand-in stack is reset for scripted devices
    // (the loopback air); without, the stack keeps the air its settings ask for.
    explicit WizardRig(bool scriptedStack = true);
    ~WizardRig();
    WizardRig(const WizardRig&) = delete;
    WizardRig& operator=(const WizardRig&) = delete;

    // Makes the window for this command line.
    void Start(const std::u16string& commandLine);
    // Closes the window and ends its thread (the scripts stay).
    void Stop();
    HWND hwnd() const { return hwnd_; }
    HWND Control(int id) const { return GetDlgItem(hwnd_, id); }
    // Reads the wizard on its own thread.
    template <typename F>
    auto Read(F f) {
        return ui_->Call([&] { return f(*pairguide::WizardOf(hwnd_)); });
    }
    std::u16string Page() {
        return Read([](pairguide::Wizard& w) { return w.currentPage(); });
    }
    bool Alive() const { return IsWindow(hwnd_) != FALSE; }
    // Presses a button as the user would (false when it is disabled).
    bool Press(int id) { return host_testing::Click(Control(id)); }
    std::u16string EditText() const { return host_testing::WindowText(Control(IDC_BODY_EDIT)); }
    // Waits until the window has closed itself.
    bool WaitClosed();

    host_testing::StackScript& stack() { return *stack_; }
    host_testing::QuorlScript quorl;
    host_testing::MessageBoxScript boxes;

private:
    std::unique_ptr<host_testing::StackScript> stack_;
    std::unique_ptr<host_testing::UiThread> ui_;
    HMODULE module_ = nullptr;
    HMODULE peerstore_ = nullptr;
    HWND hwnd_ = nullptr;
};

}  // namespace pairguide_test
