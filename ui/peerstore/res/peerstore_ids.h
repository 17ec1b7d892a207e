// Ids of Peerstore's own string table.
#pragma once

#define IDS_DEVICE_MANAGER 1  // class and title of the device manager's window
#define IDS_DEVICES_TITLE 2   // title of the device window
#define IDS_LANGUAGE 3        // the package's language name
