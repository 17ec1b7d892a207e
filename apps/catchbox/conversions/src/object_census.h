// The objects a vCard file opens, counted from its BEGIN and END lines
// without parsing it: what a parse of the file should give back whole.
#pragma once

#include <windows.h>

struct ObjectCensus {
    int top_level = 0;     // objects begun outside any other
    bool balanced = true;  // every END closes an object and every object is closed
};

// False when the file cannot be read.
bool TakeObjectCensus(const WCHAR* path, ObjectCensus* census);
