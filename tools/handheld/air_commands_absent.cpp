// The tool built without the air (its build left out the stack).
#include <cstdio>

#include "air_commands.h"

namespace handheld {

const char kAirUsage[] = "  (this build of handheld has no air)\n";

RootAccess AirRootAccess(const Options&) { return RootAccess::kNone; }

void InstallAir() {}

int Air(const Options&) {
    std::fprintf(stderr, "handheld: this build has no air between handhelds\n");
    return 1;
}

}  // namespace handheld
