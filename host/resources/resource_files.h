// Resource files as modules carry them: "<module>.res" beside the module's
// shared library (or alone, for a resource-only library), read once and
// kept while the process runs, so a pointer a program took into a string
// table stays valid after its library is freed.
#pragma once

#include <filesystem>
#include <memory>

#include "resources/res_file.h"

namespace host::resources {

// The resources in `file`; null when it is missing or malformed (a
// malformed file is reported with OutputDebugStringW). A file that changed
// since it was last read is read again.
std::shared_ptr<const ResourceSet> ReadResourceFile(const std::filesystem::path& file);

}  // namespace host::resources
