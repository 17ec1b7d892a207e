// The handheld tool's "air" commands: this handheld on the simulated air
// between handhelds (settings, discovery, RFCOMM channels, bonding).
#pragma once

#include "commands.h"

namespace handheld {

int Air(const Options& options);

extern const char kAirUsage[];

}  // namespace handheld
