// Parsing from an open file, for callers that manage the file themselves.
#pragma once

#include <windows.h>

#include "vobject.h"

namespace vobject {

// Parses from the file's current position. When nothing is parsed the file
// is moved back to that position.
VObject* ParseFile(FILE* file);

}  // namespace vobject
