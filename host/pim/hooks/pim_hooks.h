// Test hooks of Pocket Outlook and the contacts database: failures to
// inject and a pause inside a save. Never used by the system; tests reach
// them through host_testing/contacts.h, which shares the faults record.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>

namespace host::pim {

struct PimFaults {
    HRESULT create = S_OK;  // CoCreateInstance of the application fails with this
    HRESULT logon = S_OK;   // IPOutlookApp::Logon fails with this
    HRESULT save = S_OK;    // IContact::Save fails with this (nothing is written)
    DWORD open = 0;         // CeOpenDatabase fails with this last error
};

void SetPimFaults(const PimFaults& faults);
PimFaults CurrentPimFaults();

// Called inside a save's transaction after each text is written, with the
// number written so far (a test can stop the process there).
using SaveProbe = std::function<void(size_t texts_written)>;
void SetSaveProbe(SaveProbe probe);
void RunSaveProbe(size_t texts_written);

}  // namespace host::pim
