// The device's wall clock.
#pragma once

namespace host {

// Puts the wall clock back on the host's time (undoes SetSystemTime).
void ResetWallClock();

}  // namespace host
