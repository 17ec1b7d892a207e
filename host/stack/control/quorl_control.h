// The test control of the stand-in application library (Quorl): what
// host_testing's QuorlScript drives. Quorl exports HostQuorlControl, which
// hands out the one control of the handheld's library. Needs only the
// platform headers.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace quorl_control {

// A device as the picker listed it.
struct ListedDevice {
    std::u16string address;  // address text, "00.0A.3A.12.34.56"
    std::u16string name;
    DWORD classOfDevice = 0;
    BYTE channel = 0;  // RFCOMM channel of the requested service, 0 when none was asked
};

// One picker as the user saw it.
struct ShownPicker {
    HWND owner = nullptr;
    std::u16string prompt;
    std::vector<ListedDevice> devices;  // in the order shown; a found preselection first
};

// One PIN prompt as the user saw it.
struct ShownPinPrompt {
    HWND owner = nullptr;
    std::u16string address;
    std::u16string name;
};

// How the next picker or PIN prompt is answered, through the dialog's own
// controls. While the script is in charge, a dialog with no answer queued
// is cancelled.
struct Answer {
    enum class Kind { kPick, kCancel, kPin };
    Kind kind = Kind::kCancel;
    std::u16string text;  // kPick: the address text to pick (empty: the first listed); kPin: the PIN
};

class IQuorlControl {
public:
    // No answers, failures or records; no init outstanding; stack-event
    // requests ended; the script in charge of the dialogs.
    virtual void Reset() = 0;
    // false: the dialogs wait for the user (a test's dialog driver) instead.
    virtual void SetScriptsTheUser(bool scripts) = 0;

    virtual void QueuePickerAnswer(const Answer& answer) = 0;
    virtual void QueuePinAnswer(const Answer& answer) = 0;
    virtual size_t UnusedAnswers() = 0;

    // The next `times` calls of `op` ("QuorlInit", "QrGetDevice",
    // "QrGetBondedStatus", "QrPerformBonding", "QrRequestStackEvents";
    // times 0: every call until cleared) answer `result` and do nothing.
    virtual void FailCall(const std::string& op, DWORD result, DWORD times) = 0;
    virtual void ClearFailures() = 0;

    // What the user was shown, oldest first.
    virtual std::vector<ShownPicker> Pickers() = 0;
    virtual std::vector<ShownPinPrompt> PinPrompts() = 0;
    // QuorlInit calls not yet undone.
    virtual DWORD OpenInits() = 0;

protected:
    ~IQuorlControl() = default;
};

}  // namespace quorl_control

extern "C" {
typedef quorl_control::IQuorlControl* (*PFN_HOST_QUORL_CONTROL)();
}
