/*
 * Keeps a fixed table of routines and calls the filled slots in index order. Null marks a free
 * slot, so start and stop both just empty the table.
 */
#include "idle_service.h"

namespace {

LcIdleRoutine g_slots[kIdleSlots];

void Clear() {
    for (LcIdleRoutine& slot : g_slots) slot = nullptr;
}

}  // namespace

BOOL LcIdleStart() {
    Clear();
    return TRUE;
}

void LcIdleStop() { Clear(); }

BOOL LcIdleRegister(LcIdleRoutine routine) {
    for (LcIdleRoutine& slot : g_slots) {
        if (slot == nullptr) {
            // A routine registered twice takes two slots.
            slot = routine;
            return TRUE;
        }
    }
    return FALSE;
}

void LcIdleUnregister(LcIdleRoutine routine) {
    for (LcIdleRoutine& slot : g_slots)
        if (slot == routine) slot = nullptr;
}

void LcIdleRun() {
    for (LcIdleRoutine slot : g_slots)
        if (slot != nullptr) slot();
}
