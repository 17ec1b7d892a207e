// Ids of the sample program's resources, shared by its code and scripts.
#pragma once

#define IDS_SOURCE 100
#define IDS_KVR 101
#define IDS_SCREEN 102
#define IDS_SMALL_SCREEN 103
#define IDS_LARGE_SCREEN 104
#define IDS_READY 105
#define IDS_DETAILS 106
#define IDS_SAVED 107
#define IDS_UNCHANGED 108
#define IDS_HELP_TOPIC 109
#define IDS_WEB_PAGE 110
#define IDS_LIBRARY_NOTE 111

#define IDB_HEADER 200
// Passed together with IDB_HEADER to Nrvn_SetHeaderBitmap.
#define IDB_HEADER_MASK 201
#define IDB_DEVICES 202

// The main dialog.
#define IDC_HEADER 1000
#define IDC_TITLE 1001
#define IDC_LAYOUT 1002
#define IDC_SOURCE 1003
#define IDC_KVR 1004
#define IDC_SCREEN 1005
#define IDC_FRAME 1006
#define IDC_ICONS 1007
#define IDC_STATUS 1008
#define IDC_ADVANCED 1009
#define IDC_DETAILS 1010
#define IDC_LINK 1011
#define IDC_SETTINGS 1012
#define IDC_PROPERTIES 1013
#define IDC_HELPBUTTON 1014

// The settings dialog.
#define IDC_NAME 1100
#define IDC_DISCOVERABLE 1101
// IDC_EVERYONE and IDC_PAIRED must stay neighbours in this order: CheckRadioButton takes them as
// the first and last id of a range and unchecks the others between them.
#define IDC_EVERYONE 1102
#define IDC_PAIRED 1103
#define IDC_PORT 1104

// The property pages.
#define IDC_DEVICE_NAME 1200
#define IDC_DEVICE_ADDRESS 1201
#define IDC_TRUSTED 1202
#define IDC_SERIAL 1203
#define IDC_OBJECT_PUSH 1204
#define IDC_DIAL_UP 1205
// Strings share one run of numbers across the sections: this one follows 111 above, and the
// wizard's go on from 113 to 118.
#define IDS_PROPERTIES_SAVED 112

// The pairing wizard ("-wizard").
#define IDS_WIZ_TITLE 113
#define IDS_WIZ_INTRO_TITLE 114
#define IDS_WIZ_INTRO_TEXT 115
#define IDS_WIZ_FINISH_TITLE 116
#define IDS_WIZ_FINISH_TEXT 117
#define IDS_WIZ_NEED_NAME 118
// Bitmaps likewise continue from 202. The wizard is given one for each screen shape.
#define IDB_WIZ_PORTRAIT 203
#define IDB_WIZ_LANDSCAPE 204
#define IDB_WIZ_SQUARE 205
#define IDC_WIZ_DEVICE 1300
#define IDC_WIZ_HINT 1301
