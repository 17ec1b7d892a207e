// How a stack comes onto the air between handhelds: when the device's
// settings enable it (settings.h), else not at all (the stack keeps its
// loopback). The tool and the air's tests install it; the stack only knows
// the seam.
#pragma once

#include <memory>

#include "corvex_air.h"

namespace host::air {

// The air of this handheld as its settings say, started and made current,
// with `local` set to the device it is on the air. Null when the settings
// do not enable it or it cannot start (the reason goes to stderr).
std::unique_ptr<corvex::Air> CreateConfiguredAir(corvex::AirHost* host, corvex::AirDevice* local);

// Makes this process's stack start on the configured air (at once when the
// stack runs already) and bond through it. Cheap: nothing starts until the
// stack is used.
void InstallConfiguredAir();

}  // namespace host::air
