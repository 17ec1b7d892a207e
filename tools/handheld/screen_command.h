// handheld screen: the device with a screen and touch panel a person uses
// from a web browser on this machine.
#pragma once

#include <string>

#include "commands.h"

namespace handheld {

int Screen(const Options& options);
extern const char kScreenUsage[];
// Whether a command goes to a running screen on its root instead of being
// refused (run, pim, applet, install, uninstall, contacts, the air settings,
// and screen itself).
bool IsHandedToScreen(const Options& options);

}  // namespace handheld
