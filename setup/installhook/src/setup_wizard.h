// The setup wizard: welcome, the handheld's name, the infrared drivers, the
// ports, finish. It changes the state as the user answers; a cancelled
// wizard leaves the state as it stood.
#pragma once

#include "setup_settings.h"

void RunSetupWizard(SetupState* pState);
