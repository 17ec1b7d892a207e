// Routines the message loop runs each time it finds no message waiting.
#pragma once

#include <windows.h>

typedef void (*LcIdleRoutine)(void);

constexpr int kIdleSlots = 10;

BOOL LcIdleStart();
void LcIdleStop();
// Into the first empty slot; FALSE when none is left.
BOOL LcIdleRegister(LcIdleRoutine routine);
// Empties every slot that holds the routine.
void LcIdleUnregister(LcIdleRoutine routine);
void LcIdleRun();
