// The handheld tool's "air" commands: this handheld on the simulated air
// between handhelds (settings, discovery, RFCOMM channels, bonding).
#pragma once

#include "commands.h"
#include "root_access.h"

namespace handheld {

int Air(const Options& options);
// How the air command named in `options` uses the device root (kNone for
// help and misuse, which never touch it).
RootAccess AirRootAccess(const Options& options);

extern const char kAirUsage[];

// Whether `options` name an air setting a running device takes at once
// (on, off, set, expose, unexpose, peer, unpeer).
bool IsAirSettingCommand(const Options& options);
// Runs such a command on the running device: the setting is saved and the
// device goes on (or off) the air as it now says, without waiting for a
// restart.
int AirOnRunningDevice(const Options& options);

// Puts this handheld's stack on the air between handhelds whenever its
// settings say so (nothing starts until the stack is used).
void InstallAir();

}  // namespace handheld
