/*
 * Holds the one program state and rebuilds it in place, so its address stays the same.
 */
#include "program_state.h"

#include <new>

HANDLE g_hAbort = nullptr;

ProgramState& App() {
    static ProgramState state;
    return state;
}

void ResetProgramState() {
    ProgramState& app = App();
    app.~ProgramState();
    new (&app) ProgramState();
}
