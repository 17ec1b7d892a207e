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
#define IDS_SEARCHING 40020        // the searching page's status text while the inquiry runs
#define IDS_SEARCH_PROGRESS 40021  // its progress text then
#define IDS_PROGRESS_OF 40022      // "%d of %d"
#define IDS_ADDED_ONE 40025        // finish text: one device added (%d)
#define IDS_ADDED_MORE 40026       // finish text: %d devices added
#define IDS_NOTHING_ADDED_TITLE 40028
#define IDS_NOTHING_ADDED_TEXT 40029
#define IDS_AUTHENTICATION_FAILED 40031  // a completion of the link failed (%d)
#define IDS_SCAN_ENABLE_FAILED 40032
#define IDS_INQUIRY_FAILED 40033
#define IDS_RESOLVING_NAMES 40034
#define IDS_NEW_DEVICES_TITLE 40035  // the new-device wizard's title; equal to the text below
#define IDS_WIZARD_TITLE 40036
#define IDS_COLUMN_ADDRESS 40049
#define IDS_INTRO_TITLE 40074
#define IDS_INTRO_TEXT 40075
#define IDS_ADDED_TITLE 40076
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
// What each IconIndex stands for; laptop, modem and car are for the user to
// choose in the properties page.
#define IDI_DEVICE_MISCELLANEOUS 400
#define IDI_DEVICE_PHONE 401
#define IDI_DEVICE_LAPTOP 402
#define IDI_DEVICE_COMPUTER 403
#define IDI_DEVICE_ACCESS_POINT 404
#define IDI_DEVICE_AUDIO 405
#define IDI_DEVICE_PERIPHERAL 406
#define IDI_DEVICE_MODEM 407
#define IDI_DEVICE_CAR 408
#define IDI_DEVICE_PRINTER 409
#define IDI_DEVICE_OTHER 410
#define IDI_DEVICE_HANDHELD 411
#define IDI_DEVICE_PALM_SIZED 412
#define IDI_DEVICE_DISPLAY 413
#define IDI_DEVICE_CAMERA 414
#define IDI_DEVICE_SCANNER 415
#define IDB_WIZARD_PORTRAIT 109  // the new-device wizard's header pictures per screen shape
#define IDB_WIZARD_LANDSCAPE 136
#define IDB_WIZARD_SQUARE 329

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

// ---- New-device wizard pages -----------------------------------------------------
#define IDC_FILTER_ALL 1002
#define IDC_FILTER_PHONES 1003
#define IDC_FILTER_ACCESS_POINTS 1004
#define IDC_DURATION 1012
#define IDC_FILTER_COMPUTERS 1013
#define IDC_DURATION_SPIN 1014
#define IDC_PROGRESS_BAR 1016
#define IDC_RESULTS_LIST 1017
#define IDC_STATUS_TEXT 1018
#define IDC_ANIMATION 1020
#define IDC_PROGRESS_TEXT 1021
#define IDC_BROWSED_DEVICE 1024
#define IDC_RESULTS_TEXT 1077
