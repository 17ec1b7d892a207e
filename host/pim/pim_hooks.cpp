/*
 * Keeps the injected faults and the save probe for the whole process under one lock, and works on
 * copies of them.
 */
#include "pim/hooks/pim_hooks.h"

#include <mutex>

namespace host::pim {
namespace {

std::mutex g_lock;
PimFaults g_faults;
SaveProbe g_probe;

}  // namespace

void SetPimFaults(const PimFaults& faults) {
    std::lock_guard lock(g_lock);
    g_faults = faults;
}

PimFaults CurrentPimFaults() {
    std::lock_guard lock(g_lock);
    return g_faults;
}

void SetSaveProbe(SaveProbe probe) {
    std::lock_guard lock(g_lock);
    g_probe = std::move(probe);
}

void RunSaveProbe(size_t texts_written) {
    // Copied so the probe runs with the lock released: it may never return, or may call these
    // functions itself, which would deadlock.
    SaveProbe probe;
    {
        std::lock_guard lock(g_lock);
        probe = g_probe;
    }
    if (probe) probe(texts_written);
}

}  // namespace host::pim
