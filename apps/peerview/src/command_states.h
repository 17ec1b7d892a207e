// Which commands the device window offers: the command bar's buttons and
// the menu items follow the selection and the stack's state.
#pragma once

#include <windows.h>

// Enables or disables (grays) a command on the command bar and in the
// Device menu.
void EnableDeviceCommand(int command, bool enabled);
// After a selection change or a refill: a device is selected (or the list
// holds one) or not.
void ShowSelectionCommands(bool selected);
// The stack went down: pairing, new devices and the device manager are
// unavailable, as is the services page's refresh.
void OnStackDown();
// The stack is up again.
void OnStackUp();
