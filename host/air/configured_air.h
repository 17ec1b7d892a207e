// How the stack picks its air: the air between handhelds when the device's
// settings enable it (settings.h), else none (the stack keeps its loopback).
#pragma once

#include <memory>

#include "stack/corvex/air.h"

namespace host::air {

// The air of this handheld as its settings say, started and made current,
// with `local` set to the device it is on the air. Null when the settings
// do not enable it or it cannot start (the reason goes to stderr).
std::unique_ptr<corvex::Air> CreateConfiguredAir(corvex::AirHost* host, corvex::AirDevice* local);

}  // namespace host::air
