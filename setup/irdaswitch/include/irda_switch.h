// The IrDA driver switch. The handheld's built-in infrared drivers hold COM
// port numbers the Bluetooth virtual ports need; switching them off puts a
// marker in front of their library names and device prefixes, so that the
// driver loader no longer finds them when the handheld next starts. Only
// the registry is touched; the change takes effect after a reset.
#pragma once

#include <windows.h>

// How many of the two driver keys (IrDA stack, infrared COM port) exist, 0 to
// 2: each frees one COM port while switched off.
int CountIrdaDriverKeys();

// The state of the IrDA driver itself (the IrDA stack's key, else the
// infrared COM port's): FALSE when its library is marked; TRUE otherwise,
// also when neither key exists.
BOOL IsIrdaEnabled();

// Whether anything is left to switch off: TRUE when a driver key exists whose
// library is not marked.
BOOL IsAnyIrdaDriverEnabled();

// Marks the library name and device prefix of the two drivers and the
// infrared OBEX service. A value that carries the marker already is left as
// it is, so switching off twice is undone by one switch on.
void DisableIrda();

// Takes one marker off each marked library name and device prefix.
void EnableIrda();
