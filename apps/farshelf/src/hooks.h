// The user-interface side of Farshelf's hooks: the connected and
// disconnected looks, and the peer's Connection Id.
#pragma once

#include <windows.h>

void ShowConnectedState();
void StoreConnectionId(DWORD value);
void SetConnectButtonImage(BOOL disconnected);
void ShowDisconnectedUi();
// The remote path and view emptied, Connect enabled, Disconnect, Refresh,
// Send and Get greyed; the menu, or null when it cannot be had.
HMENU ShowNotConnectedCommands();
