// Resource identifiers of Peerview and its resource library, and the
// command identifiers of its menus and command bar.
#pragma once

// ---- Strings ---------------------------------------------------------------
#define IDS_COLUMN_NAME 1
#define IDS_COLUMN_TYPE 2
#define IDS_COLUMN_PAIRED 3
#define IDS_PAIRED_YES 102
#define IDS_PAIRED_NO 103
#define IDS_TYPE_FIRST 105  // device type texts 105 to 114, by DeviceClass 0 to 9
#define IDS_TYPE_LAST 114
#define IDS_TYPE_UNKNOWN 115  // a DeviceClass beyond the table
#define IDS_TITLE 124         // "Bluetooth Devices": the window title and most captions
#define IDS_STACK_REGISTER_FAILED 157
#define IDS_LIST_FAILED 159
#define IDS_DEVICE_UNKNOWN 160
#define IDS_PAIR_AGAIN 161
#define IDS_DELETE_DEVICE 162
#define IDS_PORT_LAP 167
#define IDS_PORT_PRINTER 168
#define IDS_PORT_DESKTOP 169
#define IDS_PORT_FAX 170
#define IDS_PORT_COM 171
#define IDS_WIZARD_TITLE 40036
#define IDS_PORT_PHONE 40057

// ---- Icons and bitmaps -------------------------------------------------------
#define IDB_TOOLBAR 105  // four 16 x 16 images: pair, properties, delete, new devices
#define IDI_PEERVIEW 106
#define IDB_OVERLAY_LARGE_MASK 139
#define IDB_OVERLAY_SMALL_MASK 141
#define IDB_OVERLAY_SMALL 142
#define IDB_OVERLAY_LARGE 143
#define IDI_DEVICE_FIRST 400  // device icons 400 to 415, by IconIndex 0 to 15
#define IDI_DEVICE_COUNT 16

// ---- Menus and commands --------------------------------------------------------
#define IDM_MENUBAR 300
#define IDM_VIEW_ICONS 100
#define IDM_VIEW_LIST 101
#define IDM_VIEW_SMALL 102
#define IDM_VIEW_DETAILS 103
#define IDM_EXIT 104
#define IDM_PAIR 404
#define IDM_PROPERTIES 405
#define IDM_NEW_DEVICES 406
#define IDM_DELETE 407
#define IDM_WIZARD_STANDARD 40005
#define IDM_WIZARD_EXPERT 40006
#define IDM_FAVORITES 40010
#define IDM_DEVICE_MANAGER 40012
#define IDM_CLOSE 40013
