// The personal information manager running one command add-in for a test:
// the add-in is loaded and its CePimCommand called with the selected items,
// in a process of the manager's own ("poutlook.exe"), as a user's command
// would run it.
#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "pimcommand.h"

namespace host_testing {

class PimCommandRun {
public:
    // Starts the command at once.
    PimCommandRun(std::u16string addin, std::vector<DWORD> items, PIMTYPE type = PT_CONTACT);
    // Waits for the command (bounded) before it goes.
    ~PimCommandRun();
    PimCommandRun(const PimCommandRun&) = delete;
    PimCommandRun& operator=(const PimCommandRun&) = delete;

    bool started() const { return thread_ != nullptr; }
    // Waits (real time) until the command has returned; false on time-out.
    bool Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // After Wait: ERROR_SUCCESS, ERROR_MOD_NOT_FOUND or ERROR_PROC_NOT_FOUND.
    DWORD error() const;
    // After Wait: the add-in's answer.
    int answer() const;
    DWORD process_id() const { return process_id_; }

private:
    struct Outcome;
    std::shared_ptr<Outcome> outcome_;
    HANDLE process_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD process_id_ = 0;
};

}  // namespace host_testing
