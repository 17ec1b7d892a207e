/*
 * Hooks into the contact store for tests: faults last as long as a ScopedContactFaults object, and
 * a save probe lasts until it is replaced or cleared.
 */
#include "host_testing/contacts.h"

#include "pim/hooks/pim_hooks.h"

namespace host_testing {

ScopedContactFaults::ScopedContactFaults(const PimFaults& faults) { host::pim::SetPimFaults(faults); }

ScopedContactFaults::~ScopedContactFaults() { host::pim::SetPimFaults({}); }

void StopContactSaves(size_t texts, std::function<void()> at_stop) {
    // An empty function removes the probe. Nothing else here does, so a test has to make this call
    // before things its function captured go away.
    if (!at_stop) {
        host::pim::SetSaveProbe(nullptr);
        return;
    }
    host::pim::SetSaveProbe([texts, at_stop = std::move(at_stop)](size_t written) {
        // Matches the exact count: with `texts` at 3, at_stop runs when the probe reports 3, but
        // not at 2 or 4.
        if (written == texts) at_stop();
    });
}

}  // namespace host_testing
