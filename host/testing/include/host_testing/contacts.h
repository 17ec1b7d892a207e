// Test hooks of the device's contacts (Pocket Outlook and the contacts
// database): failures to inject, and a stop inside a save.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>

#include "pim_hooks.h"

namespace host_testing {

// The faults are the contact store's own record (pim_hooks.h).
using host::pim::PimFaults;

// Faults in force while in scope (there is one set for the device).
class ScopedContactFaults {
public:
    explicit ScopedContactFaults(const PimFaults& faults);
    ~ScopedContactFaults();
    ScopedContactFaults(const ScopedContactFaults&) = delete;
    ScopedContactFaults& operator=(const ScopedContactFaults&) = delete;
};

// From now on every save calls `at_stop` inside its transaction once it has
// written `texts` of the contact's texts (a child process stops there to be
// killed). An empty function removes the stop.
void StopContactSaves(size_t texts, std::function<void()> at_stop);

}  // namespace host_testing
