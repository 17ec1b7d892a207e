// Pictures of the device's screen from the command line.
#pragma once

#include "commands.h"

namespace handheld {

// handheld shot FILE.png [--wait MS] [PROGRAM [ARGS]]
int Shot(const Options& options);
extern const char kShotUsage[];

}  // namespace handheld
