// The air's bonding as the stand-in stack's bonding seam
// (corvex::AirBonding): the stack's application library pairs, asks whether
// a device is bonded and lets this handheld's user answer pairing requests
// through it, on the air this process is on.
#pragma once

#include "corvex_air.h"

namespace host::air {

// Pairs on CurrentAir() (unreachable when this handheld is off the air);
// bonds are the link keys the air keeps, read from the device's registry
// when this handheld is off the air.
const corvex::AirBonding& TheAirBonding();

}  // namespace host::air
