// Phoneguide for a test: the program started as a process of its own (with
// its resources), its wizard sheet found and driven as a user would, the
// stand-in stack and Quorl scripted, every message box answered from a
// script, and a phone on the air that offers dial-up networking.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host_testing/common_controls_driver.h"
#include "host_testing/device.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/quorl_script.h"
#include "host_testing/stack_script.h"
#include "host_testing/window_driver.h"
#include "phone_models.h"
#include "phoneguide_ids.h"
#include "wizard_test_support.h"

namespace phoneguide_test {

// A phone the scripted air holds: its address text and its key among the kept link keys.
struct Phone {
    DWORD lap;
    const char16_t* name;
    const char16_t* address;
    const char16_t* linkKey;
};
extern const Phone kPhone;       // "Dweln's T39"
extern const Phone kOtherPhone;  // "Office Phone"

// The channel of the phones' dial-up networking service.
extern const BYTE kDialUpChannel;
// Puts the phone on the scripted air: phone class, dial-up networking on kDialUpChannel.
void AddPhone(host_testing::StackScript& stack, const Phone& phone);
using wizards_test::KeepLinkKey;
// The favourite phone's address in Peerstore (empty: none).
std::u16string FavoritePhone();

// The wizard sheet on the screen (null: none).
HWND SheetShown();

// One run of the program.
class PhoneguideRun {
public:
    // Starts Phoneguide.exe; with `waitForSheet`, until its sheet shows.
    explicit PhoneguideRun(bool waitForSheet = true);
    // Cancels a sheet still open and waits for the program's end.
    ~PhoneguideRun();
    PhoneguideRun(const PhoneguideRun&) = delete;
    PhoneguideRun& operator=(const PhoneguideRun&) = delete;

    HWND sheet() const { return sheet_; }
    HWND page() const { return host_testing::CurrentPage(sheet_); }
    HWND Item(int id) const { return GetDlgItem(page(), id); }
    // The page shown, by its template (0 when none is known).
    int Page() const;
    std::u16string Title() const { return host_testing::WindowText(Item(IDC_TITLE)); }
    std::u16string Body() const { return host_testing::ControlText(Item(IDC_BODY)); }
    // Presses a button of the sheet (false when it is not shown enabled).
    bool Press(host_testing::SheetButton button);
    bool Next() { return Press(host_testing::SheetButton::kNext); }
    bool Back() { return Press(host_testing::SheetButton::kBack); }
    bool Enabled(host_testing::SheetButton button) const { return host_testing::SheetButtonEnabled(sheet_, button); }
    // Chooses a model on the selection page.
    bool ChooseModel(int model);
    // Waits for the program's end: its exit code (99 when it did not end).
    DWORD WaitExit();

private:
    PROCESS_INFORMATION process_ = {};
    HWND sheet_ = nullptr;
    bool ended_ = false;
    DWORD exitCode_ = 99;
};

// Starts Phoneguide.exe and waits for it to end: its exit code.
DWORD RunToEnd();

}  // namespace phoneguide_test
