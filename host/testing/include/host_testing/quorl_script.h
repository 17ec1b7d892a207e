// Scripting the stand-in application library (Quorl) from a test: how the
// user answers the device picker and the PIN prompt, failures of its calls,
// and what the user was shown.
//
//   host_testing::QuorlScript quorl;               // a fresh library
//   quorl.Pick(u"00.AE.48.00.B0.02");              // the next picker picks this device
//   quorl.Pin(u"1234");                            // the next PIN prompt is answered
//   quorl->FailCall("QuorlInit", 5, 1);            // the next QuorlInit answers 5
//   auto shown = quorl->Pickers();                 // what each picker listed
//
// The picker and the prompt are real dialogs; the script's answers are
// carried out through their controls, and a dialog with no answer queued
// is cancelled. LeaveDialogsToTheUser hands them to a test's dialog driver.
#pragma once

#include <windows.h>

#include <string>

#include "quorl_control.h"

namespace host_testing {

class QuorlScript {
public:
    // Binds to the library (loading Quorl when no module has yet) and resets it.
    QuorlScript();
    // Resets it again, so that nothing scripted outlives the test.
    ~QuorlScript();
    QuorlScript(const QuorlScript&) = delete;
    QuorlScript& operator=(const QuorlScript&) = delete;

    quorl_control::IQuorlControl& Control() { return *control_; }
    quorl_control::IQuorlControl* operator->() { return control_; }

    // The next picker picks the device of this address text (empty: the first listed).
    void Pick(const std::u16string& address = {});
    // The next picker is cancelled.
    void CancelPicker();
    // The next PIN prompt is answered with `pin`.
    void Pin(const std::u16string& pin);
    // The next PIN prompt is cancelled.
    void CancelPin();
    // The dialogs wait for the user (host_testing's dialog driver) instead.
    void LeaveDialogsToTheUser() { control_->SetScriptsTheUser(false); }

private:
    quorl_control::IQuorlControl* control_;
};

}  // namespace host_testing
