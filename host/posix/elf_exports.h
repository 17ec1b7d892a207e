// Looking a name up in a loaded object's own dynamic symbol table.
#pragma once

#include <link.h>

#include <string>
#include <vector>

namespace host::posix {

// The address of `name` when the object `map` describes defines it itself
// (a global or weak function or object of default or protected visibility);
// null otherwise.
void* DefinedExport(const link_map& map, const char* name);

// The file names the object's code needs (its DT_NEEDED entries).
std::vector<std::string> NeededEntries(const link_map& map);

}  // namespace host::posix
