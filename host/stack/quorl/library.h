// The library's state, shared by its calls and its test control: open
// QuorlInit calls, scripted failures and answers, and what the user was
// shown.
#pragma once

#include <windows.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "device_list.h"
#include "stack/control/quorl_control.h"

namespace quorl {

class Library {
public:
    static Library& Get();

    // QuorlInit / QuorlDeinit bookkeeping; Deinit answers whether it undid the last one.
    void AddInit();
    bool RemoveInit();
    bool Initialized();

    // A scripted failure of `op`, used up when it fires.
    bool TakeFailure(const std::string& op, DWORD* result);
    void SetFailure(const std::string& op, DWORD result, DWORD times);
    void ClearFailures();

    // Scripted answers; false when none is queued.
    bool TakePickerAnswer(quorl_control::Answer* answer);
    bool TakePinAnswer(quorl_control::Answer* answer);
    void QueuePickerAnswer(const quorl_control::Answer& answer);
    void QueuePinAnswer(const quorl_control::Answer& answer);
    size_t UnusedAnswers();
    // Whether the script answers the dialogs (else they wait for the user).
    bool ScriptsTheUser();
    void SetScriptsTheUser(bool scripts);

    void RecordPicker(HWND owner, LPCWSTR prompt, const std::vector<Candidate>& devices);
    void RecordPinPrompt(HWND owner, const Candidate& device);
    std::vector<quorl_control::ShownPicker> Pickers();
    std::vector<quorl_control::ShownPinPrompt> PinPrompts();
    DWORD OpenInits();

    // Forgets everything scripted and recorded, and every open init.
    void Reset();

private:
    struct Failure {
        DWORD result = 0;
        DWORD times = 0;  // 0: until cleared
    };
    std::mutex mutex_;
    DWORD inits_ = 0;
    bool scriptsTheUser_ = false;  // a real user until a test script takes over
    std::map<std::string, Failure> failures_;
    std::deque<quorl_control::Answer> pickerAnswers_;
    std::deque<quorl_control::Answer> pinAnswers_;
    std::vector<quorl_control::ShownPicker> pickers_;
    std::vector<quorl_control::ShownPinPrompt> pinPrompts_;
};

}  // namespace quorl
