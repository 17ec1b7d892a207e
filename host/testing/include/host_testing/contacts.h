// Test hooks of the device's contacts (Pocket Outlook and the contacts
// database): failures to inject, and a stop inside a save.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>

namespace host_testing {

struct ContactFaults {
    HRESULT create = S_OK;  // CoCreateInstance(CLSID_Application) fails with this
    HRESULT logon = S_OK;   // IPOutlookApp::Logon fails with this
    HRESULT save = S_OK;    // IContact::Save fails with this, writing nothing
    DWORD open = 0;         // CeOpenDatabase fails with this last error
};

// Faults in force while in scope (there is one set for the device).
class ScopedContactFaults {
public:
    explicit ScopedContactFaults(const ContactFaults& faults);
    ~ScopedContactFaults();
    ScopedContactFaults(const ScopedContactFaults&) = delete;
    ScopedContactFaults& operator=(const ScopedContactFaults&) = delete;
};

// From now on every save calls `at_stop` inside its transaction once it has
// written `texts` of the contact's texts (a child process stops there to be
// killed). An empty function removes the stop.
void StopContactSaves(size_t texts, std::function<void()> at_stop);

}  // namespace host_testing
