// The handheld tool's commands that run a library of the system the way the
// device's own programs do: a command add-in of the personal information
// manager, a control-panel applet, a setup library at installation and removal.
#pragma once

#include "commands.h"

namespace handheld {

int Pim(const Options& options);
int Applet(const Options& options);
int Install(const Options& options);
int Uninstall(const Options& options);

}  // namespace handheld
